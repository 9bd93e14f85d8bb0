#include "engines/ifs_render.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

#include "core/real48.h"
#include "support/harness.h"

namespace velomi {
namespace {

using Row = std::array<Ext, kIfsColumns>;  // A, B, C, D, E, F, P

void SetRow(ProgramState& s, int row, const Row& values) {
  for (int c = 0; c < kIfsColumns; ++c) s.ifs.cell[c][row] = ToReal48(values[c]);
}

void FillFern(ProgramState& s) {
  s.ifs = IfsTable{};
  SetRow(s, 1, {0, 0, 0, 0.16_x, 0, 0, 0.01_x});
  SetRow(s, 2, {0.85_x, 0.04_x, -0.04_x, 0.85_x, 0, 1.6_x, 0.86_x});
  SetRow(s, 3, {0.2_x, -0.26_x, 0.23_x, 0.22_x, 0, 1.6_x, 0.93_x});
  SetRow(s, 4, {-0.15_x, 0.28_x, 0.26_x, 0.24_x, 0, 0.44_x, 1});
}

// The renderer tests the keyboard twice per point; with an empty script a run of `points` points
// ends at the test after the last plot.
long PatienceFor(long points) { return 2 * points - 1; }

TEST(IfsPlacement, EachTypeHasItsOwnPlacementOnA640By480Screen) {
  const struct {
    i16 type, scale, x, y;
  } cases[] = {{7, 35, 280, 450}, {107, 35, 280, 450}, {8, 340, 280, 299}, {108, 340, 280, 299},
               {9, 34, 280, 429}, {109, 34, 280, 429}, {10, 20, 280, 480}, {110, 20, 280, 480}};
  for (const auto& c : cases) {
    test::Harness h("", PatienceFor(1));
    h.s.fractalType = c.type;
    h.s.width = 640;
    h.io->InitGraph(2);
    EXPECT_EQ(h.Run(RenderIfs), 0);
    EXPECT_EQ(h.s.ifsScale, c.scale) << c.type;
    EXPECT_EQ(h.s.offsetX, c.x) << c.type;
    EXPECT_EQ(h.s.offsetY, c.y) << c.type;
  }
  // The picture width and the screen size enter separately; ties go to the even neighbour.
  test::Harness h;
  h.io->InitGraph(0);  // 320 x 200: maxX 319, maxY 199
  h.s.fractalType = 8;
  h.s.width = 32;  // 32 x 0.53125 = 17
  SetIfsPlacement(h.s, *h.io);
  EXPECT_EQ(h.s.ifsScale, 17);
  EXPECT_EQ(h.s.offsetX, 140);  // 139.5625
  EXPECT_EQ(h.s.offsetY, 124);  // 124.375
  h.s.fractalType = 9;
  h.s.width = 30;  // 1.575
  SetIfsPlacement(h.s, *h.io);
  EXPECT_EQ(h.s.ifsScale, 2);
  EXPECT_EQ(h.s.offsetY, 178);  // 178.27
}

TEST(IfsPlacement, AnAcceptedZoomKeepsThePlacement) {
  test::Harness h("", PatienceFor(1));
  h.s.fractalType = 7;
  h.s.ifsScale = 38;
  h.s.offsetX = 100;
  h.s.offsetY = 200;
  h.s.zoomAccepted = 1;
  h.io->InitGraph(2);
  EXPECT_EQ(h.Run(RenderIfs), 0);
  EXPECT_EQ(h.s.zoomAccepted, 0);
  EXPECT_EQ(h.s.ifsScale, 38);
  EXPECT_EQ(h.s.offsetX, 100);
  EXPECT_EQ(h.s.offsetY, 200);
}

TEST(ChooseIfsRow, TakesTheLastRowWhoseIntervalHoldsTheNumber) {
  ProgramState s;
  SetRow(s, 0, {0, 0, 0, 0, 0, 0, 0.25_x});
  SetRow(s, 1, {0, 0, 0, 0, 0, 0, 0.5_x});
  SetRow(s, 2, {0, 0, 0, 0, 0, 0, 0.4_x});  // never above the row before: never chosen
  SetRow(s, 3, {0, 0, 0, 0, 0, 0, 0.75_x});
  SetRow(s, 4, {0, 0, 0, 0, 0, 0, 0.9_x});
  // Row 5 stays 0: numbers from 0.9 on match nothing.
  // Row 5 (P = 0) never matches, so 5 as the previous row shows when nothing matched.
  const struct {
    double r;
    i16 expected;
  } cases[] = {{0.1, 0}, {0.3, 1},  {0.45, 3}, {0.5, 3}, {0.8, 4},    // 0.45 is in rows 1 and 3: the last wins
               {0.0, 5}, {0.25, 5}, {0.75, 5}, {0.9, 5}, {0.95, 5}};  // equal to a P value, or above them all
  for (const auto& c : cases) EXPECT_EQ(ChooseIfsRow(s, c.r, 5), c.expected) << c.r;

  // The P cells are compared at their full 40-bit value: 0.86 is stored just below the double 0.86,
  // 0.93 and 0.01 just above theirs.
  FillFern(s);
  EXPECT_EQ(ChooseIfsRow(s, 0.86, 0), 3);
  EXPECT_EQ(ChooseIfsRow(s, 0.93, 0), 3);
  EXPECT_EQ(ChooseIfsRow(s, 0.01, 0), 1);
  EXPECT_EQ(ChooseIfsRow(s, 0.5, 0), 2);
  EXPECT_EQ(ChooseIfsRow(s, 0.999999, 0), 4);
}

TEST(RenderIfs, TheEleventhPointIsTheFirstDrawnAndTheCountWraps) {
  // Two constant maps onto the same point, told apart by their colours 10 and 30. The pixel shows
  // the colour of the last point drawn; the random numbers are replayed from the same seed.
  auto colourOfPoint = [](long n) {
    ScriptedFrontEnd fe({});
    Platform replay(fe, 12345);
    double r = 0;
    for (long i = 0; i < n; ++i) r = replay.Random();
    return r < 0.5 ? 10 : 30;
  };
  const struct {
    long points;
    long lastDrawn;  // 0: none
  } cases[] = {{10, 0}, {11, 11}, {12, 12}, {65535, 65535}, {65536 + 10, 65535}, {65536 + 11, 65536 + 11}};
  for (const auto& c : cases) {
    test::Harness h("", PatienceFor(c.points));
    h.s.fractalType = 107;
    SetRow(h.s, 0, {0, 0, 0, 0, 1, 2, 0.5_x});
    SetRow(h.s, 1, {0, 0, 0, 0, 1, 2, 1});
    h.io->InitGraph(2);
    EXPECT_EQ(h.Run(RenderIfs), 0);
    EXPECT_EQ(h.s.auxCounter, static_cast<i16>(c.points & 0xFFFF));
    EXPECT_EQ(h.io->gfx.GetPixel(315, 380), c.lastDrawn ? colourOfPoint(c.lastDrawn) : 0) << c.points;
    int drawn = 0;
    for (auto p : h.io->gfx.Pixels()) drawn += p != 0;
    EXPECT_EQ(drawn, c.lastDrawn ? 1 : 0) << c.points;
  }
}

// Screen box of the points of a picture: the corners of a box that every row maps into itself
// bound the whole attractor, since the maps are affine.
struct Box {
  Ext x0, x1, y0, y1;
};

bool RowsMapBoxIntoItself(const ProgramState& s, const Box& b, std::set<int> rows) {
  for (int r : rows) {
    auto v = [&](int c) { return FromReal48(s.ifs.cell[c][r]); };
    for (Ext x : {b.x0, b.x1}) {
      for (Ext y : {b.y0, b.y1}) {
        const Ext nx = v(kIfsA) * x + v(kIfsB) * y + v(kIfsE);
        const Ext ny = v(kIfsC) * x + v(kIfsD) * y + v(kIfsF);
        if (nx < b.x0 || nx > b.x1 || ny < b.y0 || ny > b.y1) return false;
      }
    }
  }
  return true;
}

TEST(RenderIfs, FernShowsItsFourColoursInsideItsBox) {
  test::Harness h("", PatienceFor(200000));
  h.s.fractalType = 7;
  h.s.zRe = 0;
  h.s.zIm = 0.5;
  FillFern(h.s);
  const Box box{-3.9_x, 3.9_x, -0.8_x, 11.8_x};
  ASSERT_TRUE(RowsMapBoxIntoItself(h.s, box, {1, 2, 3, 4}));
  h.io->InitGraph(2);
  h.io->gfx.PutPixel(0, 0, 99);
  EXPECT_EQ(h.Run(RenderIfs), 0);

  std::set<int> colours;
  bool inside = true;
  for (int y = 0; y <= h.io->gfx.MaxY(); ++y) {
    for (int x = 0; x <= h.io->gfx.MaxX(); ++x) {
      const int c = h.io->gfx.GetPixel(x, y);
      if (c == 0) continue;
      colours.insert(c);
      if (x < 280 + 35 * box.x0 - 1 || x > 280 + 35 * box.x1 + 1 || y < 450 - 35 * box.y1 - 1 ||
          y > 450 - 35 * box.y0 + 1)
        inside = false;
    }
  }
  EXPECT_EQ(colours, (std::set<int>{30, 50, 70, 90}));  // the cleared screen lost the 99
  EXPECT_TRUE(inside);
}

TEST(RenderIfs, AFarStartingPointIsNotPlottedAndTheGameGoesOn) {
  test::Harness h("", PatienceFor(1000000));
  h.s.fractalType = 7;
  h.s.zRe = 1e300;
  h.s.zIm = -1e300;
  FillFern(h.s);
  h.io->InitGraph(2);
  EXPECT_EQ(h.Run(RenderIfs), 0);
  // The point came back to the fern and the fern was drawn.
  EXPECT_LT(std::fabs(h.s.zRe), 4.0);
  EXPECT_LT(std::fabs(h.s.zIm), 12.0);
  int drawn = 0;
  for (auto p : h.io->gfx.Pixels()) drawn += p != 0;
  EXPECT_GT(drawn, 10000);
}

TEST(RenderIfs, AnAcceptedZoomStartsAgainWithTheNewPlacement) {
  // Z after the 50th point; the box moves one pixel right and Enter accepts. The restarted picture
  // clears the screen and counts from 0 again; it draws 20 points before the script runs out.
  test::Harness h("{poll:98}Z{right}{enter}", PatienceFor(20));
  test::SetStartDefaults(h.s);
  h.s.fractalType = 7;
  FillFern(h.s);
  h.io->InitGraph(2);
  EXPECT_EQ(h.Run(RenderIfs), 0);
  EXPECT_EQ(h.s.zoomAccepted, 0);
  EXPECT_EQ(h.s.offsetX, 279);
  EXPECT_EQ(h.s.offsetY, 450);
  EXPECT_EQ(h.s.ifsScale, 35);
  EXPECT_EQ(h.s.auxCounter, 20);
  int drawn = 0;
  for (auto p : h.io->gfx.Pixels()) drawn += p != 0;
  EXPECT_LE(drawn, 10);

  // Leaving after the restart ends the renderer.
  test::Harness q("{poll:98}Z{right}{enter}{poll:10}q{space}", 1000);
  test::SetStartDefaults(q.s);
  q.s.fractalType = 7;
  FillFern(q.s);
  q.io->InitGraph(2);
  EXPECT_EQ(q.Run(RenderIfs), -1);
  EXPECT_EQ(q.s.quitToSetup, 1);
  EXPECT_EQ(q.s.auxCounter, 6);
}

TEST(RenderIfs, ARowLeftOutsideTheTableMovesNothing) {
  // An empty table matches no row, so the row left by other work stays selected.
  test::Harness h("", PatienceFor(1000));
  h.s.fractalType = 107;
  h.s.cursorRow = 10;
  h.s.zRe = 0.25;
  h.s.zIm = 0.5;
  h.io->InitGraph(2);
  EXPECT_EQ(h.Run(RenderIfs), 0);
  EXPECT_EQ(h.s.cursorRow, 10);
  EXPECT_EQ(h.s.zRe, 0.25);
  EXPECT_EQ(h.s.zIm, 0.5);
}

}  // namespace
}  // namespace velomi
