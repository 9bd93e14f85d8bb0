// The tools that the view loop and the renderers call on a key: one table, handed to them by their
// caller. The program's own table (ProgramTools, core/startup.h) holds the modal tools and the way
// back to the setup screen; a test hands in tools of its own making.
#pragma once

#include <functional>

#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

struct ToolTable {
  using Tool = std::function<void(ProgramState&, Platform&)>;
  Tool planeZoom;  // Z: the zoom box of the plane pictures (also the attractors)
  Tool ifsZoom;    // Z: the zoom box of the IFS pictures
  Tool rotate;     // C: colour cycling
  Tool enterName;  // L (and S): the name entry box
  Tool toSetup;    // O, Q: the setup screen, returning in graphics mode
  Tool pickJulia;  // J: the Julia picker
  Tool info;       // I: the info panel
  Tool help;       // H: the help panel
  Tool save;       // S: save the view
};

}  // namespace velomi
