// The Julia picker.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// Picks a Julia constant with a live preview.
void PickJuliaConstant(ProgramState& s, Platform& io);

}  // namespace velomi
