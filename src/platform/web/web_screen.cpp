#include "platform/web/web_screen.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/platform.h"
#include "platform/screen_image.h"

namespace velomi::web {

namespace {

// clang-format off
EM_JS(void, velomi_present, (const std::uint8_t* rgba, int width, int height), {
  if (Module.velomiPresent) Module.velomiPresent(rgba, width, height);
});
// clang-format on

void PutIntoCanvas(const std::vector<std::uint8_t>& rgba, int width, int height) {
  velomi_present(rgba.data(), width, height);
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
    const bool on = static_cast<long long>(std::floor((nowMs - blinkStartMs_) / kBlinkHalfPeriodMs)) % 2 == 0;
    if (!dirty_ && !shownGraphics_ && text.Version() == shownText_ && on == shownCursorOn_) return;
    DrawText(on);
  }
  shownGraphics_ = graphics;
  dirty_ = false;
}

void WebScreen::DrawGraphics() {
  const GraphicsSurface& gfx = io_->gfx;
  const int width = gfx.Width(), height = gfx.Height();
  std::uint8_t lut[256][3];
  for (int i = 0; i < 256; ++i) {
    const DacEntry& e = gfx.Dac()[static_cast<std::size_t>(i)];
    lut[i][0] = DacTo8Bit(e.red);
    lut[i][1] = DacTo8Bit(e.green);
    lut[i][2] = DacTo8Bit(e.blue);
  }
  const std::vector<std::uint8_t>& pixels = gfx.Pixels();
  rgba_.resize(pixels.size() * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint8_t* c = lut[pixels[i]];
    rgba_[4 * i] = c[0];
    rgba_[4 * i + 1] = c[1];
    rgba_[4 * i + 2] = c[2];
    rgba_[4 * i + 3] = 255;
  }
  shownPixels_ = gfx.PixelVersion();
  shownDac_ = gfx.DacVersion();
  PutIntoCanvas(rgba_, width, height);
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
