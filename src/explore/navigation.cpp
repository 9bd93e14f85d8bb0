#include "explore/navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cli/view_tools.h"
#include "core/arith.h"
#include "core/kinds.h"
#include "core/startup.h"
#include "engines/escape_time.h"

namespace velomi::explore {

namespace {

// The start view's picture: 640 pixels across the plane from -2.5 to 2.5.
constexpr int kStartWidth = 640;
constexpr int kStartHeight = 480;
// Neighbouring pixels must lie at least this many units in the last place apart.
constexpr double kPixelUlps = 4;
// Zooming out stops at this many times the start view's step.
constexpr double kWidestFactor = 16;

double Ulp(double x) {
  const double a = std::fabs(x);
  return std::nextafter(a, std::numeric_limits<double>::infinity()) - a;
}

// Puts the plane point of pixel (fromX, fromY) of the view as it is at pixel (toX, toY) of the view
// with step `step`.
void Place(ProgramState& s, double fromX, double fromY, double toX, double toY, double step) {
  const Ext from = X(s.step), to = X(step);
  s.left = Store(X(s.left) + (X(fromX) + 2.0_x) * from - (X(toX) + 2.0_x) * to);
  s.top = Store(X(s.top) - (X(fromY) + 2.0_x) * from + (X(toY) + 2.0_x) * to);
  s.step = step;
}

double WidestStep(const ProgramState& s) { return StartView(s.width, s.height).state.step * kWidestFactor; }

void AfterStepChange(View& v) {
  if (v.limit == LimitMode::kAutomatic) v.state.maxIter = IterationLimitForStep(v.state.step);
}

}  // namespace

View StartView(int width, int height) {
  View v;
  ProgramState& s = v.state;
  SetStartValues(s);
  s.width = kStartWidth;
  s.height = kStartHeight;
  SetPaletteName(s, "VELOMI.PAL");
  // As the program starts: the built-in kinds span the plane up to the right edge 2.5.
  s.step = Store((2.5_x - X(s.left)) / X(s.width));
  s.maxIter = IterationLimitForStep(s.step);
  cli::ResizePlaneView(s, width, height);
  return v;
}

bool IsPlaneView(const ProgramState& s) {
  const Renderer r = KindOf(s.fractalType).renderer;
  return r == Renderer::kEscapeTime || r == Renderer::kNewton;
}

double SmallestStep(const ProgramState& s) {
  const double right = s.left + (s.width + 2.0) * s.step;
  const double bottom = std::fabs(s.top) + (s.height + 2.0) * s.step;
  const double widest =
      std::max({std::fabs(s.left), std::fabs(right), std::fabs(s.top), bottom, std::numeric_limits<double>::min()});
  return kPixelUlps * Ulp(widest);
}

Change ZoomAbout(View& v, double px, double py, double factor) {
  ProgramState& s = v.state;
  if (!(factor > 0) || !std::isfinite(factor)) return Change::kNone;
  double step = Store(X(s.step) / X(factor));
  Change change = Change::kMoved;
  const double smallest = SmallestStep(s);
  if (step < smallest) {
    step = smallest;
    change = Change::kTooDeep;
  }
  step = std::min(step, WidestStep(s));
  if (step == s.step) return Change::kNone;
  Place(s, px, py, px, py, step);
  AfterStepChange(v);
  return change;
}

Change Pan(View& v, double dx, double dy) {
  if (dx == 0 && dy == 0) return Change::kNone;
  ProgramState& s = v.state;
  Place(s, 0, 0, dx, dy, s.step);
  return Change::kMoved;
}

Change ZoomIntoBox(View& v, double x1, double y1, double x2, double y2) {
  ProgramState& s = v.state;
  const double bw = std::fabs(x2 - x1), bh = std::fabs(y2 - y1);
  if (bw < 1 || bh < 1) return Change::kNone;
  const double factor = std::min(s.width / bw, s.height / bh);
  const double cx = (s.width - 1) / 2.0, cy = (s.height - 1) / 2.0;
  double step = Store(X(s.step) / X(factor));
  Change change = Change::kMoved;
  const double smallest = SmallestStep(s);
  if (step < smallest) {
    step = smallest;
    change = Change::kTooDeep;
  }
  step = std::min(step, WidestStep(s));
  Place(s, (x1 + x2) / 2, (y1 + y2) / 2, cx, cy, step);
  AfterStepChange(v);
  return change;
}

void Resize(View& v, int width, int height) {
  ProgramState& s = v.state;
  const double cx = (s.width - 1) / 2.0, cy = (s.height - 1) / 2.0;
  const double nx = (width - 1) / 2.0, ny = (height - 1) / 2.0;
  Place(s, cx, cy, nx, ny, s.step);
  s.width = static_cast<i16>(width);
  s.height = static_cast<i16>(height);
}

void Centre(const ProgramState& s, long double& re, long double& im) {
  const Ext cx = X((s.width - 1) / 2.0) + 2.0_x, cy = X((s.height - 1) / 2.0) + 2.0_x;
  re = ToLongDouble(X(s.left) + cx * X(s.step));
  im = KindOf(s.fractalType).rowsGrowDown ? ToLongDouble(cy * X(s.step) - X(s.top))
                                          : ToLongDouble(X(s.top) - cy * X(s.step));
}

double Magnification(const ProgramState& s) { return StartView(s.width, s.height).state.step / s.step; }

bool SamePicture(const ProgramState& a, const ProgramState& b) {
  return a.fractalType == b.fractalType && a.left == b.left && a.top == b.top && a.step == b.step &&
         a.width == b.width && a.height == b.height && a.maxIter == b.maxIter && a.insideMethod == b.insideMethod &&
         a.outsideMethod == b.outsideMethod && a.paramRe == b.paramRe && a.paramIm == b.paramIm && a.cRe == b.cRe &&
         a.cIm == b.cIm && a.juliaPicked == b.juliaPicked;
}

void History::Rest(const View& v) {
  if (!views_.empty() && SamePicture(views_[index_].state, v.state)) return;
  if (!views_.empty()) views_.resize(index_ + 1);
  views_.push_back(v);
  index_ = views_.size() - 1;
}

bool History::Back(View& v) {
  if (views_.empty() || index_ == 0) return false;
  v = views_[--index_];
  return true;
}

bool History::Forward(View& v) {
  if (views_.empty() || index_ + 1 >= views_.size()) return false;
  v = views_[++index_];
  return true;
}

}  // namespace velomi::explore
