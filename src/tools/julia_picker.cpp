#include "tools/julia_picker.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "engines/escape_batch.h"
#include "platform/keys.h"

namespace velomi {
namespace {

constexpr int kAreaWidth = 102;
constexpr int kAreaHeight = 94;
constexpr int kPreviewIterations = 35;
constexpr Ext kPreviewSpacing = 0.05_x;

// Screen positions far beyond any screen stay far beyond it, without overflowing their neighbours.
constexpr int kFarOff = 1 << 20;

// The small cross that marks the point, with the five pixels it covers.
class Cross {
 public:
  void Draw(GraphicsSurface& gfx, int x, int y) {
    x_ = x;
    y_ = y;
    for (std::size_t i = 0; i < kPoints.size(); ++i) kept_[i] = gfx.GetPixel(x_ + kPoints[i][0], y_ + kPoints[i][1]);
    for (const auto& p : kPoints) gfx.PutPixel(x_ + p[0], y_ + p[1], 200);
  }
  void Remove(GraphicsSurface& gfx) const {
    for (std::size_t i = 0; i < kPoints.size(); ++i) gfx.PutPixel(x_ + kPoints[i][0], y_ + kPoints[i][1], kept_[i]);
  }

 private:
  // Centre, above, right, below, left.
  static constexpr std::array<std::array<int, 2>, 5> kPoints{{{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
  int x_ = 0;
  int y_ = 0;
  std::array<std::uint8_t, 5> kept_{};
};

int ScreenPosition(Ext v) { return std::clamp(Nearest32(v), -kFarOff, kFarOff); }

// The point's place on the screen, by the mapping of the Mandelbrot picture.
void DrawCrossAt(const ProgramState& s, Platform& io, Cross& cross, double re, double im) {
  const int x = ScreenPosition((X(re) - X(s.left)) / X(s.step) - static_cast<Ext>(s.offsetX));
  const int y = ScreenPosition((X(s.top) - X(im)) / X(s.step) - static_cast<Ext>(s.offsetY));
  cross.Draw(io.gfx, x, y);
  io.activities.Mark(x, y, x, y);
}

// The preview's pixels in the order they are drawn: four interlaced passes, each column by column,
// each column top to bottom; with their start values.
struct PreviewPixels {
  PreviewPixels() {
    for (int pass = 0; pass < 4; ++pass) {
      const int firstI = (pass == 0 || pass == 2) ? 2 : 3;
      const int firstJ = (pass == 0 || pass == 3) ? 2 : 3;
      for (int i = firstI; i <= 100; i += 2) {
        for (int j = firstJ; j <= 70; j += 2) {
          column[count] = static_cast<std::uint8_t>(i);
          row[count] = static_cast<std::uint8_t>(j);
          startRe[count] = Store(kPreviewSpacing * i - 2.5_x);
          startIm[count] = Store(1.8_x - kPreviewSpacing * j);
          ++count;
        }
      }
    }
  }
  static constexpr std::size_t kCount = 99 * 69;
  std::size_t count = 0;
  std::array<std::uint8_t, kCount> column{}, row{};
  std::array<double, kCount> startRe{}, startIm{};
};

// The Julia set of c over a fixed window, in the preview frame. Each pixel iterates z <- z^2 + c
// from its start until 35 steps or |z|^2 > 4, the escape-time pixel of a Julia picture with a
// picked constant (twice x y is formed as y x + y x, the same value), computed in its lanes.
void DrawPreview(GraphicsSurface& gfx, double cRe, double cIm) {
  static const PreviewPixels pixels;
  EscapeView view;
  view.fractalType = kJulia;
  view.juliaPicked = 1;
  view.cRe = cRe;
  view.cIm = cIm;
  view.maxIter = kPreviewIterations;
  view.insideMethod = 1;
  view.outsideMethod = 1;
  static std::vector<EscapePixel> out(PreviewPixels::kCount);  // the program's thread only
  ComputeJuliaBatchFrom(view, pixels.startRe.data(), pixels.startIm.data(), pixels.count, out.data());
  const int maxX = gfx.MaxX(), maxY = gfx.MaxY();
  for (std::size_t k = 0; k < pixels.count; ++k) {
    const EscapePixel& p = out[k];
    const Ext m = X(p.zRe) * X(p.zRe) + X(p.zIm) * X(p.zIm);
    gfx.PutPixel(maxX - 101 + pixels.column[k], maxY - 71 + pixels.row[k], m >= 4.0_x ? p.count + 100 : 1);
  }
}

void ReadPickerKey(ProgramState& s, Platform& io) {
  s.lastKey = io.ReadKey();
  if (s.lastKey == key::kExtended) s.lastKey = io.ReadKey();
}

// Moves the point by a key; keys without a move leave it.
void MovePoint(std::uint8_t key, Ext step, bool shift, double& re, double& im) {
  const Ext arrow = shift ? 10.0_x * step : step;
  switch (key) {
    case key::kLeft: re = Store(X(re) - arrow); break;
    case key::kRight: re = Store(X(re) + arrow); break;
    case key::kUp: im = Store(X(im) + arrow); break;
    case key::kDown: im = Store(X(im) - arrow); break;
    case '4': re = Store(X(re) - 5.0_x * step); break;
    case '6': re = Store(X(re) + 5.0_x * step); break;
    case '8': im = Store(X(im) - 5.0_x * step); break;
    case '2': im = Store(X(im) + 5.0_x * step); break;
    default: break;
  }
}

}  // namespace

void PickJuliaConstant(ProgramState& s, Platform& io) {
  const ActivityScope here(io, Activity::kJuliaPicker);
  GraphicsSurface& gfx = io.gfx;
  const int maxX = gfx.MaxX(), maxY = gfx.MaxY();

  std::array<std::uint8_t, kAreaWidth * kAreaHeight> area{};
  for (int y = 0; y < kAreaHeight; ++y)
    for (int x = 0; x < kAreaWidth; ++x) area[y * kAreaWidth + x] = gfx.GetPixel(maxX - 101 + x, maxY - 93 + y);

  double re = Store(X(s.left) + (static_cast<Ext>(s.width) / 2.0_x) * X(s.step));
  double im = Store(X(s.top) - (static_cast<Ext>(s.height) / 2.0_x) * X(s.step));

  gfx.Rectangle(maxX - 100, maxY - 70, maxX, maxY);
  gfx.Rectangle(maxX - 100, maxY - 93, maxX, maxY);
  gfx.SetFillStyle(0);
  gfx.Bar(maxX - 99, maxY - 92, maxX - 1, maxY - 71);

  Cross cross;
  DrawCrossAt(s, io, cross, re, im);

  for (;;) {
    gfx.SetFillStyle(0);
    gfx.Bar(maxX - 99, maxY - 92, maxX - 1, maxY - 71);
    gfx.OutTextXY(maxX - 89, maxY - 91, FixedText(re, 8, 20));
    gfx.OutTextXY(maxX - 89, maxY - 81, FixedText(im, 8, 20));
    ReadPickerKey(s, io);
    if (s.lastKey == ' ' || s.lastKey == 'q') break;
    cross.Remove(gfx);
    const bool shift = key::IsArrow(s.lastKey) && io.ShiftHeld();
    MovePoint(s.lastKey, X(s.step), shift, re, im);
    DrawCrossAt(s, io, cross, re, im);
    DrawPreview(gfx, re, im);
  }

  cross.Remove(gfx);
  if (s.lastKey == ' ') {
    s.fractalType = kJulia;
    s.chooserColumn = 1;
    s.chooserRow = 0;
    s.cRe = re;
    s.cIm = im;
    s.juliaPicked = 1;
    s.ifsScale = 0;
    s.left = -2.5;
    s.top = 1.875;
    if (s.width != 0) s.step = Store((2.5_x - X(s.left)) / static_cast<Ext>(s.width));  // width 0 keeps it
    s.resumeRender = 0;
  }

  for (int y = 0; y < kAreaHeight; ++y)
    for (int x = 0; x < kAreaWidth; ++x) gfx.PutPixel(maxX - 101 + x, maxY - 93 + y, area[y * kAreaWidth + x]);
}

}  // namespace velomi
