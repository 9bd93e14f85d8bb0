// The PC key codes of a browser key press (the page's keyboard; no browser needed, so it is tested
// natively).
#pragma once

#include <optional>

#include "platform/gesture.h"
#include "platform/pc_keyboard.h"

namespace velomi::web {

// The bytes a key press gives the program, from `key` and `code` as the browser's KeyboardEvent
// has them: Ctrl or Alt (not both: AltGr) with a letter key (the layout's letter, else the key's
// position), the named keys of the
// cursor block, F1..F12, Enter, Backspace, Tab and Esc, and any other key that types one character
// with a printable code page 437 byte. Nothing for the rest (Shift alone, dead keys, ...).
KeyBytes TranslateBrowserKey(const char* key, const char* code, PcModifiers modifiers);

// The host's own keys, as the window has them: Ctrl+S saves, Alt+Left and Alt+Right go back and
// forward in the history of views (the letter as above).
std::optional<Gesture::Kind> BrowserHostKeyOf(const char* key, const char* code, PcModifiers modifiers);

// The keys the browser keeps and the program never sees: F5 (with any modifiers) and Ctrl+R (with
// or without Shift; the letter as above), which reload the page.
bool BrowserKeepsKey(const char* key, const char* code, PcModifiers modifiers);

}  // namespace velomi::web
