// Orbit attractors: Haley and the Gingerbread Man.
#pragma once

#include <optional>
#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "core/tool_table.h"
#include "platform/platform.h"

namespace velomi {

// Plots one orbit until the user leaves. The orbit is drawn at fixed screen positions over whatever
// the screen shows; `counter` numbers the points and gives their colours.
void RenderAttractor(ProgramState& s, Platform& io, const ToolTable& tools);
// One step of the Henon map (a = 1.4, b = 0.3) on the point (zRe, prevY); the new y also goes to zIm.
void HaleyStep(ProgramState& s);
// One step of x' = 1 - y + sqrt(2 x^2), y' = x on the point (zRe, prevY); the new y also goes to zIm.
void GingerbreadStep(ProgramState& s);

// A plot coordinate: the low 16 bits of the nearest integer, or nothing when the value lies beyond
// the 32-bit range (or is not a number), so that a runaway orbit is simply not plotted.
std::optional<int> PlotCoordinate(Ext v);

}  // namespace velomi
