// The escape-time renderer: Mandelbrot, Julia and Dubbelhelix.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "core/tool_table.h"
#include "platform/platform.h"

namespace velomi {

// Draws the picture in four interlaced passes, polling the keyboard after every pixel.
void DrawEscapeTime(ProgramState& s, Platform& io, const ToolTable& tools);

}  // namespace velomi
