// The palette tool: velomi palette import|export|show (usage in palette.cpp, formats in
// palette_formats.h).
#pragma once

#include <span>

#include "cli/command_line.h"
#include "cli/tool_args.h"

namespace velomi::cli {

// argv[0] is "palette"; returns the exit code.
int RunPalette(int argc, char** argv);
// Its usage text (--help) and the rows of its own options.
const char* PaletteUsage(Language language);
std::span<const OptionRow<PaletteRequest>> PaletteRows();

}  // namespace velomi::cli
