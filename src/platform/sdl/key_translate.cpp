/*
 * Sorts an SDL key press into a host gesture, a window command or BIOS key bytes, and turns typed
 * text into code page 437. The functions keep no state, so the caller's order decides who gets a
 * key: WindowFrontEnd::Handle asks HostKeyOf first, and only when a host is set, then CommandOf,
 * and passes what is left to TranslateKeyDown. Without a host, Ctrl+S and Alt+Left therefore go on
 * to the program as keys.
 */
#include "platform/sdl/key_translate.h"

namespace velomi::sdl {

namespace {

PcKey PcKeyOf(SDL_Keycode key, std::uint16_t modifiers) {
  switch (key) {
    case SDLK_HOME: return PcKey::kHome;
    case SDLK_UP: return PcKey::kUp;
    case SDLK_PAGEUP: return PcKey::kPageUp;
    case SDLK_LEFT: return PcKey::kLeft;
    case SDLK_RIGHT: return PcKey::kRight;
    case SDLK_END: return PcKey::kEnd;
    case SDLK_DOWN: return PcKey::kDown;
    case SDLK_PAGEDOWN: return PcKey::kPageDown;
    case SDLK_INSERT: return PcKey::kInsert;
    case SDLK_DELETE: return PcKey::kDelete;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return PcKey::kEnter;
    case SDLK_BACKSPACE: return PcKey::kBackspace;
    case SDLK_TAB: return PcKey::kTab;
    case SDLK_ESCAPE: return PcKey::kEscape;
    case SDLK_F11: return PcKey::kF11;
    case SDLK_F12: return PcKey::kF12;
    default: break;
  }
  // The offset works only while PcKey lists F1 to F10 in a row, as SDL does: SDLK_F3 gives kF1 +
  // 2.
  if (key >= SDLK_F1 && key <= SDLK_F10)
    return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + static_cast<int>(key - SDLK_F1));
  // SDL key codes name the unshifted key, so Shift+C also arrives as SDLK_c and gives kLetterA +
  // 2.
  if (key >= SDLK_a && key <= SDLK_z)
    return static_cast<PcKey>(static_cast<int>(PcKey::kLetterA) + static_cast<int>(key - SDLK_a));
  // The keypad keys act as the cursor block when Num Lock is off.
  if ((modifiers & KMOD_NUM) != 0) return PcKey::kNone;
  // Keypad Enter is matched above, before the Num Lock test, so it works in either state; keypad 5
  // and the operators give kNone.
  switch (key) {
    case SDLK_KP_7: return PcKey::kHome;
    case SDLK_KP_8: return PcKey::kUp;
    case SDLK_KP_9: return PcKey::kPageUp;
    case SDLK_KP_4: return PcKey::kLeft;
    case SDLK_KP_6: return PcKey::kRight;
    case SDLK_KP_1: return PcKey::kEnd;
    case SDLK_KP_2: return PcKey::kDown;
    case SDLK_KP_3: return PcKey::kPageDown;
    case SDLK_KP_0: return PcKey::kInsert;
    case SDLK_KP_PERIOD: return PcKey::kDelete;
    default: return PcKey::kNone;
  }
}

}  // namespace

KeyBytes TranslateKeyDown(SDL_Keycode key, std::uint16_t modifiers) {
  // AltGr (reported as Mode) types characters on many layouts: leave those to text input.
  PcModifiers m;
  m.alt = (modifiers & KMOD_ALT) != 0 && (modifiers & KMOD_MODE) == 0;
  m.ctrl = (modifiers & KMOD_CTRL) != 0;
  m.shift = (modifiers & KMOD_SHIFT) != 0;
  return TranslatePcKey(PcKeyOf(key, modifiers), m);
}

std::string TranslateText(const char* utf8) { return TextToCp437(utf8); }

WindowCommand CommandOf(SDL_Keycode key, std::uint16_t modifiers) {
  if (key == SDLK_PRINTSCREEN) return WindowCommand::kScreenshot;
  // Either Alt key will do, and other modifiers are ignored: Ctrl+Alt+Enter toggles too.
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0)
    return WindowCommand::kToggleFullscreen;
  return WindowCommand::kNone;
}

std::optional<Gesture::Kind> HostKeyOf(SDL_Keycode key, std::uint16_t modifiers) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0, alt = (modifiers & KMOD_ALT) != 0;
  // Ctrl and Alt exclude each other here, so Ctrl+Alt+S is no gesture; Shift is not tested, so
  // Ctrl+Shift+S still saves.
  if (ctrl && !alt && key == SDLK_s) return Gesture::Kind::kSave;
  if (ctrl && !alt && key == SDLK_p) return Gesture::Kind::kPoster;
  if (ctrl && !alt && key == SDLK_g) return Gesture::Kind::kCycleGif;
  if (alt && !ctrl && key == SDLK_LEFT) return Gesture::Kind::kBack;
  if (alt && !ctrl && key == SDLK_RIGHT) return Gesture::Kind::kForward;
  return std::nullopt;
}

}  // namespace velomi::sdl
