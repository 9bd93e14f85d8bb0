// The setup screen.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// The one-line banner at the foot of the frame (column 42 of row 25).
extern const char kSetupBanner[];

// Shows the setup screen until Space or Q (ends the program). Returns after Space, with the picture
// width the screen was last started with: the caller's graphics start keeps the plane width over
// a changed number of pixels from it.
i16 RunSetupScreen(ProgramState& s, Platform& io);

}  // namespace velomi
