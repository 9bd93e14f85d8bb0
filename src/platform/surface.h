// The 256-colour graphics surface: an indexed frame buffer with the drawing operations the
// program uses, and the 256 colour registers (DAC) that give each colour number its look.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velomi {

struct DacEntry {
  std::uint8_t red = 0, green = 0, blue = 0;  // 0..63 on a VGA DAC; stored as given
};

enum class TextJustify { kLeft, kRight };

class GraphicsSurface {
 public:
  // Screen size of a mode: 0 320x200, 1 640x400, 2 640x480, 3 800x600, 4 1024x768.
  static bool ModeSize(int mode, int& width, int& height);

  // Starts a mode: cleared to colour 0, drawing colour 255, left/top text alignment, the
  // standard VGA default colours in the registers. Unknown modes start mode 2.
  void Initialise(int mode);
  // A screen of any size, for pictures drawn off screen by the picture tools: cleared, the mode,
  // the drawing settings and the colour registers kept.
  void SetSize(int width, int height);
  void Close();
  bool IsOpen() const { return open_; }
  int Mode() const { return mode_; }

  void ClearDevice();
  int MaxX() const { return width_ - 1; }
  int MaxY() const { return height_ - 1; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Off-screen pixels are not drawn; the colour register used is the low 8 bits of the value.
  void PutPixel(int x, int y, int colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] =
        static_cast<std::uint8_t>(colour & 0xFF);
    ++pixelVersion_;
  }
  // Off-screen pixels read as 0.
  std::uint8_t GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
  }

  void SetColor(int colour) { colour_ = colour & 0xFF; }
  int Color() const { return colour_; }
  void SetFillStyle(int colour) { fillColour_ = colour & 0xFF; }  // solid fill
  void Rectangle(int x1, int y1, int x2, int y2);
  void Bar(int x1, int y1, int x2, int y2);
  void SetTextJustify(TextJustify horizontal) { justify_ = horizontal; }
  TextJustify Justify() const { return justify_; }
  // Code page 437 text in the 8 x 8 font, in the drawing colour; the background is left alone.
  void OutTextXY(int x, int y, std::string_view text);

  void SetColourRegister(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    dac_[index] = {red, green, blue};
    ++dacVersion_;
  }
  const std::array<DacEntry, 256>& Dac() const { return dac_; }
  static const std::array<DacEntry, 256>& DefaultDac();

  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
  // Change counters, for front ends that present the surface.
  std::uint64_t PixelVersion() const { return pixelVersion_; }
  std::uint64_t DacVersion() const { return dacVersion_; }

 private:
  bool open_ = false;
  int mode_ = -1;
  int width_ = 0;
  int height_ = 0;
  int colour_ = 255;
  int fillColour_ = 0;
  TextJustify justify_ = TextJustify::kLeft;
  std::vector<std::uint8_t> pixels_;
  std::array<DacEntry, 256> dac_{};
  std::uint64_t pixelVersion_ = 0;
  std::uint64_t dacVersion_ = 0;
};

extern const std::uint8_t kFont8x8[256 * 8];
extern const std::uint8_t kFont8x16[256 * 16];

}  // namespace velomi
