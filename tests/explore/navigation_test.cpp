// The explorer's view arithmetic: points stay under the pointer, drags move by their pixels, the
// limit follows the program's rule, and the history returns the views it kept.
#include "explore/navigation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/kinds.h"
#include "engines/escape_time.h"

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

TEST(ExploreNavigation, ZoomStopsWhereDoublesNoLongerTellPixelsApart) {
  View v = StartView(320, 240);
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

}  // namespace
}  // namespace velomi::explore
