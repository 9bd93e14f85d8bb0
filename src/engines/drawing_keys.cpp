/*
 * Maps the key in lastKey to one of the caller's tools, leaving the outcome in the state for the
 * renderer to act on.
 */
#include "engines/drawing_keys.h"

namespace velomi {

void HandleDrawingKey(ProgramState& s, Platform& io, const ToolTable& tools, const ToolTable::Tool& zoom,
                      bool infoPanel) {
  switch (s.lastKey) {
    case 'Z':
    case 'z': zoom(s, io); break;
    case 'C':
    case 'c': tools.rotate(s, io); break;
    case 'L':
    case 'l':
      s.nameBoxSaveMode = 0;
      tools.enterName(s, io);
      break;
    case 'I':
    case 'i':
      if (infoPanel) tools.info(s, io);
      break;
    case 'O':
    case 'o':
    case 'Q':
    case 'q':
      // RenderAttractor returns on this flag once the handler is done.
      s.quitToSetup = 1;
      tools.toSetup(s, io);
      break;
    default: break;
  }
}

}  // namespace velomi
