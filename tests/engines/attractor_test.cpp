#include "engines/attractor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/ext_model.h"
#include "support/harness.h"

namespace velomi {
namespace {

// The renderer tests the keyboard twice per point; with an empty script a run of `points` points
// ends at the test after the last plot.
long PatienceFor(long points) { return 2 * points - 1; }

int NonZeroPixels(const Platform& io) {
  int n = 0;
  for (auto p : io.gfx.Pixels()) n += p != 0;
  return n;
}

TEST(HaleyStep, FirstStepsFromProgramStart) {
  ProgramState s;
  const double expected[][2] = {{1.0, 0.0}, {-0.4, 0.3}, {1.076, -0.12}};
  double x = 0, y = 0;
  for (const auto& e : expected) {
    // x' = (y + 1) - x x 1.4 and y' = 0.3 x, each formed in the extended type and stored.
    const double ny = static_cast<double>(0.3_x * static_cast<Ext>(x));
    const double nx =
        static_cast<double>((static_cast<Ext>(y) + 1.0_x) - static_cast<Ext>(x) * static_cast<Ext>(x) * 1.4_x);
    x = nx;
    y = ny;
    HaleyStep(s);
    EXPECT_EQ(s.zRe, x);
    EXPECT_EQ(s.prevY, y);
    EXPECT_EQ(s.zIm, y);
    EXPECT_NEAR(s.zRe, e[0], 1e-15);
    EXPECT_NEAR(s.prevY, e[1], 1e-15);
  }
}

TEST(GingerbreadStep, AddsRootTwoTimesTheMagnitude) {
  ProgramState s;
  s.zRe = -0.2;
  s.prevY = -3.0;
  s.zIm = 99;
  GingerbreadStep(s);
  EXPECT_EQ(s.zRe, static_cast<double>((1.0_x + 3.0_x) + test::ModelSqrt(X(-0.2) * X(-0.2) + X(-0.2) * X(-0.2))));
  EXPECT_NEAR(s.zRe, 4.0 + std::sqrt(0.08), 1e-15);
  EXPECT_EQ(s.prevY, -0.2);
  EXPECT_EQ(s.zIm, -0.2);
}

TEST(RenderAttractor, GingerbreadManStartsAtItsOwnPointAndPlotsAtFixedPositions) {
  test::Harness h("", PatienceFor(1));
  h.s.fractalType = 4;
  h.s.zRe = 7;
  h.s.prevY = 7;
  h.s.counter = 41;
  h.s.offsetX = 100;  // neither the offsets nor the region move the plot
  h.s.left = 3;
  h.io->InitGraph(2);
  h.io->gfx.PutPixel(0, 0, 9);  // the screen is not cleared
  EXPECT_EQ(h.Run(RenderAttractor), 0);
  EXPECT_EQ(h.s.counter, 42);
  EXPECT_EQ(h.io->gfx.GetPixel(344, 343), 42);
  EXPECT_EQ(h.io->gfx.GetPixel(0, 0), 9);
  EXPECT_EQ(NonZeroPixels(*h.io), 2);
}

TEST(RenderAttractor, NthPointHasTheColourOfTheCounterCarriedOn) {
  // Points overlap, so each run checks the pixel of its last point against a replay of the orbit.
  for (int type : {3, 4}) {
    for (long points : {1L, 2L, 5L, 6L, 7L, 256L, 300L}) {
      ProgramState replay;
      replay.zRe = 0.1;
      replay.prevY = 0.05;
      if (type == 4) {
        replay.zRe = -0.2;
        replay.prevY = -3.0;
      }
      for (long i = 0; i < points; ++i) type == 3 ? HaleyStep(replay) : GingerbreadStep(replay);
      const Ext x = replay.zRe, y = replay.prevY;
      const int column = type == 3 ? static_cast<int>(test::ModelInt(test::ModelNearbyint(230.0_x * x + 310.0_x)))
                                   : static_cast<int>(test::ModelInt(test::ModelNearbyint(15.0_x * x + 280.0_x)));
      const int row = type == 3 ? static_cast<int>(test::ModelInt(test::ModelNearbyint(310.0_x - 530.0_x * y)))
                                : static_cast<int>(test::ModelInt(test::ModelNearbyint(340.0_x - 15.0_x * y)));

      test::Harness h("", PatienceFor(points));
      h.s.fractalType = static_cast<i16>(type);
      h.s.zRe = 0.1;
      h.s.prevY = 0.05;
      h.s.counter = -6;  // 65530: the count wraps to 0 at the sixth point
      h.io->InitGraph(2);
      EXPECT_EQ(h.Run(RenderAttractor), 0);
      EXPECT_EQ(h.s.zRe, replay.zRe);
      EXPECT_EQ(h.s.counter, static_cast<i16>(-6 + points));
      EXPECT_EQ(h.io->gfx.GetPixel(column, row), (250 + points) % 256) << type << " " << points;
    }
  }
}

TEST(RenderAttractor, AnAcceptedZoomRestartsTheGingerbreadOrbitButNotHaley) {
  for (int type : {3, 4}) {
    // Z after the 100th point (the 199th keyboard test); z and Enter accept a smaller region. The
    // restarted picture then draws one point before the script runs out.
    test::Harness h("{poll:198}Zz{enter}", 1);
    h.s.fractalType = static_cast<i16>(type);
    h.s.width = 640;
    h.s.height = 480;
    h.s.step = 0.0078125;
    h.io->InitGraph(2);
    EXPECT_EQ(h.Run(RenderAttractor), 0) << type;
    EXPECT_EQ(h.s.zoomAccepted, 0) << type;
    EXPECT_EQ(h.s.step, 0.0078125 * 638 / 640) << type;
    EXPECT_EQ(h.s.counter, 101) << type;

    ProgramState replay;
    if (type == 3) {
      for (int i = 0; i < 101; ++i) HaleyStep(replay);  // the orbit simply went on
    } else {
      replay.zRe = -0.2;
      replay.prevY = -3.0;
      GingerbreadStep(replay);  // the first point again, drawn over the old picture
      EXPECT_EQ(h.io->gfx.GetPixel(344, 343), 101);
      int drawn = 0;
      for (auto p : h.io->gfx.Pixels()) drawn += p != 0;
      EXPECT_GT(drawn, 10);  // the screen was not cleared (one pixel if it had been)
    }
    EXPECT_EQ(h.s.zRe, replay.zRe) << type;
    EXPECT_EQ(h.s.prevY, replay.prevY) << type;
  }
}

TEST(RenderAttractor, HaleyAfterAGingerbreadManRunsAwayWithoutFailing) {
  test::Harness h("", PatienceFor(1000));
  h.s.fractalType = 4;
  h.io->InitGraph(2);
  EXPECT_EQ(h.Run(RenderAttractor), 0);
  const double gx = h.s.zRe;
  EXPECT_GT(std::fabs(gx), 2.0);  // far outside the Henon basin

  h.frontEnd = std::make_unique<ScriptedFrontEnd>(std::vector<ScriptItem>{}, PatienceFor(1000000));
  h.io = std::make_unique<Platform>(*h.frontEnd, 1);
  h.io->InitGraph(2);
  h.s.fractalType = 3;
  h.s.counter = 0;
  EXPECT_EQ(h.Run(RenderAttractor), 0);
  EXPECT_EQ(h.s.counter, static_cast<i16>(1000000 % 65536));
  EXPECT_FALSE(std::isfinite(h.s.zRe));  // the orbit left every range and went on
}

}  // namespace
}  // namespace velomi
