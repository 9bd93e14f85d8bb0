/*
 * Draws the text console into a packed RGB buffer and turns colour values into 8-bit ones for
 * pictures. RenderTextScreen walks the console cell by cell and paints each glyph in two colours
 * from the table that TextColour also reads. Nothing is kept between calls.
 */
#include "platform/screen_image.h"

#include <array>
#include <cstdint>
#include <vector>

#include "platform/surface.h"

namespace velomi {

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

// The 16 colours of the text mode.
constexpr std::array<Rgb, 16> kTextColours = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

}  // namespace

std::array<std::uint8_t, 3> TextColour(int index) {
  const Rgb c = kTextColours[static_cast<std::size_t>(index & 0x0F)];
  return {c.r, c.g, c.b};
}

// Adding 31, half of 63 rounded down, makes the integer division round to nearest: 32 gives 8191 /
// 63 = 130, and 63 gives 255.
std::uint8_t DacTo8Bit(std::uint8_t v) { return static_cast<std::uint8_t>(((v & 0x3F) * 255 + 31) / 63); }

std::vector<std::uint8_t> RenderTextScreen(const TextConsole& text) {
  constexpr int kW = TextConsole::kColumns * 8;
  constexpr int kH = TextConsole::kRows * 16;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kW) * kH * 3);
  for (int row = 0; row < TextConsole::kRows; ++row) {
    for (int column = 0; column < TextConsole::kColumns; ++column) {
      const TextConsole::Cell& cell = text.At(column + 1, row + 1);
      const Rgb fg = kTextColours[cell.attr & 0x0F];
      // Only three bits reach the background, so attribute bit 7 has no effect: 0x1E and 0x9E both
      // draw colour 14 on colour 1.
      const Rgb bg = kTextColours[(cell.attr >> 4) & 0x07];
      for (int y = 0; y < 16; ++y) {
        const std::uint8_t bits = kFont8x16[cell.ch * 16 + y];
        for (int x = 0; x < 8; ++x) {
          const Rgb c = (bits & (0x80 >> x)) ? fg : bg;
          const std::size_t at =
              (static_cast<std::size_t>(row * 16 + y) * kW + static_cast<std::size_t>(column * 8 + x)) * 3;
          rgb[at] = c.r;
          rgb[at + 1] = c.g;
          rgb[at + 2] = c.b;
        }
      }
    }
  }
  return rgb;
}

}  // namespace velomi
