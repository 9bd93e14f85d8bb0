#include "colour/palette.h"

#include <vector>

#include "platform/files.h"

namespace velomi {

void SetColourRegister(Platform& io, u8 index, u8 red, u8 green, u8 blue) {
  io.gfx.SetColourRegister(index, red, green, blue);
}

PaletteStore PaletteFromBytes(const std::vector<std::uint8_t>& bytes) {
  PaletteStore p;
  for (std::size_t i = 0; i < 256; ++i) {
    p.red[i] = bytes[3 * i];
    p.green[i] = bytes[3 * i + 1];
    p.blue[i] = bytes[3 * i + 2];
  }
  return p;
}

void LoadPaletteFile(ProgramState& s, Platform& io, const std::string& name) {
  std::vector<std::uint8_t> bytes;
  // A file that cannot be opened or read whole leaves everything as it was.
  if (files::ReadBytes(name, bytes, kPaletteFileSize) != files::Status::kOk || bytes.size() < kPaletteFileSize) return;
  s.palette = PaletteFromBytes(bytes);
  // A name opened from the palette list keeps its full disk name beside the listed one.
  if (!s.paletteDiskName.empty() && name == s.paletteDiskName)
    s.paletteName = name;
  else
    SetPaletteName(s, name);
  for (s.counter = 0;; ++s.counter) {
    const auto i = static_cast<std::size_t>(s.counter);
    SetColourRegister(io, static_cast<u8>(i), s.palette.red[i], s.palette.green[i], s.palette.blue[i]);
    if (s.counter == 255) break;
  }
}

}  // namespace velomi
