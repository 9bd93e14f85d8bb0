// The palette formats of other programs, to and from velomi's own .pal layout (768 bytes: 256
// red-green-blue triples of 6-bit colour register values, colour 0 first).
//
// .map: text, one colour per line, three whole numbers 0..255 (red green blue) separated by blanks
//   or tabs; anything after the third number is a comment. Blank lines and lines beginning with '#'
//   or ';' are skipped.
// .gpl (GIMP): the first line "GIMP Palette"; then optional "Name: ..." and "Columns: N" (0..256)
//   lines; then one colour per line, three whole numbers 0..255 and an optional name. Blank lines and
//   lines beginning with '#' are skipped.
// Both: lines end in LF, CR LF or CR; at most 256 colours (more is an error); fewer leave the rest
// black; a file with no colour at all is an error.
//
// 8 bits to 6: the nearest whole number to v * 63 / 255, as (126 v + 255) / 510 rounded down
// (126 v is even and 255 odd, so an exact half never occurs). 6 bits to 8: v * 255 / 63 rounded
// down. 6 -> 8 -> 6 gives back every value 0..63.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/language.h"

namespace velomi::cli {

using PaletteBytes = std::array<std::uint8_t, 768>;

enum class PaletteFormat { kMap, kGpl };

// The format named by a file name's ending (".map", ".gpl", any letter case), or none.
std::optional<PaletteFormat> FormatOfName(std::string_view fileName);

std::uint8_t EightBitToRegister(int value);
int RegisterToEightBit(std::uint8_t value);

// A parsed palette, or the problem (in the language asked for): `line` is the 1-based line it is on (0: the file as a
// whole).
struct PaletteParse {
  std::optional<PaletteBytes> palette;
  int line = 0;
  std::string error;
};

// Reads a .map or .gpl file's bytes (any bytes: this is the parser's whole input).
PaletteParse ParsePaletteText(PaletteFormat format, std::string_view bytes, Language language = Language::kEnglish);

// A palette as .map or .gpl text (`name` goes on the .gpl "Name:" line), or the problem: a value
// above 63 has no 8-bit value.
struct PaletteText {
  std::string text;
  std::string error;
};
PaletteText FormatPaletteText(PaletteFormat format, const PaletteBytes& palette, std::string_view name,
                              Language language = Language::kEnglish);

}  // namespace velomi::cli
