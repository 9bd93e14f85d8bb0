/*
 * Draws the emulated screen as RGBA bytes and hands them to the page, doing as little as the state
 * allows. Present compares the version numbers, mode and cursor phase of the last drawing with the
 * current ones and returns early when they match. Otherwise it goes to the graphics or the text
 * path, which share one pixel buffer. The graphics path also keeps a copy of the colour numbers it
 * last drew, which lets it find the changed pixels without converting the whole picture.
 */
#include "platform/web/web_screen.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/platform.h"
#include "platform/screen_image.h"

namespace velomi::web {

namespace {

// clang-format off
EM_JS(void, velomi_present, (const std::uint8_t* rgba, int width, int height, int x, int y, int w, int h), {
  if (Module.velomiPresent) Module.velomiPresent(rgba, width, height, x, y, w, h);
});
// clang-format on

void PutIntoCanvas(const std::vector<std::uint8_t>& rgba, int width, int height) {
  velomi_present(rgba.data(), width, height, 0, 0, width, height);
}

// The first and one past the last index where a and b differ in [0, n), or n, n where they do not.
std::pair<std::size_t, std::size_t> Differing(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  std::size_t first = 0, last = n;
  while (first < n && a[first] == b[first]) ++first;
  if (first == n) return {n, n};
  while (last > first && a[last - 1] == b[last - 1]) --last;
  return {first, last};
}

}  // namespace

void WebScreen::Present(double nowMs) {
  if (io_ == nullptr) return;
  const bool graphics = io_->gfx.IsOpen();
  if (graphics) {
    if (!dirty_ && shownGraphics_ && io_->gfx.PixelVersion() == shownPixels_ && io_->gfx.DacVersion() == shownDac_)
      return;
    DrawGraphics();
  } else {
    const TextConsole& text = io_->text;
    if (text.CursorColumn() != shownCursorColumn_ || text.CursorRow() != shownCursorRow_)
      blinkStartMs_ = nowMs;  // a moved cursor shows at once
    // The phase counts half periods since the last restart, and even ones show the cursor: 0 to
    // 249 ms is on, 250 to 499 ms off, and 600 ms gives floor(2.4) = 2, on again.
    const bool on = static_cast<long long>(std::floor((nowMs - blinkStartMs_) / kBlinkHalfPeriodMs)) % 2 == 0;
    if (!dirty_ && !shownGraphics_ && text.Version() == shownText_ && on == shownCursorOn_) return;
    DrawText(on);
  }
  // Set only after drawing, since DrawGraphics reads the old values of both flags to decide on a
  // full redraw.
  shownGraphics_ = graphics;
  dirty_ = false;
  if (!graphics) shownIndex_.clear();
}

// Needs rgba_ already sized at four bytes a pixel and lut_ filled from the current registers;
// pixel 10 is written to bytes 40 to 43.
void WebScreen::Convert(std::size_t from, std::size_t to) {
  const std::uint8_t* pixels = io_->gfx.Pixels().data();
  std::uint8_t* out = rgba_.data() + 4 * from;
  for (std::size_t i = from; i < to; ++i, out += 4) std::memcpy(out, &lut_[pixels[i]], 4);
}

void WebScreen::DrawGraphics() {
  const GraphicsSurface& gfx = io_->gfx;
  const int width = gfx.Width(), height = gfx.Height();
  const std::vector<std::uint8_t>& pixels = gfx.Pixels();
  // Decided before the shown versions are overwritten below. A changed colour register recolours
  // pixels whose numbers stayed the same, and the row comparison further down needs a copy of
  // equal size and width.
  const bool whole = !shownGraphics_ || dirty_ || gfx.DacVersion() != shownDac_ || width != shownWidth_ ||
                     height != shownHeight_ || shownIndex_.size() != pixels.size();
  shownPixels_ = gfx.PixelVersion();
  shownDac_ = gfx.DacVersion();
  if (whole) {
    for (int i = 0; i < 256; ++i) {
      const DacEntry& e = gfx.Dac()[static_cast<std::size_t>(i)];
      const std::uint8_t rgba[4] = {DacTo8Bit(e.red), DacTo8Bit(e.green), DacTo8Bit(e.blue), 255};
      std::memcpy(&lut_[i], rgba, 4);
    }
    rgba_.resize(pixels.size() * 4);
    Convert(0, pixels.size());
    shownIndex_ = pixels;
    shownWidth_ = width;
    shownHeight_ = height;
    PutIntoCanvas(rgba_, width, height);
    return;
  }
  // Only the rows that changed, and in them the columns from the first change to the last.
  const auto w = static_cast<std::size_t>(width);
  // The bounds start inside out, so the first changed row sets all four and bottom stays -1 when
  // nothing differs.
  int top = height, bottom = -1, left = width, right = -1;
  for (int y = 0; y < height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * w;
    if (std::memcmp(pixels.data() + row, shownIndex_.data() + row, w) == 0) continue;
    const auto [first, last] = Differing(pixels.data() + row, shownIndex_.data() + row, w);
    // Changes at columns 5 and 9 give first 5 and last 10: five pixels are converted and the right
    // bound becomes 9.
    Convert(row + first, row + last);
    std::memcpy(shownIndex_.data() + row + first, pixels.data() + row + first, last - first);
    top = std::min(top, y);
    bottom = y;
    left = std::min(left, static_cast<int>(first));
    right = std::max(right, static_cast<int>(last) - 1);
  }
  if (bottom < 0) return;
  // The rectangle may enclose unchanged pixels; they are right too, because rgba_ keeps the whole
  // picture between calls.
  velomi_present(rgba_.data(), width, height, left, top, right - left + 1, bottom - top + 1);
}

void WebScreen::DrawText(bool cursorOn) {
  const TextConsole& text = io_->text;
  constexpr int kWidth = TextConsole::kColumns * 8, kHeight = TextConsole::kRows * 16;
  const std::vector<std::uint8_t> rgb = RenderTextScreen(text);
  rgba_.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
    rgba_[4 * i] = rgb[3 * i];
    rgba_[4 * i + 1] = rgb[3 * i + 1];
    rgba_[4 * i + 2] = rgb[3 * i + 2];
    rgba_[4 * i + 3] = 255;
  }
  const int column = text.CursorColumn(), row = text.CursorRow();
  // Cursor positions count from 1, and a cursor outside the console's cells is not drawn.
  if (cursorOn && column >= 1 && column <= TextConsole::kColumns && row >= 1 && row <= TextConsole::kRows) {
    // An underline on the cell's last scan lines but one, in its foreground colour.
    const std::array<std::uint8_t, 3> fg = TextColour(text.At(column, row).attr & 0x0F);
    for (int line = 13; line <= 14; ++line) {
      for (int x = 0; x < 8; ++x) {
        const std::size_t at = (static_cast<std::size_t>((row - 1) * 16 + line) * kWidth +
                                static_cast<std::size_t>((column - 1) * 8 + x)) *
                               4;
        std::copy(fg.begin(), fg.end(), rgba_.begin() + static_cast<std::ptrdiff_t>(at));
      }
    }
  }
  shownText_ = text.Version();
  shownCursorColumn_ = column;
  shownCursorRow_ = row;
  shownCursorOn_ = cursorOn;
  PutIntoCanvas(rgba_, kWidth, kHeight);
}

}  // namespace velomi::web
