// The setup screen.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// Shows the setup screen until Space (then runs the graphics start) or Q (ends the program).
void RunSetupScreen(ProgramState& s, Platform& io);

}  // namespace velomi
