// The IFS code editor.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// Shows and edits transforms 0..4 of the IFS table.
void EditIfsCode(ProgramState& s, Platform& io);
// The editor cell (column c, transform r) under a text-screen cell (column, row, from 1); false
// when there is none there.
bool IfsEditorCellAt(int column, int row, int& c, int& r);

}  // namespace velomi
