#include "colour/rotation.h"

namespace velomi {

void RotatePalette(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

void WaitForRetrace(Platform& io) { (void)io; }

}  // namespace velomi
