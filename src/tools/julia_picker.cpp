#include "tools/julia_picker.h"

namespace velomi {

void PickJuliaConstant(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

}  // namespace velomi
