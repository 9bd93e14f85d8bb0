#include "tools/zoom.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/harness.h"

namespace velomi {
namespace {

// A colour of the test picture; never one of the frame colours 15 and 150.
int PatternColour(int x, int y) { return 20 + (x * 7 + y * 13) % 100; }

// A box over a patterned picture: start-up state, the screen of `mode`, the picture centred as the
// graphics start centres it, and the screen captured at every {shot:NAME}.
struct BoxRun {
  explicit BoxRun(const std::string& keys, int mode = 2, i16 width = 640, i16 height = 480) : h(keys) {
    test::SetStartDefaults(h.s);
    h.s.width = width;
    h.s.height = height;
    h.io->InitGraph(mode);
    GraphicsSurface& gfx = h.io->gfx;
    h.s.offsetX = Low16(width / 2 - gfx.MaxX() / 2);
    h.s.offsetY = Low16(height / 2 - gfx.MaxY() / 2);
    for (int y = 0; y <= gfx.MaxY(); ++y)
      for (int x = 0; x <= gfx.MaxX(); ++x) gfx.PutPixel(x, y, PatternColour(x, y));
    before = gfx.Pixels();
    h.frontEnd->onShot = [this](const std::string& name) { shots[name] = h.io->gfx.Pixels(); };
  }
  BoxRun(const BoxRun&) = delete;
  BoxRun& operator=(const BoxRun&) = delete;

  int Plane() { return h.Run(ChoosePlaneZoom); }
  int Ifs() { return h.Run(ChooseIfsZoom); }
  int Shot(const std::string& name, int x, int y) const {
    const auto& p = shots.at(name);
    return p[static_cast<std::size_t>(y) * static_cast<std::size_t>(h.io->gfx.Width()) + static_cast<std::size_t>(x)];
  }
  bool ScreenUnchanged() const { return h.io->gfx.Pixels() == before; }

