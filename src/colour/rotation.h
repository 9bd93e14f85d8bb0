// Colour cycling.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// Rotates colours 1..255 until q is read.
void RotatePalette(ProgramState& s, Platform& io);
void WaitForRetrace(Platform& io);

}  // namespace velomi
