/*
 * Turns a key and its modifiers into the bytes a BIOS key read would deliver, and typed text into
 * code page 437 bytes. TranslatePcKey tries the scan codes of the cursor block and the function
 * keys first, then the letters, then the few keys with character codes. The functions share no
 * state, and a combination without a code gives an empty KeyBytes.
 */
#include "platform/pc_keyboard.h"

#include "platform/cp437.h"
#include "platform/keys.h"

namespace velomi {

namespace {

KeyBytes Char(std::uint8_t code) { return {1, {code, 0}}; }
KeyBytes Extended(std::uint8_t scan) { return {2, {0, scan}}; }

// Scan codes of a key alone, with Shift, with Ctrl and with Alt (0: the combination gives nothing).
struct ScanSet {
  std::uint8_t plain, shift, ctrl, alt;
};

bool CursorBlockScans(PcKey key, ScanSet& out) {
  switch (key) {
    case PcKey::kHome: out = {key::kHome, key::kHome, 119, 151}; return true;
    case PcKey::kUp: out = {key::kUp, key::kUp, 141, 152}; return true;
    case PcKey::kPageUp: out = {key::kPageUp, key::kPageUp, 132, 153}; return true;
    case PcKey::kLeft: out = {key::kLeft, key::kLeft, 115, 155}; return true;
    case PcKey::kRight: out = {key::kRight, key::kRight, 116, 157}; return true;
    case PcKey::kEnd: out = {key::kEnd, key::kEnd, 117, 159}; return true;
    case PcKey::kDown: out = {key::kDown, key::kDown, 145, 160}; return true;
    case PcKey::kPageDown: out = {key::kPageDown, key::kPageDown, 118, 161}; return true;
    case PcKey::kInsert: out = {key::kInsert, key::kInsert, 146, 162}; return true;
    case PcKey::kDelete: out = {key::kDelete, key::kDelete, 147, 163}; return true;
    default: return false;
  }
}

bool FunctionKeyScans(PcKey key, ScanSet& out) {
  // The range test and n rely on kF1 to kF10 standing in order in PcKey. F3 has n = 2, so Shift
  // gives 86, Ctrl 96 and Alt 106. F11 and F12 stand apart because the runs are ten long: 84 + 10
  // would be Ctrl+F1's 94.
  if (key >= PcKey::kF1 && key <= PcKey::kF10) {
    const auto n = static_cast<std::uint8_t>(static_cast<int>(key) - static_cast<int>(PcKey::kF1));
    out = {static_cast<std::uint8_t>(key::kF1 + n), static_cast<std::uint8_t>(84 + n),
           static_cast<std::uint8_t>(94 + n), static_cast<std::uint8_t>(104 + n)};
    return true;
  }
  if (key == PcKey::kF11) {
    out = {key::kF11, 135, 137, 139};
    return true;
  }
  if (key == PcKey::kF12) {
    out = {key::kF12, 136, 138, 140};
    return true;
  }
  return false;
}

// The scan codes of the letter keys a..z (US positions).
constexpr std::uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

}  // namespace

KeyBytes TranslatePcKey(PcKey key, PcModifiers modifiers) {
  const bool alt = modifiers.alt;
  const bool ctrl = modifiers.ctrl;
  const bool shift = modifiers.shift;

  ScanSet scans;
  if (CursorBlockScans(key, scans) || FunctionKeyScans(key, scans)) {
    // Alt wins over Ctrl and Ctrl over Shift, so one press gives one code.
    const std::uint8_t scan = alt ? scans.alt : ctrl ? scans.ctrl : shift ? scans.shift : scans.plain;
    return Extended(scan);
  }
  if (key >= PcKey::kLetterA && key <= PcKey::kLetterZ) {
    const int index = static_cast<int>(key) - static_cast<int>(PcKey::kLetterA);
    // C has index 2: Alt gives 0 and scan code 46, Ctrl gives character 3. Both held together give
    // nothing.
    if (alt && !ctrl) return Extended(kLetterScan[index]);
    if (ctrl && !alt) return Char(static_cast<std::uint8_t>(index + 1));
    return {};
  }
  switch (key) {
    case PcKey::kEnter: return Char(ctrl ? 10 : key::kEnter);
    case PcKey::kBackspace: return Char(ctrl ? 127 : key::kBackspace);
    case PcKey::kTab: return shift ? Extended(15) : Char(key::kTab);
    case PcKey::kEscape: return Char(key::kEscape);
    default: return {};
  }
}

std::string TextToCp437(const char* utf8) {
  std::u32string chars;
  std::string out;
  // Null or undecodable text gives an empty string, not the part before the error.
  if (utf8 == nullptr || !DecodeUtf8(utf8, chars)) return out;
  for (char32_t ch : chars) {
    if (ch < 32 || ch == 127) continue;
    // A byte below 32 would read as a control key, and 0 as the lead of an extended key.
    if (auto byte = UnicodeToCp437(ch); byte && *byte >= 32) out.push_back(static_cast<char>(*byte));
  }
  return out;
}

}  // namespace velomi
