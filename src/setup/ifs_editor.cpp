#include "setup/ifs_editor.h"

namespace velomi {

void EditIfsCode(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

}  // namespace velomi
