// The graphics surface: pixel clipping, the state after initialise, boxes, text and the default
// colour registers.
#include "platform/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace velomi {
namespace {

// Both arrays have 256 entries by type, so the three-iterator std::equal cannot run past the end
// of b.
bool SameDac(const std::array<DacEntry, 256>& a, const std::array<DacEntry, 256>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), [](const DacEntry& x, const DacEntry& y) {
    return x.red == y.red && x.green == y.green && x.blue == y.blue;
  });
}

// Counts over the whole frame, so comparing the result with an expected area also catches stray
// pixels elsewhere. begin() and end() come from two separate calls, so Pixels() has to hand out
// the same buffer each time.
int CountColour(const GraphicsSurface& g, std::uint8_t colour) {
  return static_cast<int>(std::count(g.Pixels().begin(), g.Pixels().end(), colour));
}

TEST(Surface, ModesHaveTheirSizes) {
  struct Case {
    int mode, maxX, maxY;
  } cases[] = {{0, 319, 199}, {2, 639, 479}, {3, 799, 599}, {4, 1023, 767}};
  for (const auto& c : cases) {
    GraphicsSurface g;
    g.Initialise(c.mode);
    EXPECT_EQ(g.MaxX(), c.maxX) << c.mode;
    EXPECT_EQ(g.MaxY(), c.maxY) << c.mode;
    // One element per pixel: mode 0 gives 320 * 200 = 64000.
    EXPECT_EQ(g.Pixels().size(), static_cast<std::size_t>((c.maxX + 1) * (c.maxY + 1)));
  }
}

TEST(Surface, InitialiseResetsEverything) {
  GraphicsSurface g;
  g.Initialise(2);
  // Pixel, colour, fill, justification and register 0 are all moved off their defaults first, so
  // the second Initialise has something to undo.
  g.PutPixel(10, 10, 99);
  g.SetColor(15);
  g.SetFillStyle(4);
  g.SetTextJustify(TextJustify::kRight);
  g.SetColourRegister(0, 63, 0, 0);
  g.Initialise(0);
  EXPECT_TRUE(g.IsOpen());
  EXPECT_EQ(CountColour(g, 0), 320 * 200);
  EXPECT_EQ(g.Color(), 255);
  EXPECT_EQ(g.Justify(), TextJustify::kLeft);
  EXPECT_TRUE(SameDac(g.Dac(), GraphicsSurface::DefaultDac()));
  // The fill is colour 0 again.
  g.PutPixel(1, 1, 7);
  // The 7 under the bar matters: on a screen already filled with 0, the check would pass even if
  // Bar drew nothing.
  g.Bar(0, 0, 2, 2);
  EXPECT_EQ(g.GetPixel(1, 1), 0);
}

TEST(Surface, PutPixelClipsAndKeepsTheLow8Bits) {
  GraphicsSurface g;
  g.Initialise(0);
  struct Case {
    int x, y, colour;
    int shown;  // -1: not drawn
  } cases[] = {{0, 0, 7, 7},    {319, 199, 255, 255}, {5, 5, 256 + 9, 9}, {6, 5, -1, 255},
               {7, 5, 300, 44}, {8, 5, 256, 0},       {-1, 0, 1, -1},     {320, 0, 1, -1},
               {0, -1, 1, -1},  {0, 200, 1, -1},      {-32768, 5, 1, -1}, {32767, 32767, 1, -1}};
  int drawn = 0;
  // Colours outside 0..255 are reduced modulo 256: 265 gives 9, -1 gives 255, 300 gives 44 and 256
  // gives 0.
  for (const auto& c : cases) {
    g.PutPixel(c.x, c.y, c.colour);
    if (c.shown >= 0) {
      EXPECT_EQ(g.GetPixel(c.x, c.y), c.shown) << c.x << "," << c.y;
      // The pixel written with 256 ends up as 0 and looks like background, so it is left out. Six
      // cases land on the screen and five of them count.
      if (c.shown != 0) ++drawn;
    }
  }
  EXPECT_EQ(320 * 200 - CountColour(g, 0), drawn);  // nothing wrapped onto another row
  EXPECT_EQ(g.GetPixel(-1, 0), 0);
  // In a row-by-row buffer this position would be index 199 * 320 + 320 = 64000, one past the end,
  // so the read has to be clipped as well.
  EXPECT_EQ(g.GetPixel(320, 199), 0);
  g.ClearDevice();
  EXPECT_EQ(CountColour(g, 0), 320 * 200);
}

