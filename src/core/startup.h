// Start-up, the catalogue, the view loop and the way back to the setup screen.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// Runs once: reads the save counter, sets the defaults, builds the catalogue, runs the setup screen, then the view loop
// (never returns).
void StartUp(ProgramState& s, Platform& io);
// The catalogue title of built-in type 1..10 (code page 437), or null.
const char* BuiltInTitle(int type);
// The start values of the picture, region, type and iterate that start-up sets.
void SetStartValues(ProgramState& s);
// Fills the catalogue from the built-in kinds and the *.fid files of the current folder.
void BuildCatalogue(ProgramState& s, Platform& io);
// Calls the renderer of the current fractalType; types without one draw nothing.
void DrawCurrentPicture(ProgramState& s, Platform& io);
// Draws the current picture and handles the keys of the graphics view, for ever.
void RunViewLoop(ProgramState& s, Platform& io);
// Closes graphics mode, runs the setup screen; returns in graphics mode with lastKey Space.
void ReturnToSetup(ProgramState& s, Platform& io);

}  // namespace velomi
