#include "setup/choosers.h"

namespace velomi {

void ChooseFractal(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

void ChoosePalette(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

}  // namespace velomi
