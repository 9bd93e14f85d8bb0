// Drawing helpers of the text-mode forms: boxes cleared to a colour and text put at absolute
// screen cells. Every helper leaves the whole screen as the console window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi::ui {

enum Colour { kBlack = 0, kBlue = 1, kRed = 4, kDarkGrey = 8, kYellow = 14 };

// Clears the box (1-based screen cells, inclusive) to the background colour, with yellow as the
// text colour.
void ClearBox(Platform& io, int x1, int y1, int x2, int y2, int background);
// Writes text from (x, y) in the given colours, cut at `room` characters.
void WriteAt(Platform& io, int x, int y, std::string_view text, int foreground, int background, std::size_t room = 80);
// The text cursor at an absolute screen cell.
void PlaceCursor(Platform& io, int x, int y);

// Reads one key into lastKey.
std::uint8_t ReadKey(ProgramState& s, Platform& io);

// Line input inside a one-line window of columns x1..x2 on row y that has just been cleared to
// `background`: the first key is shown at the window's first column, the rest of the line is typed
// after it. Returns the first key followed by the line, cut to 20 characters.
std::string ReadEntry(Platform& io, int x1, int x2, int y, std::uint8_t firstKey, int background);

}  // namespace velomi::ui
