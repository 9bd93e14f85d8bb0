#include "colour/palette.h"

namespace velomi {

void SetColourRegister(Platform& io, u8 index, u8 red, u8 green, u8 blue) {
  (void)io;
  (void)index;
  (void)red;
  (void)green;
  (void)blue;
}

void LoadPaletteFile(ProgramState& s, Platform& io, const std::string& name) {
  (void)s;
  (void)io;
  (void)name;
}

}  // namespace velomi
