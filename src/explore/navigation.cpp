#include "explore/navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cli/engine_choice.h"
#include "cli/view_tools.h"
#include "core/arith.h"
#include "core/kinds.h"
#include "core/startup.h"
#include "deep/program_view.h"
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

constexpr std::int64_t kFieldLimit = view::kFieldLimit;

void SetDeepLimit(View& v, std::int64_t limit) {
  v.deepLimit = std::clamp<std::int64_t>(limit, 1, deep::kMostIterations);
  v.state.maxIter = static_cast<i16>(std::min(v.deepLimit, kFieldLimit));
}

// The deep engine's automatic limit at the view's depth.
std::int64_t AutomaticDeepLimit(const View& v) {
  deep::DeepView d = DeepViewOf(v);
  d.maxIter = 1;  // the rule alone
  return deep::AutomaticLimit(d);
}

double Nearest(const std::string& text) { return view::DecimalToDouble(text).value_or(0); }

bool CanGoDeep(const ProgramState& s);

// Whether the view's parameter texts move its picture at `step` from the one of its doubles (by
// more than a thousandth of a pixel, the rule render follows for files).
bool ParamNeedsDeep(const View& v, double step) {
  if (!ParamTextsHold(v) || !CanGoDeep(v.state)) return false;
  deep::DeepView d;
  d.kind = *deep::DeepKindOf(v.state.fractalType);
  d.left = d.top = "0";
  d.step = deep::ExactText(step);
  d.paramRe = v.paramRe;
  d.paramIm = v.paramIm;
  return deep::BeyondDoubles(d);
}

// Gives the deep view the plane `p` (or its doubles, where they tell its pixels apart).
Change SetPlane(View& v, const deep::Plane& p, bool stepChanged) {
  ProgramState& s = v.state;
  if (deep::Log10Step(p) < -static_cast<double>(deep::kDeepestExponent) + 1) return Change::kTooDeep;
  ProgramState near = s;
  near.left = Nearest(p.left);
  near.top = Nearest(p.top);
  near.step = Nearest(p.step);
  if (near.step > 0 && near.step >= SmallestStep(near) && !ParamNeedsDeep(v, near.step)) {
    // Back in the doubles' range: the exact engine draws the nearest doubles.
    s = near;
    v.plane = {};
    if (v.limit == LimitMode::kManual) {
      s.maxIter = static_cast<i16>(std::min(v.deepLimit, kFieldLimit));
    } else {
      AfterStepChange(v);
    }
    v.deepLimit = 0;
    return Change::kMoved;
  }
  s = near;
  v.plane = p;
  if (v.limit == LimitMode::kAutomatic && stepChanged) SetDeepLimit(v, AutomaticDeepLimit(v));
  return Change::kMoved;
}

// Pixel (fromX, fromY) of the view at pixel (toX, toY) of the view with the step times `scale`, in
// MPFR on the plane's texts (the exact values of the doubles when the view is not yet deep).
Change MoveDeep(View& v, double fromX, double fromY, double toX, double toY, double scale) {
  const ProgramState& s = v.state;
  const bool wasDeep = IsDeep(v);
  const deep::Plane from = wasDeep ? v.plane : deep::PlaneOfDoubles(s.left, s.top, s.step);
  if (!wasDeep) v.deepLimit = s.maxIter;
  const Change c = SetPlane(v, deep::MovedPlane(from, fromX, fromY, toX, toY, scale), scale != 1 || !wasDeep);
  return c;
}

bool CanGoDeep(const ProgramState& s) { return deep::DeepKindOf(s.fractalType).has_value(); }

}  // namespace

bool IsDeep(const View& v) { return !v.plane.step.empty(); }

bool ParamTextsHold(const View& v) {
  if (v.paramRe.empty() || v.paramIm.empty() || v.state.juliaPicked) return false;
  const ProgramState& s = v.state;
  const double re = Nearest(v.paramRe), im = Nearest(v.paramIm);
  // A view file writes a Julia view's constant in use, its pixels take the parameter: both.
  return re == s.paramRe && im == s.paramIm && (IsKind(s.fractalType, kMandelbrot) || (re == s.cRe && im == s.cIm));
}

view::View TextsOf(const View& v) {
  view::View t = view::ViewOf(v.state);
  if (ParamTextsHold(v)) {
    t.paramRe = v.paramRe;
    t.paramIm = v.paramIm;
  }
  if (IsDeep(v)) {
    t.left = v.plane.left;
    t.top = v.plane.top;
    t.step = v.plane.step;
    t.maxIter = static_cast<int>(v.deepLimit);
  }
  return t;
}

deep::DeepView DeepViewOf(const View& v) {
  deep::DeepView d = deep::DeepViewOf(TextsOf(v), v.state);
  if (IsDeep(v)) d.maxIter = v.deepLimit;
  return d;
}

View ViewOfFile(const view::View& source, const ProgramState& state, const std::string& name) {
  View v;
  v.state = state;
  if (view::ShortestDecimal(state.paramRe) != source.paramRe ||
      view::ShortestDecimal(state.paramIm) != source.paramIm) {
    v.paramRe = source.paramRe;
    v.paramIm = source.paramIm;
    if (!ParamTextsHold(v)) v.paramRe = v.paramIm = "";
  }
  try {
    if (!cli::DeepEngineDraws(source, state, name)) return v;
  } catch (const deep::DeepViewError&) {
    cli::RefuseBeyondField(source, name);
    return v;  // drawn from its doubles, as far as they go
  }
  v.plane = {source.left, source.top, source.step};
  v.deepLimit = std::max<std::int64_t>(1, deep::DeepViewOf(source, state).maxIter);
  return v;
}

