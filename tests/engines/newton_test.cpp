#include "engines/newton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "engines/newton_pixel.h"
#include "support/harness.h"

namespace velomi {
namespace {

constexpr double kStep = 0.0078125;
constexpr double kLeft = -2.5;
constexpr double kTop = 1.875;

// The Newton picture written out plainly, one named temporary per product, as a check on the
// renderer's arithmetic. Returns the colour of the pixel, or -1 when it is not drawn.
int ReferenceColour(int column, int row, double step = kStep, double left = kLeft, double top = kTop) {
  Ext startRe = (Ext)column * (Ext)step + (Ext)left;
  Ext startIm = (Ext)row * (Ext)step - (Ext)top;
  startRe = startRe + 1e-90_x;
  startIm = startIm + 1e-90_x;
  double zr = (double)startRe;
  double zi = (double)startIm;
  int n = 0;
  for (;;) {
    Ext x = zr;
    Ext y = zi;
    Ext x4 = x;
    x4 = x4 * x;
    x4 = x4 * x;
    x4 = x4 * x;
    Ext y4 = y;
    y4 = y4 * y;
    y4 = y4 * y;
    y4 = y4 * y;
    Ext mixed = 2.0_x;
    mixed = mixed * x;
    mixed = mixed * x;
    mixed = mixed * y;
    mixed = mixed * y;
    Ext d = x4 + y4;
    d = d + mixed;
    d = d * 3.0_x;
    Ext re = 2.0_x * x;
    re = re / 3.0_x;
    re = re + (x * x - y * y) / d;
    Ext cross = -2.0_x;
    cross = cross * x;
    cross = cross * y;
    Ext im = 2.0_x * y;
    im = im / 3.0_x;
    im = im + cross / d;
    double newRe = (double)re;
    double newIm = (double)im;
    n = n + 1;
    bool same = newRe == zr && newIm == zi;
    zr = newRe;
    zi = newIm;
    if (same) break;
    if (n == 100000) return -1;
  }
  if (zr == 1.0 && zi == 0.0) return (n + 40) % 256;
  if (zi < 0) return (n + 120) % 256;
  if (zi > 0) return (n + 200) % 256;
  return -1;
}

void SetDefaultView(ProgramState& s) {
  test::SetStartDefaults(s);
  s.fractalType = 6;
  s.offsetX = 2;
  s.offsetY = 2;
}

TEST(NewtonPixel, DefaultViewPixelsSettleAsKnown) {
  const NewtonPixel origin = ComputeNewtonPixel(kStep, kLeft, kTop, 320, 240);
  EXPECT_EQ(origin.count, 1025);
  EXPECT_TRUE(origin.drawn);
  EXPECT_EQ(origin.colour % 256, 121);
  EXPECT_NEAR(origin.zRe, -0.5, 1e-15);
  EXPECT_NEAR(origin.zIm, -std::sqrt(3.0) / 2, 1e-15);
  EXPECT_EQ(origin.zRe, origin.prevRe);
  EXPECT_EQ(origin.zIm, origin.prevIm);

  // The first step from (1E-90, 1E-90) needs the wide exponent range: x^4 is about 1E-360.
  double re = Store(0.0_x + 1e-90_x), im = re, pre = 0, pim = 0;
  NewtonStep(re, im, pre, pim);
  EXPECT_EQ(pre, 1e-90);
  EXPECT_NEAR(re / 6.6666666666666667e-91, 1.0, 1e-12);
  EXPECT_NEAR(im / -1.6666666666666667e179, 1.0, 1e-12);

  const NewtonPixel corner = ComputeNewtonPixel(kStep, kLeft, kTop, 2, 2);
  EXPECT_EQ(corner.count, 9);
  EXPECT_TRUE(corner.drawn);
  EXPECT_EQ(corner.colour % 256, 129);
}

TEST(NewtonPixel, ColourFollowsTheRootAndTheRealAxisIsLeftUndrawn) {
  // On the real axis right of the origin the iterates stay real and settle on 1.
  const NewtonPixel real = ComputeNewtonPixel(0.0, 1.5, 0.0, 0, 0);
  ASSERT_TRUE(real.drawn);
  EXPECT_EQ(real.zRe, 1.0);
  EXPECT_EQ(real.zIm, 0.0);
  EXPECT_EQ(real.colour, real.count + 40);
  // Upper half: the root -1/2 + i sqrt(3)/2.
  const NewtonPixel upper = ComputeNewtonPixel(0.0, -1.0, -1.0, 0, 0);
  ASSERT_TRUE(upper.drawn);
  EXPECT_GT(upper.zIm, 0);
  EXPECT_EQ(upper.colour, upper.count + 200);
}

TEST(NewtonPixel, NonNumbersAreGivenUpAndLeftUndrawn) {
  const double inf = INFINITY;
  const struct { double step, left, top; } cases[] = {{kStep, NAN, kTop}, {inf, kLeft, kTop}, {kStep, kLeft, -inf}};
  for (const auto& c : cases) {
    const NewtonPixel p = ComputeNewtonPixel(c.step, c.left, c.top, 2, 2);
    EXPECT_FALSE(p.drawn) << c.step << " " << c.left << " " << c.top;
    EXPECT_LE(p.count, kNewtonStepLimit);
  }
}

// Compares the screen with the reference; `drawnOnly` limits the check to the pixels of pass 0.
int CountMismatches(const ProgramState& s, const Platform& io, bool passZeroOnly) {
  int mismatches = 0;
  for (int column = 2; column <= s.width + 1; ++column) {
    for (int row = 2; row <= s.height + 1; ++row) {
      int expected = ReferenceColour(column, row, s.step, s.left, s.top);
      if (expected < 0) expected = 0;
      if (passZeroOnly && (column % 2 != 0 || row % 2 != 0)) expected = 0;
      if (io.gfx.GetPixel(column - s.offsetX, row - s.offsetY) != expected) ++mismatches;
    }
  }
  return mismatches;
}

TEST(RenderNewton, DefaultPictureMatchesTheReferencePixelForPixel) {
  test::Harness h("");
  SetDefaultView(h.s);
  h.io->InitGraph(2);
  h.io->gfx.PutPixel(5, 5, 77);  // the picture starts from a cleared screen
  EXPECT_EQ(h.Run(RenderNewton), -1);
  EXPECT_EQ(CountMismatches(h.s, *h.io, false), 0);
  EXPECT_EQ(h.io->StopSoundCount(), 1u);
  EXPECT_EQ(h.s.pass, 4);
}

TEST(RenderNewton, FirstPassDrawsEveryOtherColumnAndRow) {
  // The run ends at the first poll after the last pixel of pass 0.
  test::Harness h("", 320 * 240 - 1);
  SetDefaultView(h.s);
  h.io->InitGraph(2);
  EXPECT_EQ(h.Run(RenderNewton), 0);
  EXPECT_EQ(h.s.pass, 0);
  EXPECT_EQ(h.s.scanX, 640);
  EXPECT_EQ(h.s.scanY, 480);
  EXPECT_EQ(CountMismatches(h.s, *h.io, true), 0);
}

TEST(RenderNewton, SecondCodeOfPageDownLeavesForTheSetupScreen) {
  // PgDn after the sixth pixel: its zero byte is read there, its code 81 ("Q") after the seventh.
  // Space then leaves the setup screen.
  test::Harness h("{poll:5}{pgdn}{space}");
  SetDefaultView(h.s);
  h.io->InitGraph(2);
  EXPECT_EQ(h.Run(RenderNewton), -1);
  EXPECT_EQ(h.s.quitToSetup, 1);
  EXPECT_EQ(h.s.scanX, 2);
  EXPECT_EQ(h.s.scanY, 14);
  EXPECT_EQ(h.io->StopSoundCount(), 0u);
}

TEST(RenderNewton, AnAcceptedZoomStartsThePictureAgainWithTheNewRegion) {
  // Z opens the box after pixel 1000; z shrinks it by one pixel a side and Enter accepts.
  test::Harness h("{poll:999}Zz{enter}");
  SetDefaultView(h.s);
  h.io->InitGraph(2);
  EXPECT_EQ(h.Run(RenderNewton), -1);
  EXPECT_EQ(h.s.zoomAccepted, 0);
  EXPECT_EQ(h.s.step, 0.0078125 * 638 / 640);
  EXPECT_EQ(h.s.left, -2.5 + 0.0078125);
  EXPECT_EQ(CountMismatches(h.s, *h.io, false), 0);
  EXPECT_EQ(h.io->StopSoundCount(), 1u);
}

TEST(RenderNewton, LeavingAfterAZoomRestartEndsTheRenderer) {
  test::Harness h("{poll:9}Zz{enter}{poll:9}q{space}");
  SetDefaultView(h.s);
  h.io->InitGraph(2);
  EXPECT_EQ(h.Run(RenderNewton), -1);
  EXPECT_EQ(h.s.quitToSetup, 1);
  EXPECT_EQ(h.s.pass, 0);
  EXPECT_EQ(h.s.scanY, 2 + 2 * 9);  // the tenth pixel of the new picture
  EXPECT_EQ(h.io->StopSoundCount(), 0u);
}

TEST(RenderNewton, AScanLimitNearTheTopOf16BitsEndsThePass) {
  test::Harness h("");
  SetDefaultView(h.s);
  h.s.width = 32767;
  h.s.height = 1;
  h.io->InitGraph(2);
  EXPECT_EQ(h.Run(RenderNewton), -1);
  EXPECT_EQ(h.s.pass, 4);
  EXPECT_EQ(h.s.scanX, 32767);
}

TEST(RenderNewton, OtherKeysAreSwallowedAndTheDrawingGoesOn) {
  test::Harness h("{poll:5}x{poll:1000}{f1}");
  SetDefaultView(h.s);
  h.io->InitGraph(2);
  EXPECT_EQ(h.Run(RenderNewton), -1);
  EXPECT_EQ(h.s.lastKey, 59);  // the F1 code, read as a key of its own
  EXPECT_EQ(h.s.quitToSetup, 0);
  EXPECT_EQ(h.io->StopSoundCount(), 1u);
  EXPECT_EQ(h.s.pass, 4);
}

// The renderer calls the tools of the table it is given, the way back to the setup screen too.
TEST(RenderNewton, CallsTheToolsOfItsTable) {
  test::Harness h("{poll:5}c{poll:5}i{poll:5}L{poll:5}Z{poll:5}o");
  SetDefaultView(h.s);
  h.io->InitGraph(2);
  std::string calls;
  auto fake = [&calls](char name) { return [&calls, name](ProgramState&, Platform&) { calls += name; }; };
  h.tools = {fake('z'), fake('f'), fake('c'), fake('l'), fake('o'), fake('j'), fake('i'), fake('h'), fake('s')};
  EXPECT_EQ(h.Run(RenderNewton), -1);
  EXPECT_EQ(calls, "cilzo");
  EXPECT_EQ(h.s.quitToSetup, 1);
  EXPECT_EQ(h.io->StopSoundCount(), 0u);
}

}  // namespace
}  // namespace velomi
