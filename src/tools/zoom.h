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

// The vertical inset that goes with an inset: inset divided by the picture's aspect ratio, rounded.
// The plane box holds the aspect ratio as a 6-byte real, the IFS box as a double.
i16 PlaneVerticalInset(i16 inset, i16 width, i16 height);
i16 IfsVerticalInset(i16 inset, i16 width, i16 height);

}  // namespace velomi
