#include "platform/screenshot.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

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

bool WriteIndexed(const GraphicsSurface& gfx, const std::string& path, const std::vector<PngText>& texts) {
  std::vector<std::uint8_t> colourMap(256 * 3);
  for (std::size_t i = 0; i < 256; ++i) {
    const DacEntry& e = gfx.Dac()[i];
    colourMap[3 * i] = DacTo8Bit(e.red);
    colourMap[3 * i + 1] = DacTo8Bit(e.green);
    colourMap[3 * i + 2] = DacTo8Bit(e.blue);
  }
  return WritePngImage(path, static_cast<std::uint32_t>(gfx.Width()), static_cast<std::uint32_t>(gfx.Height()),
                       PngWriter::Format::kIndexed, gfx.Pixels().data(), colourMap.data(), texts);
}

}  // namespace

std::uint8_t DacTo8Bit(std::uint8_t v) { return static_cast<std::uint8_t>(((v & 0x3F) * 255 + 31) / 63); }

std::vector<std::uint8_t> RenderTextScreen(const TextConsole& text) {
  constexpr int kW = TextConsole::kColumns * 8;
  constexpr int kH = TextConsole::kRows * 16;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kW) * kH * 3);
  for (int row = 0; row < TextConsole::kRows; ++row) {
    for (int column = 0; column < TextConsole::kColumns; ++column) {
      const TextConsole::Cell& cell = text.At(column + 1, row + 1);
      const Rgb fg = kTextColours[cell.attr & 0x0F];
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

bool WriteScreenshot(const Platform& io, const std::string& path, const std::vector<PngText>& texts) {
  if (io.InGraphics()) return WriteIndexed(io.gfx, path, texts);
  const std::vector<std::uint8_t> rgb = RenderTextScreen(io.text);
  return WritePngImage(path, TextConsole::kColumns * 8, TextConsole::kRows * 16, PngWriter::Format::kRgb, rgb.data(),
                       nullptr, texts);
}

}  // namespace velomi
