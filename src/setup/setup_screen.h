// The setup screen.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// The one-line banner at the foot of the frame (column 42 of row 25).
extern const char kSetupBanner[];

// Shows the setup screen until Space (then runs the graphics start) or Q (ends the program).
void RunSetupScreen(ProgramState& s, Platform& io);

}  // namespace velomi
