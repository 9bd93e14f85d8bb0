// The PC keyboard as the program reads it, from SDL key and text events (the codes themselves are
// in platform/pc_keyboard.h).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/gesture.h"
#include "platform/pc_keyboard.h"

namespace velomi::sdl {

using velomi::KeyBytes;

// The BIOS codes of a key press. Keys that type a printable character give nothing here: they
// arrive as text input. Handles Enter, Backspace, Tab, Esc, Ctrl+letter, Alt+letter, the cursor
// block, the keypad without Num Lock and F1..F12 with their Shift, Ctrl and Alt variants.
KeyBytes TranslateKeyDown(SDL_Keycode key, std::uint16_t modifiers);

// Typed text (UTF-8) as code page 437 bytes; characters without a printable code page 437 byte
// are dropped.
std::string TranslateText(const char* utf8);

// Keys the window handles itself and never passes to the program.
enum class WindowCommand { kNone, kScreenshot, kToggleFullscreen };
WindowCommand CommandOf(SDL_Keycode key, std::uint16_t modifiers);

// Keys a host layer takes as gestures (Ctrl+S, Alt+Left, Alt+Right); nothing for the others.
std::optional<Gesture::Kind> HostKeyOf(SDL_Keycode key, std::uint16_t modifiers);

}  // namespace velomi::sdl
