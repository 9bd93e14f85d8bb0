// The program state as one JSON object, for scripted runs and their checks.
//
// Format (stable; new keys are only ever added):
//   - every ProgramState field under its own name, in declaration order: 16- and 8-bit numbers and
//     flags (0/1) as JSON integers, lastKey as its byte value, doubles with 17 significant digits
//     ("%.17g"; NaN and infinities as the strings "nan", "inf", "-inf"), strings as UTF-8 (code page
//     437 bytes shown as their glyphs, the byte 0 as a blank);
//   - "screenMode": "text", or the graphics mode number; "maxX", "maxY": the largest screen column
//     and row in graphics mode, null in text mode;
//   - "Catalogue": the 44 cells in reading order, each {"column", "row", "title", "fileName",
//     "diskName"};
//   - "PaletteList": the 44 cells in reading order, each {"column", "row", "name", "diskName"};
//   - "PaletteStore": {"red": [256 numbers], "green": [...], "blue": [...]};
//   - "IfsTable": the 42 cells, row by row and A..F, P within a row, each {"column" ("A".."F", "P"),
//     "row", "bytes" (the six bytes as 12 lower-case hex digits, first byte first), "value"}.
#pragma once

#include <string>

#include "core/program_state.h"
#include "platform/platform.h"
#include "platform/safe_output.h"

namespace velomi {

std::string StateDumpJson(const ProgramState& s, const Platform& io);
// Writes the dump as `path`, whole or not at all, replacing a regular file only (SafeOutput).
OutputOutcome WriteStateDump(const ProgramState& s, const Platform& io, const std::string& path);

}  // namespace velomi
