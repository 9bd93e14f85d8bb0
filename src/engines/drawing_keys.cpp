#include "engines/drawing_keys.h"

#include "colour/rotation.h"
#include "core/startup.h"
#include "tools/panels.h"

namespace velomi {

void HandleDrawingKey(ProgramState& s, Platform& io, Tool zoom, Tool infoPanel) {
  switch (s.lastKey) {
    case 'Z':
    case 'z': zoom(s, io); break;
    case 'C':
    case 'c': RotatePalette(s, io); break;
    case 'L':
    case 'l':
      s.nameBoxSaveMode = 0;
      EnterName(s, io);
      break;
    case 'I':
    case 'i':
      if (infoPanel) infoPanel(s, io);
      break;
    case 'O':
    case 'o':
    case 'Q':
    case 'q':
      s.quitToSetup = 1;
      ReturnToSetup(s, io);
      break;
    default: break;
  }
}

}  // namespace velomi
