// The page's screen: the platform's text console or graphics surface drawn into the page's canvas
// (the page's Module.velomiPresent(pointer, width, height, x, y, w, h) puts the RGBA pixels of the
// rectangle x, y, w, h in place, the rest of the canvas being as the last call left it; the page
// scales them to 4:3). Graphics go through the colour registers, so a palette rotation animates.
// While a picture is drawn only the pixels that changed since the last time are converted and put
// (a scan changes a few columns between two presents).
#pragma once

#include <cstdint>
#include <vector>

namespace velomi {

class Platform;

namespace web {

class WebScreen {
 public:
  static constexpr double kBlinkHalfPeriodMs = 250;

  void Attach(const Platform& platform) { io_ = &platform; }
  void ModeChanged() { dirty_ = true; }
  // Draws the screen into the canvas when it changed since the last time (or the cursor blinked).
  void Present(double nowMs);

 private:
  void DrawGraphics();
  void DrawText(bool cursorOn);
  // The RGBA pixels of the colour numbers [from, to) of the surface.
  void Convert(std::size_t from, std::size_t to);

  const Platform* io_ = nullptr;
  bool dirty_ = true;
  bool shownGraphics_ = false;
  std::uint64_t shownPixels_ = ~0ull, shownDac_ = ~0ull, shownText_ = ~0ull;
  int shownCursorColumn_ = 0, shownCursorRow_ = 0;
  bool shownCursorOn_ = false;
  double blinkStartMs_ = 0;
  std::vector<std::uint8_t> rgba_;
  // The colour numbers and the size last put into the canvas (empty after text or a new mode), and
  // the colour registers as RGBA words.
  std::vector<std::uint8_t> shownIndex_;
  int shownWidth_ = 0, shownHeight_ = 0;
  std::uint32_t lut_[256] = {};
};

}  // namespace web
}  // namespace velomi
