// The page's screen: the platform's text console or graphics surface drawn into the page's canvas
// (the page's Module.velomiPresent(pointer, width, height) puts the RGBA pixels in place; the page
// scales them to 4:3). Graphics go through the colour registers, so a palette rotation animates.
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

  const Platform* io_ = nullptr;
  bool dirty_ = true;
  bool shownGraphics_ = false;
  std::uint64_t shownPixels_ = ~0ull, shownDac_ = ~0ull, shownText_ = ~0ull;
  int shownCursorColumn_ = 0, shownCursorRow_ = 0;
  bool shownCursorOn_ = false;
  double blinkStartMs_ = 0;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace web
}  // namespace velomi
