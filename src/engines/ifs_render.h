// The IFS chaos game.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "core/tool_table.h"
#include "platform/platform.h"

namespace velomi {

// Plays the chaos game on the IFS table until the user interrupts it.
void RenderIfs(ProgramState& s, Platform& io, const ToolTable& tools);

// Sets offsetX, offsetY and ifsScale to the built-in placement of the current type (7..10 and
// 107..110); other types leave them alone.
void SetIfsPlacement(ProgramState& s, const Platform& io);

// The transform chosen for the random number r: the last row n with P(n - 1) < r < P(n), P(-1)
// being 0; `previous` when no row matches.
i16 ChooseIfsRow(const ProgramState& s, double r, i16 previous);

}  // namespace velomi
