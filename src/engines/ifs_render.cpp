#include "engines/ifs_render.h"

namespace velomi {

void RenderIfs(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

}  // namespace velomi
