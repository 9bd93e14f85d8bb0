// The passage from the setup screen into graphics mode.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

void StartGraphics(ProgramState& s, Platform& io, i16 widthAtEntry);
void OpenGraphics(ProgramState& s, Platform& io, i16 mode);

}  // namespace velomi