TEST(Surface, RectangleIsAnOutlineAndBarAFill) {
  GraphicsSurface g;
  g.Initialise(0);
  g.SetColor(15);
  g.Rectangle(12, 8, 2, 3);  // corners in either order
  // The corners span x 2..12 and y 3..8: two rows of 11 pixels, plus two sides of 4 once the
  // corners are taken off, 30 in all.
  EXPECT_EQ(CountColour(g, 15), 2 * 11 + 2 * 4);
  // The screen holds nothing but 0 and 15 at this point, so the AND is 15 only when both edges are
  // drawn.
  for (int x = 2; x <= 12; ++x) EXPECT_EQ(g.GetPixel(x, 3) & g.GetPixel(x, 8), 15);
  for (int y = 3; y <= 8; ++y) EXPECT_EQ(g.GetPixel(2, y) & g.GetPixel(12, y), 15);
  EXPECT_EQ(g.GetPixel(7, 5), 0);

  g.SetFillStyle(150);
  g.Bar(3, 4, 11, 7);  // the inside exactly, no outline of its own
  EXPECT_EQ(CountColour(g, 150), 9 * 4);
  // The bar reaches right up to the outline; an unchanged count shows that it overwrote none of
  // it.
  EXPECT_EQ(CountColour(g, 15), 2 * 11 + 2 * 4);
  g.Bar(-5, -5, 1, 1);  // clipped to the screen
  // Of the bar from (-5, -5) to (1, 1), the 2 by 2 pixels at the top left corner remain.
  EXPECT_EQ(CountColour(g, 150), 9 * 4 + 4);
  g.Bar(315, 195, 400, 400);
  EXPECT_EQ(g.GetPixel(319, 199), 150);
}

TEST(Surface, OutTextUsesTheFontColourAndJustification) {
  GraphicsSurface g;
  g.Initialise(0);
  g.SetColor(150);
  g.PutPixel(20, 20, 7);
  g.OutTextXY(16, 16, " ");  // blanks leave the background alone
  // The blank's 8 by 8 cell covers 16..23 in both directions, so (20, 20) lies inside it.
  EXPECT_EQ(g.GetPixel(20, 20), 7);
  g.OutTextXY(100, 50, "\xDB\xDB");  // two full blocks
  EXPECT_EQ(CountColour(g, 150), 2 * 64);
  for (int x = 100; x < 116; ++x)
    for (int y = 50; y < 58; ++y) ASSERT_EQ(g.GetPixel(x, y), 150) << x << "," << y;

  // Right justification puts the text's end at x: the same pixels as left-justified text that
  // starts 8 pixels per character earlier.
  for (const std::string text : {"A", "Iter 69", "\x84\x94\x86"}) {
    GraphicsSurface left, right;
    left.Initialise(0);
    right.Initialise(0);
    // Strings hold one byte per character, so size() is the character count: "Iter 69" has 7 and
    // starts at 200 - 56 = 144.
    left.OutTextXY(200 - 8 * static_cast<int>(text.size()), 30, text);
    right.SetTextJustify(TextJustify::kRight);
    right.OutTextXY(200, 30, text);
    EXPECT_EQ(left.Pixels(), right.Pixels()) << text;
    // Two empty screens would also be equal, so this makes sure that something was drawn.
    EXPECT_GT(CountColour(right, 255), 0) << text;
  }
  // Text running off the screen is clipped.
  g.Initialise(0);
  g.SetTextJustify(TextJustify::kRight);
  // The block starts at x = 4 - 8 = -4, leaving columns 0..3, and rows 196..199 are the last four
  // of the screen. Colour 255 is the one Initialise sets.
  g.OutTextXY(4, 196, "\xDB");
  EXPECT_EQ(CountColour(g, 255), 4 * 4);
}

TEST(Surface, DefaultColoursAreTheStandardVgaTable) {
  struct Case {
    int index, r, g, b;
  } cases[] = {{0, 0, 0, 0},      {1, 0, 0, 42},    {6, 42, 21, 0},   {7, 42, 42, 42},   {8, 21, 21, 21},
               {15, 63, 63, 63},  {16, 0, 0, 0},    {23, 24, 24, 24}, {31, 63, 63, 63},  {32, 0, 0, 63},
               {33, 16, 0, 63},   {34, 31, 0, 63},  {35, 47, 0, 63},  {40, 63, 0, 0},    {44, 63, 63, 0},
               {55, 0, 16, 63},   {57, 39, 31, 63}, {81, 49, 45, 63}, {104, 0, 0, 28},   {129, 17, 14, 28},
               {153, 22, 20, 28}, {179, 12, 0, 16}, {201, 10, 8, 16}, {225, 12, 11, 16}, {227, 15, 11, 16},
               {247, 11, 12, 16}, {248, 0, 0, 0},   {255, 0, 0, 0}};
  const auto& dac = GraphicsSurface::DefaultDac();
  // Samples taken across the table, with each channel in the range 0..63.
  for (const auto& c : cases) {
    EXPECT_EQ(dac[c.index].red, c.r) << c.index;
    EXPECT_EQ(dac[c.index].green, c.g) << c.index;
    EXPECT_EQ(dac[c.index].blue, c.b) << c.index;
  }
}

TEST(Surface, ColourRegistersHoldWhatIsWritten) {
  GraphicsSurface g;
  g.Initialise(2);
  g.SetColourRegister(0, 63, 0, 0);
  // Masking to six bits would turn 200 into 8 and 64 into 0, so these two values tell the
  // difference.
  g.SetColourRegister(255, 200, 64, 1);  // stored as given, not masked
  EXPECT_EQ(g.Dac()[0].red, 63);
  EXPECT_EQ(g.Dac()[0].green, 0);
  EXPECT_EQ(g.Dac()[255].red, 200);
  EXPECT_EQ(g.Dac()[255].green, 64);
  EXPECT_EQ(g.Dac()[255].blue, 1);
  EXPECT_EQ(g.Dac()[1].blue, 42);  // others untouched
}

}  // namespace
}  // namespace velomi
