#include "platform/web/browser_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/keys.h"

namespace velomi::web {
namespace {

KeyBytes Char(std::uint8_t c) { return {1, {c, 0}}; }
KeyBytes Extended(std::uint8_t scan) { return {2, {0, scan}}; }

struct Case {
  const char* key;
  const char* code;
  PcModifiers modifiers;
  KeyBytes want;
};

constexpr PcModifiers kNone{};
constexpr PcModifiers kShift{true, false, false};
constexpr PcModifiers kCtrl{false, true, false};
constexpr PcModifiers kAlt{false, false, true};
constexpr PcModifiers kAltGr{false, true, true};

// The page's keys as the window gives them: typed characters by their code page 437 byte, the
// named keys as extended codes with their Shift, Ctrl and Alt variants, letters with Ctrl or Alt,
// and nothing for keys that type nothing.
TEST(BrowserKeys, GiveThePcCodesOfTheWindow) {
  const Case cases[] = {
      {"a", "KeyA", kNone, Char('a')},
      {"Z", "KeyZ", kShift, Char('Z')},
      {" ", "Space", kNone, Char(key::kSpace)},
      {"ä", "Quote", kNone, Char(132)},
      {"Å", "BracketLeft", kShift, Char(143)},
      {"@", "Digit2", kAltGr, Char('@')},  // AltGr reported as Ctrl and Alt types a character
      {"€", "KeyE", kAltGr, {}},           // no code page 437 byte
      {"c", "KeyC", kCtrl, Char(3)},
      {"x", "KeyX", kAlt, Extended(45)},
      {"q", "KeyA", kCtrl, Char(17)},  // the layout's letter, as in the window
      {"ф", "KeyA", kCtrl, Char(1)},   // another alphabet: by the key's position
      {"Enter", "Enter", kNone, Char(key::kEnter)},
      {"Enter", "NumpadEnter", kCtrl, Char(10)},
      {"Backspace", "Backspace", kNone, Char(key::kBackspace)},
      {"Tab", "Tab", kShift, Extended(15)},
      {"Escape", "Escape", kNone, Char(key::kEscape)},
      {"ArrowUp", "ArrowUp", kNone, Extended(key::kUp)},
      {"ArrowRight", "Numpad6", kShift, Extended(key::kRight)},
      {"ArrowLeft", "ArrowLeft", kCtrl, Extended(115)},
      {"Home", "Home", kAlt, Extended(151)},
      {"Delete", "Delete", kNone, Extended(key::kDelete)},
      {"F1", "F1", kNone, Extended(key::kF1)},
      {"F1", "F1", kShift, Extended(84)},
      {"F10", "F10", kAlt, Extended(113)},
      {"F12", "F12", kNone, Extended(key::kF12)},
      {"Shift", "ShiftLeft", kShift, {}},
      {"Dead", "BracketRight", kNone, {}},
      {"Unidentified", "", kNone, {}},
      {"", "", kNone, {}},
  };
  for (const Case& c : cases) {
    const KeyBytes got = TranslateBrowserKey(c.key, c.code, c.modifiers);
    EXPECT_EQ(got.count, c.want.count) << c.key << " " << c.code;
    EXPECT_EQ(got.bytes[0], c.want.bytes[0]) << c.key << " " << c.code;
    EXPECT_EQ(got.bytes[1], c.want.bytes[1]) << c.key << " " << c.code;
  }
}

// Ctrl+S and Alt+Left/Right go to the host (a Cyrillic layout's S key by its position); the same
// keys with other modifiers, and AltGr, do not.
TEST(BrowserKeys, HostKeysAreCtrlSAndAltArrows) {
  using K = Gesture::Kind;
  struct HostCase {
    const char* key;
    const char* code;
    PcModifiers modifiers;
    std::optional<K> want;
  };
  const HostCase cases[] = {
      {"s", "KeyS", kCtrl, K::kSave},
      {"S", "KeyS", {true, true, false}, K::kSave},
      {"\xd1\x8b", "KeyS", kCtrl, K::kSave},
      {"ArrowLeft", "ArrowLeft", kAlt, K::kBack},
      {"ArrowRight", "ArrowRight", kAlt, K::kForward},
      {"s", "KeyS", kNone, std::nullopt},
      {"s", "KeyS", kAlt, std::nullopt},
      {"s", "KeyS", kAltGr, std::nullopt},
      {"ArrowLeft", "ArrowLeft", kNone, std::nullopt},
      {"ArrowLeft", "ArrowLeft", kCtrl, std::nullopt},
      {"ArrowRight", "ArrowRight", kAltGr, std::nullopt},
      {"d", "KeyD", kCtrl, std::nullopt},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.code);
    EXPECT_EQ(BrowserHostKeyOf(c.key, c.code, c.modifiers), c.want);
  }
}

// F5 and Ctrl+R reload the page (a Cyrillic layout's R key by its position); R alone, Alt+R,
// AltGr+R and the other function keys go to the program.
TEST(BrowserKeys, TheBrowserKeepsItsReloadKeys) {
  struct KeptCase {
    const char* key;
    const char* code;
    PcModifiers modifiers;
    bool kept;
  };
  const KeptCase cases[] = {
      {"F5", "F5", kNone, true},         {"F5", "F5", kCtrl, true},
      {"r", "KeyR", kCtrl, true},        {"R", "KeyR", {true, true, false}, true},
      {"\xd0\xba", "KeyR", kCtrl, true}, {"r", "KeyR", kNone, false},
      {"r", "KeyR", kAlt, false},        {"r", "KeyR", kAltGr, false},
      {"F4", "F4", kNone, false},        {"F6", "F6", kNone, false},
      {"s", "KeyS", kCtrl, false},
  };
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.code);
    EXPECT_EQ(BrowserKeepsKey(c.key, c.code, c.modifiers), c.kept);
  }
}

}  // namespace
}  // namespace velomi::web
