// Overlay panels.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// The info panel.
void ShowInfoPanel(ProgramState& s, Platform& io);
// The help panel.
void ShowHelpPanel(ProgramState& s, Platform& io);
// The name entry box (palette or save mode).
void EnterName(ProgramState& s, Platform& io);

}  // namespace velomi
