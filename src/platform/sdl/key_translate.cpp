#include "platform/sdl/key_translate.h"

#include "platform/cp437.h"
#include "platform/keys.h"

namespace velomi::sdl {

namespace {

KeyBytes Char(std::uint8_t code) { return {1, {code, 0}}; }
KeyBytes Extended(std::uint8_t scan) { return {2, {0, scan}}; }

// Scan codes of a key alone, with Shift, with Ctrl and with Alt (0: the combination gives nothing).
struct ScanSet {
  std::uint8_t plain, shift, ctrl, alt;
};

bool CursorBlockScans(SDL_Keycode key, std::uint16_t modifiers, ScanSet& out) {
  // The keypad keys act as the cursor block when Num Lock is off.
  const bool keypad = (modifiers & KMOD_NUM) == 0;
  switch (key) {
    case SDLK_HOME: out = {key::kHome, key::kHome, 119, 151}; return true;
    case SDLK_UP: out = {key::kUp, key::kUp, 141, 152}; return true;
    case SDLK_PAGEUP: out = {key::kPageUp, key::kPageUp, 132, 153}; return true;
    case SDLK_LEFT: out = {key::kLeft, key::kLeft, 115, 155}; return true;
    case SDLK_RIGHT: out = {key::kRight, key::kRight, 116, 157}; return true;
    case SDLK_END: out = {key::kEnd, key::kEnd, 117, 159}; return true;
    case SDLK_DOWN: out = {key::kDown, key::kDown, 145, 160}; return true;
    case SDLK_PAGEDOWN: out = {key::kPageDown, key::kPageDown, 118, 161}; return true;
    case SDLK_INSERT: out = {key::kInsert, key::kInsert, 146, 162}; return true;
    case SDLK_DELETE: out = {key::kDelete, key::kDelete, 147, 163}; return true;
    default: break;
  }
  if (!keypad) return false;
  switch (key) {
    case SDLK_KP_7: return CursorBlockScans(SDLK_HOME, KMOD_NUM, out);
    case SDLK_KP_8: return CursorBlockScans(SDLK_UP, KMOD_NUM, out);
    case SDLK_KP_9: return CursorBlockScans(SDLK_PAGEUP, KMOD_NUM, out);
    case SDLK_KP_4: return CursorBlockScans(SDLK_LEFT, KMOD_NUM, out);
    case SDLK_KP_6: return CursorBlockScans(SDLK_RIGHT, KMOD_NUM, out);
    case SDLK_KP_1: return CursorBlockScans(SDLK_END, KMOD_NUM, out);
    case SDLK_KP_2: return CursorBlockScans(SDLK_DOWN, KMOD_NUM, out);
    case SDLK_KP_3: return CursorBlockScans(SDLK_PAGEDOWN, KMOD_NUM, out);
    case SDLK_KP_0: return CursorBlockScans(SDLK_INSERT, KMOD_NUM, out);
    case SDLK_KP_PERIOD: return CursorBlockScans(SDLK_DELETE, KMOD_NUM, out);
    default: return false;
  }
}

bool FunctionKeyScans(SDL_Keycode key, ScanSet& out) {
  if (key >= SDLK_F1 && key <= SDLK_F10) {
    const auto n = static_cast<std::uint8_t>(key - SDLK_F1);
    out = {static_cast<std::uint8_t>(key::kF1 + n), static_cast<std::uint8_t>(84 + n),
           static_cast<std::uint8_t>(94 + n), static_cast<std::uint8_t>(104 + n)};
    return true;
  }
  if (key == SDLK_F11) {
    out = {key::kF11, 135, 137, 139};
    return true;
  }
  if (key == SDLK_F12) {
    out = {key::kF12, 136, 138, 140};
    return true;
  }
  return false;
}

// The scan codes of the letter keys a..z (US positions).
constexpr std::uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

}  // namespace

KeyBytes TranslateKeyDown(SDL_Keycode key, std::uint16_t modifiers) {
  // AltGr (reported as Mode) types characters on many layouts: leave those to text input.
  const bool alt = (modifiers & KMOD_ALT) != 0 && (modifiers & KMOD_MODE) == 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;

  ScanSet scans;
  if (CursorBlockScans(key, modifiers, scans) || FunctionKeyScans(key, scans)) {
    const std::uint8_t scan = alt ? scans.alt : ctrl ? scans.ctrl : shift ? scans.shift : scans.plain;
    return Extended(scan);
  }
  if (key >= SDLK_a && key <= SDLK_z) {
    const int index = key - SDLK_a;
    if (alt && !ctrl) return Extended(kLetterScan[index]);
    if (ctrl && !alt) return Char(static_cast<std::uint8_t>(index + 1));
    return {};
  }
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Char(ctrl ? 10 : key::kEnter);
    case SDLK_BACKSPACE: return Char(ctrl ? 127 : key::kBackspace);
    case SDLK_TAB: return shift ? Extended(15) : Char(key::kTab);
    case SDLK_ESCAPE: return Char(key::kEscape);
    default: return {};
  }
}

std::string TranslateText(const char* utf8) {
  std::u32string chars;
  std::string out;
  if (utf8 == nullptr || !DecodeUtf8(utf8, chars)) return out;
  for (char32_t ch : chars) {
    if (ch < 32 || ch == 127) continue;
    if (auto byte = UnicodeToCp437(ch); byte && *byte >= 32) out.push_back(static_cast<char>(*byte));
  }
  return out;
}

WindowCommand CommandOf(SDL_Keycode key, std::uint16_t modifiers) {
  if (key == SDLK_PRINTSCREEN) return WindowCommand::kScreenshot;
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0)
    return WindowCommand::kToggleFullscreen;
  return WindowCommand::kNone;
}

}  // namespace velomi::sdl
