// The explorer's view arithmetic: points stay under the pointer, drags move by their pixels, the
// limit follows the program's rule, and the history returns the views it kept.
#include "explore/navigation.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>

#include "core/kinds.h"
#include "deep/program_view.h"
#include "engines/escape_time.h"
#include "explore/session.h"
#include "view/view.h"

namespace velomi::explore {
namespace {

// The plane point of picture pixel (px, py), as the pixel functions place it.
std::pair<double, double> PointAt(const ProgramState& s, double px, double py) {
  const double re = (px + 2) * s.step + s.left;
  const double im = KindOf(s.fractalType).rowsGrowDown ? (py + 2) * s.step - s.top : s.top - (py + 2) * s.step;
  return {re, im};
}

TEST(ExploreNavigation, TheStartViewIsTheProgramsAtAnySize) {
  const View v = StartView(640, 480);
  EXPECT_EQ(v.state.fractalType, kMandelbrot);
  EXPECT_EQ(v.state.left, -2.5);
  EXPECT_EQ(v.state.top, 1.875);
  EXPECT_EQ(v.state.step, 0.0078125);
  EXPECT_EQ(v.state.maxIter, 69);
  const View wide = StartView(1280, 720);  // the plane width kept, as the setup screen keeps it
  EXPECT_EQ(wide.state.step, 0.0078125 / 2);
  EXPECT_EQ(wide.state.left, -2.5);
  EXPECT_DOUBLE_EQ(Magnification(wide.state), 1.0);
}

TEST(ExploreNavigation, ZoomKeepsThePointUnderThePointerInEveryRowDirection) {
  for (int type : {1, 5, 6}) {
    View v = StartView(320, 240);
    v.state.fractalType = static_cast<i16>(type);
    const auto [re, im] = PointAt(v.state, 100.5, 37.25);
    for (double factor : {1.25, 3.0, 0.5, 1e3}) {
      ASSERT_EQ(ZoomAbout(v, 100.5, 37.25, factor), Change::kMoved);
      const auto [re2, im2] = PointAt(v.state, 100.5, 37.25);
      EXPECT_NEAR(re2, re, v.state.step * 1e-3) << type;
      EXPECT_NEAR(im2, im, v.state.step * 1e-3) << type;
    }
  }
  // In and out again: the view comes back to within a small part of a pixel.
  View v = StartView(320, 240);
  const View start = v;
  for (int i = 0; i < 20; ++i) ZoomAbout(v, 17, 200, 1.25);
  for (int i = 0; i < 20; ++i) ZoomAbout(v, 17, 200, 1 / 1.25);
  EXPECT_NEAR(v.state.step, start.state.step, start.state.step * 1e-12);
  EXPECT_NEAR(v.state.left, start.state.left, start.state.step * 1e-6);
  EXPECT_NEAR(v.state.top, start.state.top, start.state.step * 1e-6);
}

TEST(ExploreNavigation, PanMovesByThePixelsTimesTheStepAndTheBoxFillsThePicture) {
  View v = StartView(320, 240);
  const ProgramState s = v.state;
  ASSERT_EQ(Pan(v, 12, -7), Change::kMoved);
  EXPECT_EQ(v.state.left, s.left - 12 * s.step);
  EXPECT_EQ(v.state.top, s.top - 7 * s.step);
  EXPECT_EQ(v.state.step, s.step);
  EXPECT_EQ(Pan(v, 0, 0), Change::kNone);

  View box = StartView(320, 240);
  const auto centre = PointAt(box.state, 110, 65);
  ASSERT_EQ(ZoomIntoBox(box, 150, 90, 70, 40), Change::kMoved);  // 80 x 50: the width fills 320
  EXPECT_EQ(box.state.step, s.step / 4);
  const auto shown = PointAt(box.state, 159.5, 119.5);
  EXPECT_NEAR(shown.first, centre.first, box.state.step * 1e-6);
  EXPECT_NEAR(shown.second, centre.second, box.state.step * 1e-6);
  EXPECT_EQ(ZoomIntoBox(box, 5, 5, 5.5, 40), Change::kNone) << "a box less than a pixel wide";
}

TEST(ExploreNavigation, TheLimitFollowsTheProgramsRuleUntilSetByHand) {
  View v = StartView(320, 240);
  EXPECT_EQ(v.state.maxIter, 69) << "the start view keeps the program's start limit";
  ZoomAbout(v, 10, 10, 100);
  EXPECT_EQ(v.state.maxIter, IterationLimitForStep(v.state.step));
  EXPECT_GT(v.state.maxIter, 69);
  Pan(v, 3, 3);
  EXPECT_EQ(v.state.maxIter, IterationLimitForStep(v.state.step));
  v.limit = LimitMode::kManual;
  v.state.maxIter = 5000;
  ZoomAbout(v, 10, 10, 2);
  EXPECT_EQ(v.state.maxIter, 5000);
}

TEST(ExploreNavigation, ZoomStopsWhereDoublesNoLongerTellPixelsApartForKindsWithoutTheDeepEngine) {
  View v = StartView(320, 240);
  v.state.fractalType = kNewton;  // the deep engine does not draw Newton pictures
  Change last = Change::kMoved;
  int zooms = 0;
  while (last == Change::kMoved && zooms < 1000) {
    last = ZoomAbout(v, 200, 70, 10);
    ++zooms;
  }
  EXPECT_EQ(last, Change::kTooDeep);
  EXPECT_EQ(ZoomAbout(v, 200, 70, 10), Change::kNone);
  // Neighbouring pixels are still distinct points.
  const auto a = PointAt(v.state, 200, 70), b = PointAt(v.state, 201, 71);
  EXPECT_NE(a.first, b.first);
  EXPECT_NE(a.second, b.second);
  EXPECT_LT(v.state.step, 1e-14);
  EXPECT_GT(v.state.step, 1e-18);
}

TEST(ExploreNavigation, HistoryGoesBackAndForwardThroughRestPoints) {
  History h;
  View v = StartView(160, 120);
  std::vector<View> rests;
  for (int i = 0; i < 3; ++i) {
    h.Rest(v);
    h.Rest(v);  // the same rest point twice is one entry
    rests.push_back(v);
    ZoomAbout(v, 40, 30, 2);
  }
  EXPECT_EQ(h.Size(), 3u);
  View got;
  ASSERT_TRUE(h.Back(got));
  EXPECT_TRUE(SamePicture(got.state, rests[1].state));
  ASSERT_TRUE(h.Back(got));
  EXPECT_TRUE(SamePicture(got.state, rests[0].state));
  EXPECT_FALSE(h.Back(got));
  ASSERT_TRUE(h.Forward(got));
  EXPECT_TRUE(SamePicture(got.state, rests[1].state));
  // A new rest point drops the entries ahead.
  Pan(got, 3, 3);
  h.Rest(got);
  EXPECT_FALSE(h.Forward(got));
  EXPECT_EQ(h.Size(), 3u);
}

// a - b - k * step of decimal texts, in steps (MPFR at ample precision).
double OffBySteps(const std::string& a, const std::string& b, double k, const std::string& step) {
  mpfr_t x, y, s;
  mpfr_inits2(2000, x, y, s, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_str(x, a.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(y, b.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(s, step.c_str(), 10, MPFR_RNDN);
  mpfr_sub(x, x, y, MPFR_RNDN);
  mpfr_div(x, x, s, MPFR_RNDN);
  const double off = mpfr_get_d(x, MPFR_RNDN) - k;
  mpfr_clears(x, y, s, static_cast<mpfr_ptr>(nullptr));
  return off;
}

// How far the plane point of pixel (bx, by) of `b` lies from that of pixel (ax, ay) of `a`, in
// steps of `b`.
std::pair<double, double> PointMoved(const deep::Plane& a, double ax, double ay, const deep::Plane& b, double bx,
                                     double by) {
  mpfr_t p[6], t;
  for (mpfr_t& x : p) mpfr_init2(x, 2000);
  mpfr_init2(t, 2000);
  const std::string* texts[] = {&a.left, &a.top, &a.step, &b.left, &b.top, &b.step};
  for (int i = 0; i < 6; ++i) mpfr_set_str(p[i], texts[i]->c_str(), 10, MPFR_RNDN);
  const auto offset = [&](int at, int step, double k, int sign) {
    mpfr_mul_d(t, p[step], sign * (k + 2), MPFR_RNDN);
    mpfr_add(p[at], p[at], t, MPFR_RNDN);
  };
  offset(0, 2, ax, 1);  // a's point
  offset(1, 2, ay, -1);
  offset(3, 5, bx, 1);  // b's point
  offset(4, 5, by, -1);
  mpfr_sub(p[3], p[3], p[0], MPFR_RNDN);
  mpfr_div(p[3], p[3], p[5], MPFR_RNDN);
  mpfr_sub(p[4], p[4], p[1], MPFR_RNDN);
  mpfr_div(p[4], p[4], p[5], MPFR_RNDN);
  const std::pair<double, double> moved{mpfr_get_d(p[3], MPFR_RNDN), mpfr_get_d(p[4], MPFR_RNDN)};
  for (mpfr_t& x : p) mpfr_clear(x);
  mpfr_clear(t);
  return moved;
}

std::pair<double, double> PointMoved(const deep::Plane& a, const deep::Plane& b, double px, double py) {
  return PointMoved(a, px, py, b, px, py);
}

// The deep view at c = i, 10^-50 wide at 64 x 48.
View DeepView() {
  View v = StartView(64, 48);
  v.plane = {"-0.0000000000000000000000000000000000000000000000000051953125",
             "1.0000000000000000000000000000000000000000000000000039453125", "1.5625e-52"};
  v.deepLimit = 3000;
  v.state.maxIter = 3000;
  return v;
}

TEST(ExploreNavigation, AtTenToTheMinusFiftyPanZoomAndBoxMoveTheDecimalsExactly) {
  View v = DeepView();
  const View start = v;
  ASSERT_EQ(Pan(v, 12, -7), Change::kMoved);
  ASSERT_TRUE(IsDeep(v));
  EXPECT_EQ(v.plane.step, start.plane.step) << "a pan keeps the step";
  EXPECT_NEAR(OffBySteps(v.plane.left, start.plane.left, -12, start.plane.step), 0, 1e-9);
  EXPECT_NEAR(OffBySteps(v.plane.top, start.plane.top, -7, start.plane.step), 0, 1e-9);
  EXPECT_EQ(v.deepLimit, 3000) << "a pan keeps the limit";
  // The point under the pointer stays there, in and out.
  for (double factor : {1.5, 1e5, 1 / 3.0}) {
    const deep::Plane before = v.plane;
    ASSERT_EQ(ZoomAbout(v, 10.5, 40.25, factor), Change::kMoved);
    const auto [dx, dy] = PointMoved(before, v.plane, 10.5, 40.25);
    EXPECT_NEAR(dx, 0, 1e-6) << factor;
    EXPECT_NEAR(dy, 0, 1e-6) << factor;
  }
  EXPECT_NEAR(deep::Log10Step(v.plane), std::log10(1.5625e-52 / 5e4), 1e-9);
  EXPECT_EQ(v.deepLimit, deep::AutomaticLimit(DeepViewOf(v))) << "the deep engine's rule after a zoom";
  // A box: its centre becomes the picture's, its width the picture's.
  View box = DeepView();
  ASSERT_EQ(ZoomIntoBox(box, 16, 10, 32, 22), Change::kMoved);
  // The box's centre (24, 16) at the picture's centre (31.5, 23.5).
  const auto [bx, by] = PointMoved(DeepView().plane, 24, 16, box.plane, 31.5, 23.5);
  EXPECT_NEAR(bx, 0, 1e-6);
  EXPECT_NEAR(by, 0, 1e-6);
  EXPECT_NEAR(deep::Log10Step(box.plane), std::log10(1.5625e-52 / 4), 1e-12);
  // The history gives the deep views back whole.
  History h;
  h.Rest(start);
  h.Rest(v);
  View got;
  ASSERT_TRUE(h.Back(got));
  EXPECT_TRUE(SamePicture(got, start));
  EXPECT_FALSE(SamePicture(got, v));
}

TEST(ExploreNavigation, ZoomCrossesIntoTheDeepRangeAndBackWithThePointerFixed) {
  View v = StartView(64, 48);
  const auto [re, im] = PointAt(v.state, 20, 30);
  int zooms = 0;
  deep::Plane before;
  while (!IsDeep(v) && zooms < 100) {
    before = deep::PlaneOfDoubles(v.state.left, v.state.top, v.state.step);
    const double step = v.state.step;
    ASSERT_EQ(ZoomAbout(v, 20, 30, 10), Change::kMoved);
    if (IsDeep(v)) {
      EXPECT_LT(step / 10, SmallestStep(v.state)) << "deep only where doubles end";
    } else {
      EXPECT_GE(v.state.step, SmallestStep(v.state));
    }
    ++zooms;
  }
  ASSERT_TRUE(IsDeep(v));
  // The switch keeps the point under the pointer, and the zooms below keep it.
  auto [dx, dy] = PointMoved(before, v.plane, 20, 30);
  EXPECT_NEAR(dx, 0, 1e-6);
  EXPECT_NEAR(dy, 0, 1e-6);
  before = v.plane;
  EXPECT_EQ(EngineLine(v, Language::kEnglish), "Engine: deep (perturbation)");
  EXPECT_EQ(DepthLine(v, Language::kEnglish).substr(0, 11), "Depth: 10^-");
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(ZoomAbout(v, 20, 30, 10), Change::kMoved);
    std::tie(dx, dy) = PointMoved(before, v.plane, 20, 30);
    EXPECT_NEAR(dx, 0, 1e-6) << i;
    EXPECT_NEAR(dy, 0, 1e-6) << i;
    before = v.plane;
  }
  while (IsDeep(v) && zooms > -100) {
    ASSERT_EQ(ZoomAbout(v, 20, 30, 0.1), Change::kMoved);
    --zooms;
  }
  EXPECT_FALSE(IsDeep(v));
  EXPECT_EQ(EngineLine(v, Language::kEnglish), "Engine: the program's (double precision)");
  EXPECT_EQ(v.state.maxIter, IterationLimitForStep(v.state.step)) << "the program's rule again";
  // Within a pixel of where it started (the doubles' zooms round to the nearest double).
  const auto [re2, im2] = PointAt(v.state, 20, 30);
  EXPECT_NEAR(re2, re, v.state.step);
  EXPECT_NEAR(im2, im, v.state.step);
}

// A Julia constant with more digits than doubles hold, from a view file: the view is deep wherever
// those digits move its picture by more than a thousandth of a pixel, even where the doubles of its
// plane would do; the deep engine takes every digit, and the view's texts keep them at any depth. A
// new constant drops them.
TEST(ExploreNavigation, AJuliaConstantKeepsItsDigitsAndIsDeepWhereTheyCount) {
  view::View file;
  file.type = 102;
  file.left = "-1.05e-29";
  file.top = "7.5e-30";
  file.step = "5e-31";
  file.width = 40;
  file.height = 30;
  file.maxIter = 500;
  const std::string im = "1." + std::string(29, '0') + "1";  // 1 + 10^-30, whose double is 1
  file.paramRe = "0";
  file.paramIm = im;
  View v = ViewOfFile(file, view::StateOf(file), "julia.velomi");
  ASSERT_TRUE(IsDeep(v));
  EXPECT_EQ(DeepViewOf(v).paramIm, im);
  ASSERT_EQ(Pan(v, 3, 2), Change::kMoved);
  EXPECT_TRUE(IsDeep(v));
  EXPECT_EQ(DeepViewOf(v).paramIm, im);
  // Out: the program's engine once the digits move the picture by less than a thousandth of a
  // pixel (a step of 10^-27), the texts kept for saving; in again: deep with every digit.
  for (int outs = 0; IsDeep(v) && outs < 50; ++outs) ASSERT_EQ(ZoomAbout(v, 20, 15, 1 / 1.5), Change::kMoved);
  EXPECT_FALSE(IsDeep(v));
  EXPECT_GE(v.state.step, 1e-27);
  EXPECT_LT(v.state.step, 1.5e-27);
  EXPECT_EQ(TextsOf(v).paramIm, im);
  ASSERT_EQ(ZoomAbout(v, 20, 15, 1.5), Change::kMoved);
  EXPECT_TRUE(IsDeep(v));
  EXPECT_EQ(DeepViewOf(v).paramIm, im);
  // Another constant in the record: its doubles, the texts no longer.
  v.state.paramIm = v.state.cIm = 0.5;
  EXPECT_EQ(TextsOf(v).paramIm, "0.5");
  EXPECT_EQ(view::DecimalToDouble(DeepViewOf(v).paramIm), 0.5);
}

}  // namespace
}  // namespace velomi::explore
