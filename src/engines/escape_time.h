// The escape-time renderer: Mandelbrot, Julia and Dubbelhelix.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "core/tool_table.h"
#include "platform/platform.h"

namespace velomi {

// The iteration limit a step asks for: 0.07 / step + 60, rounded; a limit of 1000 or more (an
// infinite or undefined one included) is held at 1000. Set at the start and after every zoom.
i16 IterationLimitForStep(double step);

// Draws the picture in four interlaced passes, polling the keyboard after every pixel.
void DrawEscapeTime(ProgramState& s, Platform& io, const ToolTable& tools);

}  // namespace velomi
