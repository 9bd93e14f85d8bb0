// Fractal definition files and the save counter.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// Saves the current view under the next free save number. A save that cannot be written leaves
// no file behind, keeps the counter as it was and says "Kunde inte spara" until a key is pressed.
void SaveFractalDefinition(ProgramState& s, Platform& io);
// Reads a fractal definition file into the state. Returns false, changing nothing, when the file cannot be read.
bool LoadFractalDefinition(ProgramState& s, Platform& io, const std::string& fileName);

// The 13 lines of the current view with enteredName as the title, each ended by CR LF.
std::vector<std::uint8_t> DefinitionFileBytes(const ProgramState& s);
// The same lines for a view of any kind (a picture's own record, e.g. in a PNG): the type is written
// with 100 added only where that code draws the same kind of picture (so 3, 4 and 6 stay as they are).
std::vector<std::string> ViewLines(const ProgramState& s);
// Lines 2 to 13 of a fractal definition file into the state, as a load does (lines beyond the end
// read empty).
void ApplyDefinitionLines(ProgramState& s, const std::vector<std::string>& lines);
// The name of the file of a save number: its decimal text followed by ".fid".
std::string DefinitionFileName(i16 number);
// Puts `bytes` in the current folder as the saved view of save number `number`, or, when that
// name is taken (letter case ignored, by anything: a file, a folder, a link, a FIFO), of the next
// number whose name is free, by the save's own rule for stepping past taken names. A name taken
// by another program between the choice and the write moves the view on to the next free number,
// so saves of several programs in one folder never collide. The view is written whole before it
// gets its name and never replaces anything. The number written, or nothing when the file
// cannot be written. The program's save, `velomi view` and the explorer save through it.
std::optional<i16> WriteSavedView(i16 number, const std::vector<std::uint8_t>& bytes);

}  // namespace velomi
