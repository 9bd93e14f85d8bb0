// .map and .gpl palettes: what each input gives, byte for byte or as the error, and round trips.
#include "cli/palette_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velomi::cli {
namespace {

// The first colours a palette should hold; the rest must be black.
using Colours = std::vector<std::array<int, 3>>;

// One input with its expected result. The error field selects which other fields count: colours
// when it is empty, line when it is not.
struct Case {
  PaletteFormat format;
  std::string input;
  Colours colours;    // when it parses
  // Counted from 1, with blank and comment lines included. It is 0 when the complaint is about the
  // file as a whole, as in "holds no colours".
  int line;           // when it fails
  std::string error;  // empty: it parses
};

std::string Describe(const Case& c) { return (c.format == PaletteFormat::kMap ? ".map: " : ".gpl: ") + c.input; }

// The given line must bring its own line break. Lines(256, "4 4 4\n") fills a palette exactly, and
// one colour more has to be refused.
std::string Lines(int count, const std::string& line) {
  std::string s;
  for (int i = 0; i < count; ++i) s += line;
  return s;
}

TEST(PaletteFormats, EachInputGivesItsBytesOrItsError) {
  const auto M = PaletteFormat::kMap;
  const auto G = PaletteFormat::kGpl;
  // The parser puts the offending word in quotes before this text, as written in the input, even
  // when the number is too long for an integer.
  const std::string kOutOfRange = " is out of range: a colour value runs from 0 to 255";
  const Case cases[] = {
      // 8 bits to 6: 0, 3, 4, 252, 255 and the halfway neighbours 2 and 253.
      {M, "0 3 4\n252 255 2\n253 0 0\n", {{0, 1, 1}, {62, 63, 0}, {63, 0, 0}}, 0, ""},
      // Colour 0 as the file gives it; comments after the numbers; blanks and tabs.
      {M, "255 0 0 red, not black\n\t 1\t2  3\t# comment\n", {{63, 0, 0}, {0, 0, 1}}, 0, ""},
      // Blank lines, comment lines, CR LF and CR line ends.
      {M, "\r\n# a comment\r\n; another\r\n  \r\n128 64 32\r40 80 120", {{32, 16, 8}, {10, 20, 30}}, 0, ""},
      {M, "1 2\n", {}, 1, "expected three numbers (red green blue), found 2"},
      {M, "0 0 0\n\n10\n", {}, 3, "expected three numbers (red green blue), found 1"},
      {M, "0 0 256\n", {}, 1, "\"256\"" + kOutOfRange},
      {M, "0 -1 0\n", {}, 1, "\"-1\"" + kOutOfRange},
      {M, "0 0 99999999999999999999\n", {}, 1, "\"99999999999999999999\"" + kOutOfRange},
      {M, "1,2,3\n", {}, 1, "\"1,2,3\" is not a whole number"},
      {M, "1 2 3x\n", {}, 1, "\"3x\" is not a whole number"},
      {M, "1 2 -\n", {}, 1, "\"-\" is not a whole number"},
      {M, "1 2 \x01\n", {}, 1, "\"?\" is not a whole number"},
      {M, "", {}, 0, "holds no colours"},
      {M, "# only a comment\n\n", {}, 0, "holds no colours"},
      {M, Lines(256, "4 4 4\n"), Colours(256, {1, 1, 1}), 0, ""},
      {M, Lines(256, "4 4 4\n") + "\n# fine\n", Colours(256, {1, 1, 1}), 0, ""},
      {M, Lines(256, "4 4 4\n") + "\n5 5 5\n", {}, 258, "more than 256 colours"},
      // GIMP: header, Name and Columns lines, comments, names after the numbers.
      {G,
       "GIMP Palette\nName: Test\nColumns: 4\n#\n# comment\n255 0 0 Red\n  0 128 255\tSky blue\n3 4 252\n",
       {{63, 0, 0}, {0, 32, 63}, {1, 1, 62}},
       0,
       ""},
      {G, "\xEF\xBB\xBFGIMP Palette\r\n0 0 0\r\n", {{0, 0, 0}}, 0, ""},
      {G, "GIMP Palette\n\n10 20 30\n", {{2, 5, 7}}, 0, ""},
      {G, "0 0 0\n", {}, 1, "not a GIMP palette: the first line must be \"GIMP Palette\""},
      {G, "", {}, 1, "not a GIMP palette: the first line must be \"GIMP Palette\""},
      {G, "GIMP Palette\nColumns: many\n0 0 0\n", {}, 2, "\"Columns:\" needs a whole number from 0 to 256"},
      {G, "GIMP Palette\nColumns: 257\n0 0 0\n", {}, 2, "\"Columns:\" needs a whole number from 0 to 256"},
      {G, "GIMP Palette\n0 0 0\nName: late\n", {}, 3, "\"Name:\" is not a whole number"},
      {G, "GIMP Palette\n0 300 0 Too bright\n", {}, 2, "\"300\"" + kOutOfRange},
      {G, "GIMP Palette\n0 0\n", {}, 2, "expected three numbers (red green blue), found 2"},
      {G, "GIMP Palette\nName: empty\n", {}, 0, "holds no colours"},
      {G, "GIMP Palette\n" + Lines(257, "0 0 0 x\n"), {}, 258, "more than 256 colours"},
  };
  for (const Case& c : cases) {
    const PaletteParse p = ParsePaletteText(c.format, c.input);
    // A refused input must give no palette at all, not even the colours read before the bad line.
    if (!c.error.empty()) {
      EXPECT_FALSE(p.palette.has_value()) << Describe(c);
      EXPECT_EQ(p.line, c.line) << Describe(c);
      EXPECT_EQ(p.error, c.error) << Describe(c);
      continue;
    }
    // This has to be an ASSERT, because the palette is dereferenced below. It ends the whole test,
    // so later rows are not tried after such a failure.
    ASSERT_TRUE(p.palette.has_value()) << Describe(c) << ": line " << p.line << ": " << p.error;
    // The braces set all bytes to zero, which makes each colour that a row does not list black.
    // Colour i has its red, green and blue at 3 * i, 3 * i + 1 and 3 * i + 2.
    PaletteBytes expected{};
    for (std::size_t i = 0; i < c.colours.size(); ++i)
      for (std::size_t k = 0; k < 3; ++k) expected[3 * i + k] = static_cast<std::uint8_t>(c.colours[i][k]);
    EXPECT_EQ(*p.palette, expected) << Describe(c);
  }
}

TEST(PaletteFormats, EightBitsGoToTheNearestRegisterValueAndBack) {
  for (int v = 0; v <= 255; ++v) {
    const int r = EightBitToRegister(v);
    // |r - v * 63 / 255| < 1/2, in whole numbers.
    EXPECT_LT(std::abs(510 * r - 126 * v), 255) << v;
  }
  for (int r = 0; r <= 63; ++r) {
    // The way back cuts off the fraction: 1 gives 4 and 62 gives 250.
    EXPECT_EQ(RegisterToEightBit(static_cast<std::uint8_t>(r)), r * 255 / 63);
    // The cut loses less than one step of 255, about a quarter of a register step, so rounding to
    // the nearest restores r. The lossless round trip of whole palettes below rests on this.
    EXPECT_EQ(EightBitToRegister(RegisterToEightBit(static_cast<std::uint8_t>(r))), r) << r;
  }
}

// A file of the wrong length fails the test but is still copied within both bounds; bytes that a
// short file lacks stay zero.
PaletteBytes ReadPal(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  PaletteBytes palette{};
  EXPECT_EQ(bytes.size(), palette.size()) << p;
  for (std::size_t i = 0; i < palette.size() && i < bytes.size(); ++i) palette[i] = static_cast<std::uint8_t>(bytes[i]);
  return palette;
}

TEST(PaletteFormats, ExportThenImportGivesThePaletteBack) {
  std::vector<PaletteBytes> palettes;
  // The extension is matched in capitals only. The folder's order is unspecified, which does no
  // harm because each palette is checked alone.
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(VELOMI_SOURCE_DIR) / "data"))
    if (e.path().extension() == ".PAL") palettes.push_back(ReadPal(e.path()));
  // Guards against a wrong folder or extension, with which the loop below would pass on almost no
  // data.
  ASSERT_GE(palettes.size(), 6u);
  PaletteBytes everyValue;
  // As 7 and 64 share no factor, any 64 bytes in a row hold each value from 0 to 63 once, and the
  // 768 bytes hold each twelve times. Nothing exceeds 63, which the export would refuse.
  for (std::size_t i = 0; i < everyValue.size(); ++i) everyValue[i] = static_cast<std::uint8_t>((i * 7) % 64);
  palettes.push_back(everyValue);
  for (const PaletteBytes& palette : palettes) {
    for (PaletteFormat format : {PaletteFormat::kMap, PaletteFormat::kGpl}) {
      const PaletteText text = FormatPaletteText(format, palette, "Name");
      ASSERT_EQ(text.error, "");
      const PaletteParse back = ParsePaletteText(format, text.text);
      ASSERT_TRUE(back.palette.has_value()) << back.error;
      EXPECT_EQ(*back.palette, palette);
    }
  }
}

