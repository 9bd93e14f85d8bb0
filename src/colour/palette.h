// The palette store, palette files and the colour registers.
#pragma once

#include <string>
#include <vector>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

void SetColourRegister(Platform& io, u8 index, u8 red, u8 green, u8 blue);
// Loads a 768-byte palette file into the store and the registers; a file that cannot be read whole changes nothing.
void LoadPaletteFile(ProgramState& s, Platform& io, const std::string& name);
// The size of a palette file: 256 red, green, blue triples; bytes after it are never read.
inline constexpr std::size_t kPaletteFileSize = 768;
// The store a palette file's bytes give (at least kPaletteFileSize of them), every byte as it is.
PaletteStore PaletteFromBytes(const std::vector<std::uint8_t>& bytes);

}  // namespace velomi
