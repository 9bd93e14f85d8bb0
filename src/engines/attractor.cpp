#include "engines/attractor.h"

namespace velomi {

void RenderAttractor(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

void HaleyStep(ProgramState& s) { (void)s; }

void GingerbreadStep(ProgramState& s) { (void)s; }

}  // namespace velomi
