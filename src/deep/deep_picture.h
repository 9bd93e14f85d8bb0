// The deep engine's pictures for the tools: a view the program holds, drawn row by row with the
// program's colouring methods, and the tools' words for a view the engine refuses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cli/view_tools.h"
#include "core/program_state.h"
#include "deep/deep_engine.h"

namespace velomi::deep {

// The picture of `view` by the deep engine, coloured by the program's methods `inside` and
// `outside`, on `threads` threads (0: one per CPU): rows top to bottom to `row` (row number, width
// colour numbers), the rows done to `progress`; with `errorCheck`, the engine's error check
// (EngineOptions::errorCheck). Throws DeepViewError.
void DrawDeepPicture(const DeepView& view, int inside, int outside, int threads,
                     const std::function<void(int, const std::uint8_t*)>& row, const std::function<void(int)>& progress,
                     bool errorCheck = false);

// The tools' error for a view the engine refuses (exit code 2), naming the file.
cli::ToolError DeepViewFailure(const std::string& file, const DeepViewError& e);

}  // namespace velomi::deep
