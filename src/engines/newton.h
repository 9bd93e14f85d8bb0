// Newton basins of z^3 = 1.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// Draws the basins in four interlaced passes.
void RenderNewton(ProgramState& s, Platform& io);

}  // namespace velomi
