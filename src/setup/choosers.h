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

}  // namespace velomi
