// Newton basins of z^3 = 1.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "core/tool_table.h"
#include "platform/platform.h"

namespace velomi {

// Draws the basins in four interlaced passes, polling the keyboard after every pixel. An accepted
// zoom starts the picture again in place; O or Q leave for the setup screen.
void RenderNewton(ProgramState& s, Platform& io, const ToolTable& tools);

}  // namespace velomi
