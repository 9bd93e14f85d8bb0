#include "tools/zoom.h"

namespace velomi {

void ChoosePlaneZoom(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

void ChooseIfsZoom(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

}  // namespace velomi
