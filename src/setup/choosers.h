// The fractal and palette choosers.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// The catalogue grid.
void ChooseFractal(ProgramState& s, Platform& io);
// The palette file grid.
void ChoosePalette(ProgramState& s, Platform& io);

// The grid cell (c, r) under a text-screen cell (column, row, from 1) of the fractal chooser or of
// the palette chooser; false when there is none there.
bool FractalChooserCellAt(int column, int row, int& c, int& r);
bool PaletteChooserCellAt(int column, int row, int& c, int& r);
// Moves a chooser's cursor (c, r) by one arrow scan code as the chooser does; nothing wraps.
void StepChooserCursor(const ProgramState& s, std::uint8_t key, i16& c, i16& r);

}  // namespace velomi
