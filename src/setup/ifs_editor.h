// The IFS code editor.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// Shows and edits transforms 0..4 of the IFS table.
void EditIfsCode(ProgramState& s, Platform& io);

}  // namespace velomi