double Log10Width(const View& v) {
  const double log10Step = IsDeep(v) ? deep::Log10Step(v.plane) : std::log10(v.state.step);
  return log10Step + std::log10(static_cast<double>(v.state.width));
}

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
  if (IsDeep(v)) return MoveDeep(v, px, py, px, py, 1 / factor);
  double step = Store(X(s.step) / X(factor));
  Change change = Change::kMoved;
  const double smallest = SmallestStep(s);
  if (step < smallest || ParamNeedsDeep(v, step)) {
    if (CanGoDeep(s)) return MoveDeep(v, px, py, px, py, 1 / factor);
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
  if (IsDeep(v)) return MoveDeep(v, 0, 0, dx, dy, 1);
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
  if (IsDeep(v)) return MoveDeep(v, (x1 + x2) / 2, (y1 + y2) / 2, cx, cy, 1 / factor);
  double step = Store(X(s.step) / X(factor));
  Change change = Change::kMoved;
  const double smallest = SmallestStep(s);
  if (step < smallest || ParamNeedsDeep(v, step)) {
    if (CanGoDeep(s)) return MoveDeep(v, (x1 + x2) / 2, (y1 + y2) / 2, cx, cy, 1 / factor);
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
  if (IsDeep(v)) {
    v.plane = deep::MovedPlane(v.plane, cx, cy, nx, ny, 1);
    s.left = Nearest(v.plane.left);
    s.top = Nearest(v.plane.top);
  } else {
    Place(s, cx, cy, nx, ny, s.step);
  }
  s.width = static_cast<i16>(width);
  s.height = static_cast<i16>(height);
}

void Centre(const ProgramState& s, long double& re, long double& im) {
  const Ext cx = X((s.width - 1) / 2.0) + 2.0_x, cy = X((s.height - 1) / 2.0) + 2.0_x;
  re = ToLongDouble(X(s.left) + cx * X(s.step));
  im = KindOf(s.fractalType).rowsGrowDown ? ToLongDouble(cy * X(s.step) - X(s.top))
                                          : ToLongDouble(X(s.top) - cy * X(s.step));
}

void CentreTexts(const View& v, std::string& re, std::string& im) {
  const ProgramState& s = v.state;
  const deep::Plane p = IsDeep(v) ? v.plane : deep::PlaneOfDoubles(s.left, s.top, s.step);
  const double cx = (s.width - 1) / 2.0, cy = (s.height - 1) / 2.0;
  if (KindOf(s.fractalType).rowsGrowDown) {
    // Rows that grow down: the imaginary part is (r + 2) step - top, the negative of the plane's.
    deep::PointTexts(p, cx, cy, re, im);
    im = im[0] == '-' ? im.substr(1) : (im == "0" ? im : "-" + im);
    return;
  }
  deep::PointTexts(p, cx, cy, re, im);
}

double Magnification(const ProgramState& s) { return StartView(s.width, s.height).state.step / s.step; }

double Log10Magnification(const View& v) {
  if (!IsDeep(v)) return std::log10(Magnification(v.state));
  return std::log10(StartView(v.state.width, v.state.height).state.step) - deep::Log10Step(v.plane);
}

std::int64_t LimitOf(const View& v) { return IsDeep(v) ? v.deepLimit : v.state.maxIter; }

std::int64_t HighestLimit(const View& v) { return IsDeep(v) ? deep::kMostIterations : kFieldLimit; }

void SetLimit(View& v, std::int64_t limit) {
  v.limit = LimitMode::kManual;
  if (IsDeep(v)) {
    SetDeepLimit(v, limit);
  } else {
    v.state.maxIter = static_cast<i16>(std::clamp<std::int64_t>(limit, 1, kFieldLimit));
  }
}

void SetAutomaticLimit(View& v) {
  v.limit = LimitMode::kAutomatic;
  if (IsDeep(v)) {
    SetDeepLimit(v, AutomaticDeepLimit(v));
  } else {
    v.state.maxIter = IterationLimitForStep(v.state.step);
  }
}

bool SamePicture(const ProgramState& a, const ProgramState& b) {
  return a.fractalType == b.fractalType && a.left == b.left && a.top == b.top && a.step == b.step &&
         a.width == b.width && a.height == b.height && a.maxIter == b.maxIter && a.insideMethod == b.insideMethod &&
         a.outsideMethod == b.outsideMethod && a.paramRe == b.paramRe && a.paramIm == b.paramIm && a.cRe == b.cRe &&
         a.cIm == b.cIm && a.juliaPicked == b.juliaPicked;
}

bool SamePicture(const View& a, const View& b) {
  return SamePicture(a.state, b.state) && a.plane.left == b.plane.left && a.plane.top == b.plane.top &&
         a.plane.step == b.plane.step && a.deepLimit == b.deepLimit && a.paramRe == b.paramRe && a.paramIm == b.paramIm;
}

void History::Rest(const View& v) {
  if (!views_.empty() && SamePicture(views_[index_], v)) return;
  if (!views_.empty()) views_.resize(index_ + 1);
  views_.push_back(v);
  if (views_.size() > kLongest) views_.erase(views_.begin());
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
