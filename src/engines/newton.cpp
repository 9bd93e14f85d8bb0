#include "engines/newton.h"

namespace velomi {

void RenderNewton(ProgramState& s, Platform& io) {
  (void)s;
  (void)io;
}

}  // namespace velomi
