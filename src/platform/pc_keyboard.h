// The PC keyboard's BIOS codes, whatever reports the key: the SDL window and the web page map their
// own key names to a `PcKey` and take the bytes from here.
#pragma once

#include <cstdint>
#include <string>

namespace velomi {

// The bytes one key press puts in the key queue: none, one character code, or 0 and a scan code.
struct KeyBytes {
  int count = 0;
  std::uint8_t bytes[2] = {0, 0};

  bool operator==(const KeyBytes&) const = default;
};

// The keys that give BIOS codes of their own (the letters only with Ctrl or Alt).
enum class PcKey {
  kNone,
  kHome,
  kUp,
  kPageUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPageDown,
  kInsert,
  kDelete,
  kF1,  // kF1 + n is F(n+1), up to kF12
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kLetterA,  // kLetterA + n is the (n+1)-th letter of a..z
  kLetterZ = kLetterA + 25,
  kEnter,
  kBackspace,
  kTab,
  kEscape,
};

struct PcModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;  // Alt alone: AltGr is not Alt, it types characters
};

// The BIOS codes of a key press: Enter, Backspace, Tab, Esc, Ctrl+letter, Alt+letter, the cursor
// block and F1..F12 with their Shift, Ctrl and Alt variants. A letter without Ctrl or Alt gives
// nothing here: it arrives as typed text.
KeyBytes TranslatePcKey(PcKey key, PcModifiers modifiers);

// Typed text (UTF-8) as code page 437 bytes; characters without a printable code page 437 byte
// are dropped.
std::string TextToCp437(const char* utf8);

}  // namespace velomi
