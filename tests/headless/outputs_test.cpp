// The run's output files: screenshots and the text dump.
#include <gtest/gtest.h>

#include "platform/screenshot.h"
#include "platform/text_dump.h"
#include "png_read.h"
#include "support/harness.h"

namespace velomi {
namespace {

// Checks what leaves the emulated screen as files or text, by drawing through a Harness and
// comparing the result with exact expected values. The screenshot tests write a PNG and read it
// back with ReadPng, which keeps samples as stored, so a graphics picture can be checked by colour
// index and palette separately. The text mode picture is checked as RGB pixels, both from the file
// and straight from RenderTextScreen. The dump tests compare the string from TextDump, line by
// line or by its first bytes.
TEST(Screenshot, GraphicsModeIsIndexedWithTheScaledColourRegisters) {
  test::TempFolder folder;
  test::Harness h;
  h.io->InitGraph(0);
  h.io->gfx.PutPixel(0, 0, 7);
  h.io->gfx.PutPixel(319, 199, 255);
  h.io->gfx.PutPixel(5, 3, 300);  // low 8 bits: 44
  h.io->gfx.SetColourRegister(7, 63, 0, 1);
  h.io->gfx.SetColourRegister(255, 32, 31, 0x7F);  // 0x7F: the DAC sees 63
  ASSERT_TRUE(WriteScreenshot(*h.io, "g.png"));

  const test::PngFile png = test::ReadPng("g.png");
  // ASSERT and not EXPECT, because a failed read leaves samples empty and the checks below index
  // into it.
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 320u);
  EXPECT_EQ(png.height, 200u);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.bitDepth, 8);
  ASSERT_EQ(png.palette.size(), 256u);
  EXPECT_EQ(png.samples[0], 7);
  // One byte per pixel, row after row: (5, 3) is at 3 * 320 + 5 = 965.
  EXPECT_EQ(png.samples[3 * 320 + 5], 44);
  EXPECT_EQ(png.samples[199 * 320 + 319], 255);
  EXPECT_EQ(png.samples[1], 0);
  EXPECT_EQ(png.palette[7].red, 255);
  EXPECT_EQ(png.palette[7].green, 0);
  EXPECT_EQ(png.palette[7].blue, 4);       // 1 * 255 / 63 = 4.05
  // Rounded to the nearest: cutting off the fraction would give 129.
  EXPECT_EQ(png.palette[255].red, 130);    // 32 * 255 / 63 = 129.52
  EXPECT_EQ(png.palette[255].green, 125);  // 31 * 255 / 63 = 125.48
  EXPECT_EQ(png.palette[255].blue, 255);
}

TEST(Screenshot, TextModeIsTheRenderedScreen) {
  test::TempFolder folder;
  test::Harness h;
  h.io->TextMode();
  h.io->text.TextBackground(1);
  h.io->text.TextColor(14);
  h.io->text.GotoXY(1, 1);
  h.io->text.WriteChar(219);  // full block: every pixel of the cell in the foreground
  ASSERT_TRUE(WriteScreenshot(*h.io, "t.png"));

  const test::PngFile png = test::ReadPng("t.png");
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 400u);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
  auto pixel = [&](int x, int y) {
    // Three bytes per pixel, so pixel (8, 0) starts at byte 24.
    const std::size_t at = (static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 3;
    return std::array<int, 3>{png.samples[at], png.samples[at + 1], png.samples[at + 2]};
  };
  EXPECT_EQ(pixel(0, 0), (std::array<int, 3>{255, 255, 85}));  // yellow block
  // Text positions count from 1 and pixels from 0: cell (1, 1) covers columns 0 to 7 and rows 0 to
  // 15, so this is its last corner and (8, 0) belongs to the next cell.
  EXPECT_EQ(pixel(7, 15), (std::array<int, 3>{255, 255, 85}));
  EXPECT_EQ(pixel(8, 0), (std::array<int, 3>{0, 0, 0}));  // untouched cell: black
  EXPECT_EQ(pixel(639, 399), (std::array<int, 3>{0, 0, 0}));

  // A letter shows both colours within its cell.
  h.io->text.GotoXY(1, 1);
  h.io->text.Write("A");
  const std::vector<std::uint8_t> rgb = RenderTextScreen(h.io->text);
  int fg = 0, bg = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 3;
      if (rgb[at] == 255 && rgb[at + 2] == 85) ++fg;
      if (rgb[at] == 0 && rgb[at + 1] == 0 && rgb[at + 2] == 170) ++bg;
    }
  // Loose bounds leave the shape of the letter open; the sum below is strict, as each of the 8 *
  // 16 = 128 pixels must have one of the two colours.
  EXPECT_GT(fg, 10);
  EXPECT_GT(bg, 60);
  EXPECT_EQ(fg + bg, 128);
}

TEST(Screenshot, UnwritablePathFails) {
  test::TempFolder folder;
  test::Harness h;
  EXPECT_FALSE(WriteScreenshot(*h.io, "no-such-folder/x.png"));
}

TEST(TextDump, CharactersBlankLineAttributesAndCursor) {
  test::Harness h;
  TextConsole& t = h.io->text;
  t.TextMode();
  t.TextBackground(4);
  t.TextColor(15);
  t.GotoXY(3, 2);
  t.Write("H\x84r \x99");  // "Här Ö" in code page 437
  const std::string dump = TextDump(t);

  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = dump.find('\n', from)) != std::string::npos; from = at + 1)
    lines.push_back(dump.substr(from, at - from));
  EXPECT_EQ(from, dump.size());  // ends with a line break
  // 25 rows of characters, a blank line, 25 rows of attributes and the cursor line.
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0], std::string(80, ' '));
  // Two blanks, five characters and 73 blanks fill the 80 columns, though the two accented letters
  // take two bytes each.
  EXPECT_EQ(lines[1], "  H\xC3\xA4r \xC3\x96" + std::string(73, ' '));
  EXPECT_EQ(lines[25], "");
  EXPECT_EQ(lines[26], [] {
    std::string s;
    for (int i = 0; i < 80; ++i) s += "07";
    return s;
  }());
  // Two hex digits per cell, background first: 4 and 15 give 4f. The text starts in the third
  // cell, so two untouched 07 cells come before it.
  EXPECT_EQ(lines[27].substr(0, 6), "07074f");
  // Offset 12 is the seventh cell, the last one written, followed by an untouched one.
  EXPECT_EQ(lines[27].substr(12, 4), "4f07");
  EXPECT_EQ(lines[27].size(), 160u);
  // Five characters from column 3 leave the cursor at column 8.
  EXPECT_EQ(lines[51], "cursor 8 2");
}

TEST(TextDump, ControlBytesShowTheirGlyphs) {
  test::Harness h;
  TextConsole& t = h.io->text;
  t.TextMode();
  t.GotoXY(1, 1);
  t.WriteChar(1);
  t.WriteChar(0);
  const std::string dump = TextDump(t);
  EXPECT_EQ(dump.substr(0, 4), "\xE2\x98\xBA ");  // U+263A, then a blank for the byte 0
}

}  // namespace
}  // namespace velomi
