#include "core/graphics_start.h"

namespace velomi {

void StartGraphics(ProgramState& s, Platform& io, i16 widthAtEntry) {
  (void)s;
  (void)io;
  (void)widthAtEntry;
}

void OpenGraphics(ProgramState& s, Platform& io, i16 mode) {
  (void)s;
  (void)io;
  (void)mode;
}

}  // namespace velomi
