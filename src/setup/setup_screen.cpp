#include "setup/setup_screen.h"

#include "core/graphics_start.h"

namespace velomi {

// A minimal form until the full setup screen exists: Space starts the graphics view, Q ends.
void RunSetupScreen(ProgramState& s, Platform& io) {
  for (;;) {
    s.lastKey = io.ReadKey();
    if (s.lastKey == 'q' || s.lastKey == 'Q') EndProgram(0);
    if (s.lastKey == ' ') {
      StartGraphics(s, io, s.width);
      return;
    }
  }
}

}  // namespace velomi
