// Fractal definition files and the save counter.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// Saves the current view under the next save number.
void SaveFractalDefinition(ProgramState& s, Platform& io);
// Reads a fractal definition file into the state. Returns false, changing nothing, when the file cannot be read.
bool LoadFractalDefinition(ProgramState& s, Platform& io, const std::string& fileName);

}  // namespace velomi
