// Key scripts: the text form in which a run's keys are written for the headless front end.
//
// Each character is the key of its code page 437 byte; "{{" is "{"; named keys in braces:
// {enter} {esc} {bs} {tab} {space}, the extended keys {up} {down} {left} {right} {home} {end}
// {pgup} {pgdn} {ins} {del} {f1}..{f12} (0 then the scan code), {shift+KEY} (KEY with Shift held),
// {code:N} (the raw byte N), {poll:N} (the next key only from the N+1-th key-pressed test on) and
// {shot:NAME} (outputs written when the program next waits for a key). Line breaks are not keys.
// Gestures, in emulated-screen coordinates, turned into keys by the host layer when their turn
// comes (as a key's would): {click:X,Y} {rclick:X,Y} {dclick:X,Y} {move:X,Y} {drag:X1,Y1,X2,Y2}
// {pan:X1,Y1,X2,Y2} (a middle-button drag) {wheel:N@X,Y} (N notches, positive away from the user), {ctrl+s}
// {ctrl+p} {ctrl+g} {alt+left} {alt+right}.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gesture.h"

namespace velomi {

struct ScriptItem {
  enum class Kind { kKey, kShot, kGesture };
  Kind kind = Kind::kKey;
  std::vector<std::uint8_t> bytes;  // one byte, or 0 and a scan code
  bool shift = false;
  std::int64_t polls = -1;  // key-pressed tests that see no key before this one; -1: the patience
  std::string shot;
  Gesture gesture;
};

// What is wrong with a key script; the command line words it in the language of the run.
enum class ScriptFault : std::uint8_t {
  kNotUtf8,
  kOutsideCodePage,
  kUnclosedBrace,
  kUnknownShiftKey,
  kCodeOutOfRange,
  kMalformedPoll,
  kMalformedShot,
  kUnknownToken,  // `token` is the text between the braces
  kPollWithoutKey,
  kMalformedGesture,  // `token` is the text between the braces
};

// what() is the English message: "key script: " and the fault, " at character N" where it has a place.
struct ScriptError : std::runtime_error {
  ScriptError(ScriptFault fault, std::string token, std::size_t position);
  ScriptFault fault;
  std::string token;
  std::size_t position;  // the character's number, from 1; 0 when the fault has no place
};

// Throws ScriptError with a message naming the fault and its position.
std::vector<ScriptItem> ParseScript(std::string_view text);

}  // namespace velomi
