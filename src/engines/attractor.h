// Orbit attractors: Haley and the Gingerbread Man.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// Plots one orbit until the user leaves.
void RenderAttractor(ProgramState& s, Platform& io);
void HaleyStep(ProgramState& s);
void GingerbreadStep(ProgramState& s);

}  // namespace velomi