TEST(PaletteFormats, ExportWritesTheUsualLayoutAndRefusesValuesAbove63) {
  PaletteBytes palette{};
  // Bytes 3 to 5 are colour 1, and its values 1, 2 and 63 are written as 4, 8 and 255.
  palette[3] = 1;
  palette[4] = 2;
  palette[5] = 63;
  const std::string map = FormatPaletteText(PaletteFormat::kMap, palette, "x").text;
  // rfind with position 0 can match only at the start, so this tests how the text begins.
  EXPECT_EQ(map.rfind("0 0 0\n4 8 255\n0 0 0\n", 0), 0u) << map.substr(0, 40);
  // One line for each colour and no header, black ones included.
  EXPECT_EQ(std::count(map.begin(), map.end(), '\n'), 256);
  // The line break in the name must come out as "?", or the rest of the name would stand on a
  // header line of its own.
  const std::string gpl = FormatPaletteText(PaletteFormat::kGpl, palette, "Fire\nx").text;
  EXPECT_EQ(gpl.rfind("GIMP Palette\nName: Fire?x\nColumns: 16\n#\n  0   0   0\tIndex 0\n  4   8 255\tIndex 1\n", 0),
            0u)
      << gpl.substr(0, 90);
  // Byte 767 is 3 * 255 + 2, the blue of the last colour, and 64 is the smallest value that does
  // not fit.
  palette[767] = 64;
  EXPECT_EQ(FormatPaletteText(PaletteFormat::kMap, palette, "x").error,
            "colour 255 has blue 64, above 63 (a palette holds 6-bit values)");
}

TEST(PaletteFormats, TheFormatIsTheNamesEnding) {
  EXPECT_EQ(FormatOfName("a.map"), PaletteFormat::kMap);
  // Capitals do not matter, and the dot in the folder's name is not taken for the ending.
  EXPECT_EQ(FormatOfName("dir.x/B.MAP"), PaletteFormat::kMap);
  EXPECT_EQ(FormatOfName("c.Gpl"), PaletteFormat::kGpl);
  EXPECT_EQ(FormatOfName("c.pal"), std::nullopt);
  // Without a dot the word is a plain name, not an ending.
  EXPECT_EQ(FormatOfName("map"), std::nullopt);
}

}  // namespace
}  // namespace velomi::cli
