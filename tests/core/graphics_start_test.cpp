/*
 * Calls StartGraphics on a state with default settings and checks what it derives from the picture
 * size: the mode, the offsets and the step. Its third argument is the earlier picture width,
 * against which the step is rescaled. Further tests cover the fractal type taken from the selected
 * chooser cell and the palette file that is loaded once the mode is up. Each test creates its
 * temporary folder before the harness and sets the defaults before its own changes, which they
 * would otherwise overwrite.
 */
#include "core/graphics_start.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace velomi {
namespace {

// heightMode is the mode that the height alone asks for; mode is the one started, which a wide
// picture can raise.
struct ModeCase {
  int width, height;
  int heightMode, mode;
  int offsetX, offsetY;
};

TEST(GraphicsStart, ModeAndOffsetsFollowThePictureSize) {
  // Each offset is half the picture size, cut toward zero, less half the mode's size, plus 1.
  // Width 321 in the 640-wide mode 2 gives 160 - 320 + 1 = -159, and width -7 in the 320-wide mode
  // 0 gives -3 - 160 + 1 = -162.
  const ModeCase cases[] = {
      {640, 480, 2, 2, 1, 1},
      {320, 200, 0, 0, 1, 1},
      {800, 480, 2, 3, 1, -59},
      {321, 100, 0, 2, -159, -189},
      {100, 700, 4, 4, -461, -33},
      {1024, 768, 4, 4, 1, 1},
      {320, 480, 2, 2, -159, 1},
      {641, 601, 4, 4, -191, -83},
      {1, 1, 0, 0, -159, -99},
      // Beyond the table: the nearest mode, never a failure.
      {1025, 1, 0, 4, 1, -383},
      {30000, 900, 4, 4, 14489, 67},
      {0, 0, 0, 0, -159, -99},
      {-7, -300, 0, 0, -162, -249},
      {100, 801, 4, 4, -461, 17},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    test::TempFolder folder;
    test::Harness h;
    test::SetStartDefaults(h.s);
    h.s.width = static_cast<i16>(c.width);
    h.s.height = static_cast<i16>(c.height);
    h.s.pass = 3;
    // Passing the present width as the earlier one leaves step alone.
    StartGraphics(h.s, *h.io, h.s.width);
    EXPECT_TRUE(h.io->InGraphics());
    EXPECT_EQ(h.io->gfx.Mode(), c.mode);
    // The mode started is left in gridLastRow and the height's own mode in cursorColumn.
    EXPECT_EQ(h.s.gridLastRow, c.mode);
    EXPECT_EQ(h.s.cursorColumn, c.heightMode);
    EXPECT_EQ(h.s.offsetX, c.offsetX);
    EXPECT_EQ(h.s.offsetY, c.offsetY);
    EXPECT_EQ(h.s.pass, 0);
    EXPECT_EQ(h.s.step, 0.0078125);
  }
}

TEST(GraphicsStart, WidthChangeKeepsThePlaneWidth) {
  test::TempFolder folder;
  test::Harness h;
  test::SetStartDefaults(h.s);

  // Step times width stays the same: 640 * 0.0078125 = 5, and 5 / 320 = 0.015625.
  h.s.width = 320;  // 640 -> 320 doubles step
  StartGraphics(h.s, *h.io, 640);
  EXPECT_EQ(h.s.step, 0.015625);

  h.s.width = 640;  // and back
  StartGraphics(h.s, *h.io, 320);
  EXPECT_EQ(h.s.step, 0.0078125);

  h.s.height = 200;  // a height change alone leaves step alone
  StartGraphics(h.s, *h.io, 640);
  EXPECT_EQ(h.s.step, 0.0078125);

  // Formed with a 64-bit significand: 640 * 0.003 / 300 rounds to the double nearest 0.0064, where
  // double arithmetic gives the one below it.
  h.s.step = 0.003;
  h.s.width = 300;
  StartGraphics(h.s, *h.io, 640);
  EXPECT_EQ(h.s.step, 0.0064);
  EXPECT_NE(h.s.step, 640 * 0.003 / 300);
}

TEST(GraphicsStart, ZeroWidthKeepsStep) {
  test::TempFolder folder;
  test::Harness h;
  test::SetStartDefaults(h.s);
  // Rescaling would divide by this zero, so step has to stay as it was.
  h.s.width = 0;
  StartGraphics(h.s, *h.io, 640);
  EXPECT_EQ(h.s.step, 0.0078125);
  EXPECT_EQ(h.io->gfx.Mode(), 2);  // from the height
}

TEST(GraphicsStart, BuiltInTypeFollowsTheSelectedCell) {
  struct Case {
    int type, column, row, expected;
  };
  // A built-in type becomes 4 * row + column + 1, so column 1 of row 2 gives 10. Types 103 and 105
  // are kept whatever the cell.
  const Case cases[] = {
      {2, 1, 0, 2}, {2, 0, 0, 1}, {1, 1, 1, 6}, {1, 1, 2, 10}, {105, 0, 0, 105}, {103, 3, 2, 103},
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    test::Harness h;
    test::SetStartDefaults(h.s);
    h.s.fractalType = static_cast<i16>(c.type);
    h.s.chooserColumn = static_cast<i16>(c.column);
    h.s.chooserRow = static_cast<i16>(c.row);
    StartGraphics(h.s, *h.io, h.s.width);
    EXPECT_EQ(h.s.fractalType, c.expected) << c.type << " at (" << c.column << ", " << c.row << ")";
  }
}

TEST(GraphicsStart, LoadsThePaletteAfterTheModeStarts) {
  test::TempFolder folder;
  std::string bytes(768, '\x01');
  bytes[0] = 63;
  folder.Write("VELOMI.PAL", bytes);
  test::Harness h;
  test::SetStartDefaults(h.s);
  StartGraphics(h.s, *h.io, h.s.width);
  // The file's values are in the registers, so the colours the mode starts with did not replace
  // them.
  EXPECT_EQ(h.io->gfx.Dac()[0].red, 63);
  EXPECT_EQ(h.io->gfx.Dac()[255].blue, 1);
  EXPECT_EQ(h.s.palette.red[0], 63);
}

TEST(GraphicsStart, WithoutPaletteFileTheModeColoursStay) {
  test::TempFolder folder;
  test::Harness h;
  test::SetStartDefaults(h.s);
  StartGraphics(h.s, *h.io, h.s.width);
  const auto& dac = h.io->gfx.Dac();
  const auto& def = GraphicsSurface::DefaultDac();
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(dac[i].red, def[i].red);
    EXPECT_EQ(dac[i].green, def[i].green);
    EXPECT_EQ(dac[i].blue, def[i].blue);
  }
  EXPECT_EQ(h.s.paletteName.str(), "VELOMI.PAL");
}

TEST(GraphicsStart, ListedPaletteOpensByItsFullDiskName) {
  test::TempFolder folder;
  const std::string name = "a-palette-with-a-long-name.pal";
  std::string bytes(768, '\x02');
  folder.Write(name, bytes);
  test::Harness h;
  test::SetStartDefaults(h.s);
  SetPaletteNameFromDisk(h.s, name);
  StartGraphics(h.s, *h.io, h.s.width);
  // No file exists under the name cut to 20 characters, so this 2 can only come from opening the
  // full name.
  EXPECT_EQ(h.io->gfx.Dac()[7].green, 2);
  EXPECT_EQ(h.s.paletteName.str(), name.substr(0, 20));
}

}  // namespace
}  // namespace velomi
