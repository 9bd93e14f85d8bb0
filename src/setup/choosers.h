// The fractal and palette choosers.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// The title a catalogue cell shows: a built-in cell's own title in the language of the run, any
// other as it is stored (a saved view's title is what the user typed).
std::string ShownTitle(const ProgramState& s, const Platform& io, int column, int row);

// The file a saved view's catalogue entry is read from (and Delete in the chooser removes).
std::string CatalogueFileName(const CatalogueEntry& entry);

// The fractal grid: column c is written from column 19c + 3 and its highlight bar reaches to
// column 20c + 17 (15 to 18 columns wide).
constexpr int FractalBarFirst(int c) { return 19 * c + 3; }
constexpr int FractalBarLast(int c) { return 20 * c + 17; }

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
