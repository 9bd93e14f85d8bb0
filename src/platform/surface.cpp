/*
 * Draws into an indexed frame buffer and keeps the table of 256 colours beside it. Rectangle, Bar
 * and OutTextXY all end in PutPixel, which drops points outside the current size and raises
 * pixelVersion_ for each one stored; the methods that refill the whole buffer raise that counter
 * themselves. Initialise or SetSize has to come before drawing, because until then the size is 0 x
 * 0 and every pixel falls outside it.
 */
#include "platform/surface.h"

#include <algorithm>

namespace velomi {

bool GraphicsSurface::ModeSize(int mode, int& width, int& height) {
  switch (mode) {
    case 0: width = 320, height = 200; return true;
    case 1: width = 640, height = 400; return true;
    case 2: width = 640, height = 480; return true;
    case 3: width = 800, height = 600; return true;
    case 4: width = 1024, height = 768; return true;
    default: return false;
  }
}

void GraphicsSurface::Initialise(int mode) {
  // ModeSize leaves width_ and height_ untouched for an unknown mode, so the second call is what
  // gives them values; mode_ then records 2, not the number asked for.
  if (!ModeSize(mode, width_, height_)) {
    mode = 2;
    ModeSize(mode, width_, height_);
  }
  mode_ = mode;
  open_ = true;
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  colour_ = 255;
  fillColour_ = 0;
  justify_ = TextJustify::kLeft;
  dac_ = DefaultDac();
  // Both counters go up even if the new contents equal the old, so a reader comparing versions
  // sees a restart as a change.
  ++pixelVersion_;
  ++dacVersion_;
}

void GraphicsSurface::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  ++pixelVersion_;
}

// Size, pixels and colours survive, and no version changes; only IsOpen and Mode show the
// difference.
void GraphicsSurface::Close() {
  open_ = false;
  mode_ = -1;
}

void GraphicsSurface::ClearDevice() {
  std::fill(pixels_.begin(), pixels_.end(), 0);
  ++pixelVersion_;
}

void GraphicsSurface::Rectangle(int x1, int y1, int x2, int y2) {
  for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) {
    PutPixel(x, y1, colour_);
    PutPixel(x, y2, colour_);
  }
  for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
    PutPixel(x1, y, colour_);
    PutPixel(x2, y, colour_);
  }
}

void GraphicsSurface::Bar(int x1, int y1, int x2, int y2) {
  // Corners may come in either order. Clipping here keeps a huge bar from looping over points
  // outside the screen, and a bar wholly outside leaves right < left or bottom < top, so nothing
  // is drawn.
  const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), width_ - 1);
  const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), height_ - 1);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) PutPixel(x, y, fillColour_);
}

void GraphicsSurface::OutTextXY(int x, int y, std::string_view text) {
  int startX = x;
  // With right alignment x is the column just past the text: three characters at x = 100 start at
  // 76 and end at 99.
  if (justify_ == TextJustify::kRight) startX = x - 8 * static_cast<int>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast keeps codes from 128 up from becoming negative indexes where char is signed.
    const std::uint8_t* glyph = &kFont8x8[static_cast<std::uint8_t>(text[i]) * 8];
    const int cx = startX + 8 * static_cast<int>(i);
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col)
        if (glyph[row] & (0x80 >> col)) PutPixel(cx + col, y + row, colour_);
  }
}

const std::array<DacEntry, 256>& GraphicsSurface::DefaultDac() {
  // The standard VGA 256-colour default: 16 EGA colours, 16 greys, then 9 blocks of 24 hues
  // (three intensities by three saturations), the last 8 entries black.
  static const std::array<DacEntry, 256> table = [] {
    std::array<DacEntry, 256> t{};
    const std::uint8_t ega[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                                     {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                     {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i) t[i] = {ega[i][0], ega[i][1], ega[i][2]};
    const std::uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) t[16 + i] = {greys[i], greys[i], greys[i]};
    // Each block walks the colour wheel in 24 steps between a low and a high level.
    const std::uint8_t levels[9][2] = {{0, 63},  {31, 63}, {45, 63}, {0, 28}, {14, 28},
                                       {20, 28}, {0, 16},  {8, 16},  {11, 16}};
    for (int b = 0; b < 9; ++b) {
      const int lo = levels[b][0], hi = levels[b][1];
      // Quarter steps, to the nearest level (halves down), as the standard table has them.
      const int mid1 = lo + (hi - lo + 1) / 4, mid2 = lo + (2 * (hi - lo) + 1) / 4, mid3 = lo + (3 * (hi - lo) + 1) / 4;
      const int ramp[4] = {mid1, mid2, mid3, hi};
      // Six corner colours and six runs of three make 24 entries, so the last block ends at 247
      // and 248 to 255 keep their zeros.
      int idx = 32 + b * 24;
      auto put = [&](int r, int g, int bl) {
        t[idx++] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(bl)};
      };
      put(lo, lo, hi);
      for (int k = 0; k < 3; ++k) put(ramp[k], lo, hi);  // blue -> magenta
      put(hi, lo, hi);
      for (int k = 2; k >= 0; --k) put(hi, lo, ramp[k]);  // magenta -> red
      put(hi, lo, lo);
      for (int k = 0; k < 3; ++k) put(hi, ramp[k], lo);  // red -> yellow
      put(hi, hi, lo);
      for (int k = 2; k >= 0; --k) put(ramp[k], hi, lo);  // yellow -> green
      put(lo, hi, lo);
      for (int k = 0; k < 3; ++k) put(lo, hi, ramp[k]);  // green -> cyan
      put(lo, hi, hi);
      for (int k = 2; k >= 0; --k) put(lo, ramp[k], hi);  // cyan -> blue
    }
    return t;
  }();
  return table;
}

}  // namespace velomi
