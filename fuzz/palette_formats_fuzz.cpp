// Fuzzes the .map and .gpl palette readers: any bytes give a palette or an error with its line, and
// a palette read from text is written back and read again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/palette_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  using velomi::cli::PaletteFormat;
  const PaletteFormat format = (data[0] & 1) ? PaletteFormat::kGpl : PaletteFormat::kMap;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const velomi::cli::PaletteParse parsed = velomi::cli::ParsePaletteText(format, text);
  if (!parsed.palette) {
    if (parsed.error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  for (std::uint8_t v : *parsed.palette)
    if (v > 63) std::abort();
  const velomi::cli::PaletteText written = velomi::cli::FormatPaletteText(format, *parsed.palette, "fuzz");
  if (!written.error.empty()) std::abort();
  const velomi::cli::PaletteParse again = velomi::cli::ParsePaletteText(format, written.text);
  if (!again.palette || *again.palette != *parsed.palette) std::abort();
  return 0;
}
