// The IFS coefficient table and its built-in sets.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

void ClearIfsTable(ProgramState& s);
void LoadIfsPreset(ProgramState& s, i16 type);
void LoadEditorIfsPreset(ProgramState& s, i16 type);
// The value of one cell, exactly as its 6-byte real holds it.
Ext IfsValue(const ProgramState& s, int column, int row);
// Stores a value into one cell, rounded to the 6-byte real.
void SetIfsValue(ProgramState& s, int column, int row, Ext value);

}  // namespace velomi
