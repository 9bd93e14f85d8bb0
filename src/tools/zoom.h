// Zoom boxes.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// The zoom box of the plane pictures.
void ChoosePlaneZoom(ProgramState& s, Platform& io);
// The zoom box of the IFS pictures.
void ChooseIfsZoom(ProgramState& s, Platform& io);

}  // namespace velomi
