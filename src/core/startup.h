// Start-up, the catalogue, the view loop and the way back to the setup screen.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "core/tool_table.h"
#include "platform/platform.h"

namespace velomi {

// Runs once: reads the save counter, sets the defaults, builds the catalogue, runs the setup screen, then the view loop
// (never returns).
void StartUp(ProgramState& s, Platform& io);
// The start values of the picture, region, type and iterate that start-up sets.
void SetStartValues(ProgramState& s);
// Fills the catalogue from the built-in kinds and the *.fid files of the current folder.
void BuildCatalogue(ProgramState& s, Platform& io);
// The program's own tools: the modal tools and ReturnToSetup.
const ToolTable& ProgramTools();
// Calls the renderer of the current fractalType with `tools`; types without one draw nothing.
void DrawCurrentPicture(ProgramState& s, Platform& io, const ToolTable& tools);
// Draws the current picture and handles the keys of the graphics view with `tools`, for ever.
void RunViewLoop(ProgramState& s, Platform& io, const ToolTable& tools);
// Runs the setup screen until Space, then the graphics start.
void SetUpAndStartGraphics(ProgramState& s, Platform& io);
// Closes graphics mode, runs the setup screen; returns in graphics mode with lastKey Space.
void ReturnToSetup(ProgramState& s, Platform& io);

}  // namespace velomi
