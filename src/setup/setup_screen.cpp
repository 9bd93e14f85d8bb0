#include "setup/setup_screen.h"

namespace velomi {

void RunSetupScreen(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

}  // namespace velomi
