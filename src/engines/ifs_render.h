// The IFS chaos game.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// Plays the chaos game on the IFS table until the user interrupts it.
void RenderIfs(ProgramState& s, Platform& io);

}  // namespace velomi
