// The palette tool: velomi palette import|export|show (usage in palette.cpp, formats in
// palette_formats.h).
#pragma once

namespace velomi::cli {

// argv[0] is "palette"; returns the exit code.
int RunPalette(int argc, char** argv);

}  // namespace velomi::cli