  test::Harness h;
  std::vector<std::uint8_t> before;
  std::map<std::string, std::vector<std::uint8_t>> shots;
};

std::string Repeat(const std::string& keys, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += keys;
  return out;
}

// The region that an accepted box of this inset and displacement gives, from the old region.
struct Region {
  double left, top, step;
};
Region Accepted(double left, double top, double step, int width, int inset, int dx, int dy, int verticalInset) {
  const Ext st = X(step);
  Region r;
  r.left = Store((static_cast<Ext>(dx) * st + X(left)) + static_cast<Ext>(inset) * st);
  r.top = Store((X(top) - static_cast<Ext>(dy) * st) - static_cast<Ext>(verticalInset) * st);
  r.step = Store((static_cast<Ext>(width - inset) * st - static_cast<Ext>(inset) * st) / static_cast<Ext>(width));
  return r;
}

TEST(ZoomBox, VerticalInsetFollowsTheAspectRatioAsEachBoxHoldsIt) {
  struct Case {
    i16 width, height, inset, plane, ifs;
  } cases[] = {{640, 480, 80, 60, 60}, {640, 480, 2, 1, 2}, {640, 480, 24, 18, 18},
               {320, 200, 12, 7, 7},   {640, 480, 0, 0, 0}, {1024, 768, 312, 234, 234}};
  for (const auto& c : cases) {
    EXPECT_EQ(PlaneVerticalInset(c.inset, c.width, c.height), c.plane) << c.width << "x" << c.height << " " << c.inset;
    EXPECT_EQ(IfsVerticalInset(c.inset, c.width, c.height), c.ifs) << c.width << "x" << c.height << " " << c.inset;
  }
}

TEST(PlaneZoom, BigStepThenEnterZoomsIntoTheFrame) {
  BoxRun run("{shot:first}Z{shot:zoomed}{enter}");
  run.h.s.pass = 3;
  run.h.s.zoomAccepted = 1;  // left over from an earlier box: cleared on entry, then set by the accept
  EXPECT_EQ(run.Plane(), -1);
  const ProgramState& s = run.h.s;
  EXPECT_EQ(s.left, -2.5 + 24 * 0.0078125);
  EXPECT_EQ(s.top, 1.875 - 18 * 0.0078125);
  EXPECT_EQ(s.step, Store(0.0078125_x * 592 / 640));
  EXPECT_EQ(s.zoomAccepted, 1);
  EXPECT_EQ(s.pass, 0);
  EXPECT_EQ(s.lastKey, 13);
  EXPECT_TRUE(run.ScreenUnchanged());

  // The untouched frame runs one pixel outside the picture (screen column and row 0; the right and
  // bottom lines fall off the screen); after Z it stands 24 columns and 18 rows further in.
  EXPECT_EQ(run.Shot("first", 0, 100), 150);
  EXPECT_EQ(run.Shot("first", 100, 0), 150);
  EXPECT_EQ(run.Shot("first", 639, 100), PatternColour(639, 100));
  for (auto [x, y] : {std::pair{24, 18}, {617, 463}, {300, 18}, {300, 463}, {24, 200}, {617, 200}})
    EXPECT_EQ(run.Shot("zoomed", x, y), 150) << x << "," << y;
  for (auto [x, y] : {std::pair{23, 200}, {25, 200}, {616, 200}, {618, 200}, {300, 17}, {300, 19}, {300, 464}})
    EXPECT_EQ(run.Shot("zoomed", x, y), PatternColour(x, y)) << x << "," << y;
  EXPECT_EQ(run.Shot("zoomed", 0, 100), PatternColour(0, 100));
}

TEST(PlaneZoom, KeysShapeAndMoveTheBox) {
  const std::string z16 = Repeat("Z", 16);
  struct Case {
    std::string keys;
    int inset, dx, dy;
  } cases[] = {
      {"Z{enter}", 24, 0, 0},
      {z16 + "{enter}", 312, 0, 0},                    // stops once 16 columns are left
      {z16 + Repeat("z", 10) + "{enter}", 319, 0, 0},  // stops with two columns inside
      {"zzzzzzzU{enter}", 7, 0, 0},                    // U needs an inset above 7
      {"zzzzzzzzUz{enter}", 1, 0, 0},
      {"u{right}{enter}", 0, 1, 0},  // u at 0 does nothing
      {"ZZu{space}", 47, 0, 0},      // Space accepts a changed box too
      {"{left}{up}{enter}", 0, -1, -1},
      {"{right}{down}{right}{enter}", 0, 2, 1},
      {"{shift+left}{shift+up}{enter}", 0, -12, -12},
      {"{shift+right}{shift+down}{right}{enter}", 0, 13, 12},
      {"KH{enter}", 0, -1, -1},  // the capitals have the arrows' codes
      {"MPP{enter}", 0, 1, 2},
      {"x7{code:27}Z{enter}", 24, 0, 0},  // other keys change nothing
  };
  for (const auto& c : cases) {
    BoxRun run(c.keys);
    EXPECT_EQ(run.Plane(), -1) << c.keys;
    const Region want =
        Accepted(-2.5, 1.875, 0.0078125, 640, c.inset, c.dx, c.dy, PlaneVerticalInset(c.inset, 640, 480));
    EXPECT_EQ(run.h.s.left, want.left) << c.keys;
    EXPECT_EQ(run.h.s.top, want.top) << c.keys;
    EXPECT_EQ(run.h.s.step, want.step) << c.keys;
    if (c.inset == 0) {
      EXPECT_EQ(run.h.s.step, 0.0078125) << c.keys;
    }
    EXPECT_EQ(run.h.s.zoomAccepted, 1) << c.keys;
    EXPECT_TRUE(run.ScreenUnchanged()) << c.keys;
  }
  // The step left by the narrowest box: two columns of the old 640.
  BoxRun narrow(z16 + Repeat("z", 10) + "{enter}");
  narrow.Plane();
  EXPECT_NEAR(narrow.h.s.step, 0.0078125 * 2 / 640, 1e-18);
  // Z needs more than 48 columns inside: 96 wide takes one Z and no second.
  BoxRun small("ZZ{enter}", 0, 96, 72);
  small.Plane();
  EXPECT_EQ(small.h.s.step, 0.0078125 / 2);
  EXPECT_TRUE(small.ScreenUnchanged());
}

TEST(PlaneZoom, LeavesOnlyByTheStatedKeys) {
  struct Case {
    std::string keys;
    int result;  // -1 when the box closed, 0 when it was still waiting for a key
    u8 lastKey;
    Flag accepted;
  } cases[] = {
      {"{enter}", 0, 13, 0},                 // Enter on an untouched box keeps it up
      {"{enter}{right}{enter}", -1, 13, 1},  // ... and it still takes keys
      {"{space}", -1, ' ', 0},               // Space on an untouched box closes it
      {"{right}{left}{space}", -1, ' ', 0},  // a move and its reverse: nothing to accept
      {"zu{enter}", 0, 13, 0},               // the same with the inset
      {"q", -1, 'q', 0},
      {"Zq", -1, 'q', 0},  // q drops a changed box
      {"ZQ", -1, 'Q', 0},
      {"{pgdn}", -1, 'Q', 0},  // Page Down's second code is Q
  };
  for (const auto& c : cases) {
    BoxRun run(c.keys);
    EXPECT_EQ(run.Plane(), c.result) << c.keys;
    EXPECT_EQ(run.h.s.lastKey, c.lastKey) << c.keys;
    EXPECT_EQ(run.h.s.zoomAccepted, c.accepted) << c.keys;
    if (!c.accepted) {
      EXPECT_EQ(run.h.s.left, -2.5) << c.keys;
      EXPECT_EQ(run.h.s.top, 1.875) << c.keys;
      EXPECT_EQ(run.h.s.step, 0.0078125) << c.keys;
    }
    if (c.result == -1) {
      EXPECT_TRUE(run.ScreenUnchanged()) << c.keys;
    }
  }
}

TEST(PlaneZoom, HugePicturesAndFarMovesKeepAndRestoreEveryScreenPixel) {
  // A saved view of 2000 x 1500 pixels on the 1024 x 768 screen: the whole frame lies off the
  // screen until it is moved onto it.
  BoxRun run(Repeat("{shift+right}", 42) + "{shot:moved}" + Repeat("{shift+left}", 250) + Repeat("{shift+up}", 150) +
                 "ZZ" + Repeat("{shift+down}", 400) + "{space}",
             4, 2000, 1500);
  EXPECT_EQ(run.h.s.offsetX, 489);
  EXPECT_EQ(run.h.s.offsetY, 367);
  EXPECT_EQ(run.Plane(), -1);
  // dx 504 puts the left line on screen column 1 + 504 - 489.
  EXPECT_EQ(run.Shot("moved", 16, 300), 150);
  EXPECT_EQ(run.Shot("moved", 15, 300), PatternColour(15, 300));
  EXPECT_EQ(run.Shot("moved", 17, 300), PatternColour(17, 300));
  EXPECT_TRUE(run.ScreenUnchanged());
  EXPECT_EQ(run.h.s.zoomAccepted, 1);
  const Region want =
      Accepted(-2.5, 1.875, 0.0078125, 2000, 48, 504 - 3000, -1800 + 4800, PlaneVerticalInset(48, 2000, 1500));
  EXPECT_EQ(run.h.s.left, want.left);
  EXPECT_EQ(run.h.s.top, want.top);

  // A box as large as a 16-bit size allows, over a small screen.
  BoxRun big("Z{shift+left}{shift+down}{space}", 0, 32000, 30000);
  EXPECT_EQ(big.Plane(), -1);
  EXPECT_TRUE(big.ScreenUnchanged());
}

TEST(IfsZoom, AcceptMovesTheOriginAndScales) {
  struct Case {
    std::string keys;
    i16 scale, offsetX, offsetY;
  } cases[] = {
      {"Z{enter}", 38, 1, 1 - 18},  // round(35 x 640 / 592)
      {"{right}{right}{down}{enter}", 35, 1 - 2, 1 - 1},
      {"{shift+left}{shift+up}{space}", 35, 1 + 12, 1 + 12},
      {"zz{enter}", 35, 1, 1 - 2},    // inset 2 gives vertical inset 2 here
      {"q{right}{enter}", 35, 0, 1},  // q does not end this box
      {"H{enter}", 35, 1, 2},
  };
  for (const auto& c : cases) {
    BoxRun run(c.keys);
    run.h.s.ifsScale = 35;
    run.h.s.zoomAccepted = 1;
    EXPECT_EQ(run.Ifs(), -1) << c.keys;
    EXPECT_EQ(run.h.s.ifsScale, c.scale) << c.keys;
    EXPECT_EQ(run.h.s.offsetX, c.offsetX) << c.keys;
    EXPECT_EQ(run.h.s.offsetY, c.offsetY) << c.keys;
    EXPECT_EQ(run.h.s.zoomAccepted, 1) << c.keys;
    EXPECT_EQ(run.h.s.pass, 0) << c.keys;
    EXPECT_EQ(run.h.s.left, -2.5) << c.keys;
    EXPECT_EQ(run.h.s.step, 0.0078125) << c.keys;
    EXPECT_TRUE(run.ScreenUnchanged()) << c.keys;
    EXPECT_EQ(run.h.io->gfx.Color(), 15) << c.keys;
  }
}

TEST(IfsZoom, FrameIsCentredOnTheScreen) {
  BoxRun run("{shot:first}Z{shot:zoomed}{space}");
  run.h.s.ifsScale = 35;
  EXPECT_EQ(run.Ifs(), -1);
  EXPECT_EQ(run.Shot("first", 0, 100), 15);
  EXPECT_EQ(run.Shot("first", 100, 0), 15);
  EXPECT_EQ(run.Shot("first", 639, 100), PatternColour(639, 100));
  for (auto [x, y] : {std::pair{24, 18}, {616, 462}, {300, 18}, {300, 462}, {24, 200}, {616, 200}})
    EXPECT_EQ(run.Shot("zoomed", x, y), 15) << x << "," << y;
  for (auto [x, y] : {std::pair{617, 200}, {300, 463}, {23, 200}})
    EXPECT_EQ(run.Shot("zoomed", x, y), PatternColour(x, y)) << x << "," << y;
  EXPECT_TRUE(run.ScreenUnchanged());
}

TEST(IfsZoom, LeavesOnlyOnSpaceOrAnAccept) {
  for (const std::string keys : {"{enter}", "q", "Q", "{right}{left}{enter}"}) {
    BoxRun run(keys);
    run.h.s.ifsScale = 35;
    EXPECT_EQ(run.Ifs(), 0) << keys;  // still waiting for a key
    EXPECT_EQ(run.h.s.zoomAccepted, 0) << keys;
    EXPECT_EQ(run.h.s.ifsScale, 35) << keys;
  }
  BoxRun run("{right}{left}{space}");
  run.h.s.ifsScale = 35;
  EXPECT_EQ(run.Ifs(), -1);
  EXPECT_EQ(run.h.s.zoomAccepted, 0);
  EXPECT_EQ(run.h.s.offsetX, 1);
  EXPECT_TRUE(run.ScreenUnchanged());
}

TEST(IfsZoom, ScaleStaysPositiveAtTheTopOfItsRange) {
  BoxRun near("Z{enter}");
  near.h.s.ifsScale = 32000;  // 32000 x 640 / 592 is beyond 16 bits
  near.Ifs();
  EXPECT_EQ(near.h.s.ifsScale, 32767);

  // Repeated deepest zooms: 35 x 40 = 1400, then the top of the range, where it stays.
  BoxRun run("");
  run.h.s.ifsScale = 35;
  for (int i = 0; i < 5; ++i) {
    run.h.Keys(Repeat("Z", 13) + "{enter}");
    EXPECT_EQ(run.Ifs(), -1);
    EXPECT_GT(run.h.s.ifsScale, 0) << i;
    if (i == 0) {
      EXPECT_EQ(run.h.s.ifsScale, 1400);
    }
  }
  EXPECT_EQ(run.h.s.ifsScale, 32767);
}

TEST(IfsZoom, HugePicturesAndFarMovesKeepAndRestoreEveryScreenPixel) {
  BoxRun run(Repeat("{shift+right}", 42) + "{shot:moved}" + Repeat("{shift+left}", 300) + Repeat("{shift+down}", 200) +
                 "{space}",
             4, 2000, 1500);
  run.h.s.ifsScale = 35;
  EXPECT_EQ(run.Ifs(), -1);
  // Lx = 511 - 1000; dx 504 puts the left line on screen column -489 + 1 + 504.
  EXPECT_EQ(run.Shot("moved", 16, 300), 15);
  EXPECT_EQ(run.Shot("moved", 15, 300), PatternColour(15, 300));
  EXPECT_TRUE(run.ScreenUnchanged());
  EXPECT_EQ(run.h.s.offsetX, Low16(489 - (504 - 3600)));
  EXPECT_EQ(run.h.s.offsetY, Low16(367 - 2400));
}

}  // namespace
}  // namespace velomi
