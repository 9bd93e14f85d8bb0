#include "engines/attractor.h"

#include <cmath>
#include <cstdint>

#include "engines/drawing_keys.h"

namespace velomi {

std::optional<int> PlotCoordinate(Ext v) {
  auto r = NearestChecked(v);
  if (!r || *r < INT32_MIN || *r > INT32_MAX) return std::nullopt;
  return Low16(*r);
}

void HaleyStep(ProgramState& s) {
  const Ext x = X(s.zRe);
  const Ext y = X(s.prevY);
  const double newY = Store(0.3_x * x);
  s.zIm = newY;
  s.zRe = Store((y + 1.0_x) - x * x * 1.4_x);
  s.prevY = newY;
}

void GingerbreadStep(ProgramState& s) {
  const Ext x = X(s.zRe);
  const Ext y = X(s.prevY);
  const double newY = Store(x);
  s.zIm = newY;
  s.zRe = Store((1.0_x - y) + Sqrt(x * x + x * x));
  s.prevY = newY;
}

namespace {

void PlotOrbitPoint(const ProgramState& s, Platform& io) {
  const Ext x = X(s.zRe);
  const Ext y = X(s.prevY);
  std::optional<int> column, row;
  if (s.fractalType == kHaley) {
    column = PlotCoordinate(230.0_x * x + 310.0_x);
    row = PlotCoordinate(310.0_x - 530.0_x * y);
  } else if (s.fractalType == kGingerbreadMan) {
    column = PlotCoordinate(15.0_x * x + 280.0_x);
    row = PlotCoordinate(340.0_x - 15.0_x * y);
  }
  if (column && row) io.gfx.PutPixel(*column, *row, s.counter);
}

}  // namespace

void RenderAttractor(ProgramState& s, Platform& io, const ToolTable& tools) {
  // Each pass of the outer loop is one start of the picture; an accepted zoom starts it again in place.
  for (;;) {
    if (s.fractalType == kGingerbreadMan) {
      s.zRe = -0.2;
      s.prevY = -3.0;
      s.zIm = -3.0;
    }
    bool restart = false;
    while (!restart) {
      if (s.fractalType == kHaley) {
        HaleyStep(s);
      } else if (s.fractalType == kGingerbreadMan) {
        GingerbreadStep(s);
      }
      s.counter = Low16(s.counter + 1);
      PlotOrbitPoint(s, io);

      if (io.KeyPressed()) {
        s.lastKey = io.ReadKey();
        HandleDrawingKey(s, io, tools, tools.planeZoom);
        if (s.zoomAccepted) {
          s.zoomAccepted = 0;
          restart = true;
          continue;
        }
        if (s.quitToSetup) return;
      }
      // A key still waiting (a second key, or the second code of an extended key) is the view loop's.
      if (io.KeyPressed()) return;
    }
  }
}

}  // namespace velomi
