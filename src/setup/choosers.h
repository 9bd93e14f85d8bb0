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

// The fractal grid: column c is written from column 19c + 3 and its highlight bar reaches to
// column 20c + 17 (15 to 18 columns wide).
constexpr int FractalBarFirst(int c) { return 19 * c + 3; }
constexpr int FractalBarLast(int c) { return 20 * c + 17; }

// The catalogue grid.
void ChooseFractal(ProgramState& s, Platform& io);
// The palette file grid.
void ChoosePalette(ProgramState& s, Platform& io);

}  // namespace velomi
