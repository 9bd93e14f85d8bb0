#include "engines/escape_time.h"

namespace velomi {

void DrawEscapeTime(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

}  // namespace velomi
