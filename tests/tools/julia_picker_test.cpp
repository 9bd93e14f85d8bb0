/*
 * Plays scripted keys into PickJuliaConstant and checks the state, the final screen and the shots
 * taken on the way. PickRun's constructor sets up the start state and a patterned screen; a test
 * may then change the state before Run plays the keys, and the shots can be read only afterwards.
 * Screen (x, y) stands for scan (x + 1, y + 1), as both offsets are 1. The preview tests compare
 * the picker's small Julia picture pixel by pixel with an iteration of their own.
 */
#include "tools/julia_picker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/harness.h"

namespace velomi {
namespace {

// Ranges from 20 to 119, so no picture pixel can pass for the frame colour 150, the cross colour
// 200, the black text ground or the preview's inside colour 1. Adjacent pixels differ, so a pixel
// put back one place off shows up too.
int PatternColour(int x, int y) { return 20 + (x * 7 + y * 13) % 100; }

// The picker over a patterned 640 x 480 start-up picture, the drawing colour left at 150 by an
// earlier zoom box, and the screen captured at every {shot:NAME}.
struct PickRun {
  explicit PickRun(const std::string& keys) : h(keys) {
    test::SetStartDefaults(h.s);
    h.io->InitGraph(2);
    h.s.offsetX = 1;
    h.s.offsetY = 1;
    GraphicsSurface& gfx = h.io->gfx;
    for (int y = 0; y <= gfx.MaxY(); ++y)
      for (int x = 0; x <= gfx.MaxX(); ++x) gfx.PutPixel(x, y, PatternColour(x, y));
    gfx.SetColor(150);
    before = gfx.Pixels();
    h.frontEnd->onShot = [this](const std::string& name) { shots[name] = h.io->gfx.Pixels(); };
  }
  PickRun(const PickRun&) = delete;
  PickRun& operator=(const PickRun&) = delete;

  int Run() { return h.Run(PickJuliaConstant); }
  int Shot(const std::string& name, int x, int y) const {
    return shots.at(name)[static_cast<std::size_t>(y) * 640 + x];
  }
  bool ScreenUnchanged() const { return h.io->gfx.Pixels() == before; }

  test::Harness h;
  std::vector<std::uint8_t> before;
  std::map<std::string, std::vector<std::uint8_t>> shots;
};

// Leaves out lastKey, which reading a key changes even when the picker is cancelled; callers check
// it on their own. The doubles are compared exactly, with no tolerance.
void ExpectSameState(const ProgramState& a, const ProgramState& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(a.step, b.step);
  EXPECT_EQ(a.maxIter, b.maxIter);
  EXPECT_EQ(a.fractalType, b.fractalType);
  EXPECT_EQ(a.offsetX, b.offsetX);
  EXPECT_EQ(a.offsetY, b.offsetY);
  EXPECT_EQ(a.ifsScale, b.ifsScale);
  EXPECT_EQ(a.scanX, b.scanX);
  EXPECT_EQ(a.scanY, b.scanY);
  EXPECT_EQ(a.pass, b.pass);
  EXPECT_EQ(a.paramRe, b.paramRe);
  EXPECT_EQ(a.paramIm, b.paramIm);
  EXPECT_EQ(a.savedParamRe, b.savedParamRe);
  EXPECT_EQ(a.savedParamIm, b.savedParamIm);
  EXPECT_EQ(a.zRe, b.zRe);
  EXPECT_EQ(a.zIm, b.zIm);
  EXPECT_EQ(a.prevRe, b.prevRe);
  EXPECT_EQ(a.prevIm, b.prevIm);
  EXPECT_EQ(a.prevY, b.prevY);
  EXPECT_EQ(a.cRe, b.cRe);
  EXPECT_EQ(a.cIm, b.cIm);
  EXPECT_EQ(a.insideMethod, b.insideMethod);
  EXPECT_EQ(a.outsideMethod, b.outsideMethod);
  EXPECT_EQ(a.paletteName.str(), b.paletteName.str());
  EXPECT_EQ(a.zoomAccepted, b.zoomAccepted);
  EXPECT_EQ(a.juliaPicked, b.juliaPicked);
  EXPECT_EQ(a.quitToSetup, b.quitToSetup);
  EXPECT_EQ(a.resumeRender, b.resumeRender);
  EXPECT_EQ(a.infoShown, b.infoShown);
  EXPECT_EQ(a.chooserColumn, b.chooserColumn);
  EXPECT_EQ(a.chooserRow, b.chooserRow);
  EXPECT_EQ(a.counter, b.counter);
}

// The colour of preview pixel (i, j) for the constant c, worked out plainly.
int ReferencePreviewColour(int i, int j, double cRe, double cIm) {
  double x = static_cast<double>(0.05_x * i - 2.5_x);
  double y = static_cast<double>(1.8_x - 0.05_x * j);
  int n = 0;
  Ext m;
  for (;;) {
    // Both products are taken from the old x and y before either is overwritten. They are formed
    // in Ext and rounded to double at each store.
    const double sq = static_cast<double>(static_cast<Ext>(x) * x - static_cast<Ext>(y) * y);
    const double twice = static_cast<double>(2.0_x * x * y);
    x = static_cast<double>(static_cast<Ext>(sq) + cRe);
    y = static_cast<double>(static_cast<Ext>(twice) + cIm);
    ++n;
    m = static_cast<Ext>(x) * x + static_cast<Ext>(y) * y;
    // A NaN compares false with 4, so such a point runs all 35 rounds and ends as inside, colour
    // 1. An infinite m counts as escaped.
    if (n == 35 || m > 4) break;
  }
  // The >= here and the > above differ for m exactly 4 in round 35, which gives 135, not 1. An
  // escape in the first round gives 101.
  return m >= 4 ? n + 100 : 1;
}

TEST(JuliaPicker, StartsAtThePictureCentreAndQLeavesNoTrace) {
  PickRun run("{shot:start}q");
  run.h.s.resumeRender = 1;
  const ProgramState was = run.h.s;
  EXPECT_EQ(run.Run(), -1);
  EXPECT_EQ(run.h.s.lastKey, 'q');
  ExpectSameState(run.h.s, was);
  EXPECT_TRUE(run.ScreenUnchanged());
  EXPECT_EQ(run.h.io->gfx.Color(), 150);

  // Point 0 + 0i: scan (320, 240), screen (319, 239).
  for (auto [x, y] : {std::pair{319, 239}, {319, 238}, {320, 239}, {319, 240}, {318, 239}})
    EXPECT_EQ(run.Shot("start", x, y), 200) << x << "," << y;
  for (auto [x, y] : {std::pair{320, 238}, {318, 240}, {319, 237}})
    EXPECT_EQ(run.Shot("start", x, y), PatternColour(x, y)) << x << "," << y;

  // Both frames in the drawing colour left behind; the preview still shows the picture.
  for (auto [x, y] : {std::pair{539, 386}, {639, 386}, {539, 479}, {639, 479}, {539, 409}, {600, 409}, {639, 430}})
    EXPECT_EQ(run.Shot("start", x, y), 150) << x << "," << y;
  for (auto [x, y] : {std::pair{538, 400}, {560, 440}, {638, 478}, {540, 410}})
    EXPECT_EQ(run.Shot("start", x, y), PatternColour(x, y)) << x << "," << y;

  // The text area: black, with both coordinates in eight decimals.
  GraphicsSurface ref;
  ref.Initialise(2);
  ref.SetColor(150);
  ref.SetFillStyle(0);
  ref.Bar(540, 387, 638, 408);
  ref.OutTextXY(550, 388, "0.00000000");
  ref.OutTextXY(550, 398, "0.00000000");
  int lit = 0;
  for (int y = 387; y <= 408; ++y) {
    for (int x = 540; x <= 638; ++x) {
      EXPECT_EQ(run.Shot("start", x, y), ref.GetPixel(x, y)) << x << "," << y;
      lit += ref.GetPixel(x, y) == 150;
    }
  }
  EXPECT_GT(lit, 100);
}

TEST(JuliaPicker, SpaceAcceptsThePoint) {
  PickRun run("{space}");
  ProgramState& s = run.h.s;
  s.chooserColumn = 3;
  s.chooserRow = 2;
  s.ifsScale = 7;
  s.resumeRender = 1;
  EXPECT_EQ(run.Run(), -1);
  EXPECT_EQ(s.lastKey, ' ');
  EXPECT_EQ(s.fractalType, 2);
  EXPECT_EQ(s.chooserColumn, 1);
  EXPECT_EQ(s.chooserRow, 0);
  // The centre of the start view: -2.5 + 320 x 0.0078125 = 0 and 1.875 - 240 x 0.0078125 = 0.
  EXPECT_EQ(s.cRe, 0.0);
  EXPECT_EQ(s.cIm, 0.0);
  EXPECT_EQ(s.juliaPicked, 1);
  EXPECT_EQ(s.ifsScale, 0);
  EXPECT_EQ(s.left, -2.5);
  EXPECT_EQ(s.top, 1.875);
  EXPECT_EQ(s.step, 0.0078125);
  EXPECT_EQ(s.resumeRender, 0);
  EXPECT_EQ(s.maxIter, 69);
  EXPECT_EQ(s.paramRe, 0.0);
  EXPECT_EQ(s.insideMethod, 1);
  EXPECT_TRUE(run.ScreenUnchanged());
}

TEST(JuliaPicker, OddWidthStartsHalfAPixelInAndResetsTheView) {
  PickRun run("{space}");
  ProgramState& s = run.h.s;
  s.width = 321;
  s.height = 200;
  s.left = -1;
  s.top = 1;
  s.step = 0.001;
  EXPECT_EQ(run.Run(), -1);
  // Half the width is not rounded down: 160.5 steps of 0.001 from -1 give -0.8395, and 100 steps
  // down from 1 give 0.9. The point comes from the old view, which the accept then replaces with
  // one 5 wide.
  EXPECT_EQ(s.cRe, Store(-1.0_x + 160.5_x * X(0.001)));
  EXPECT_EQ(s.cIm, Store(1.0_x - 100.0_x * X(0.001)));
  EXPECT_EQ(s.left, -2.5);
  EXPECT_EQ(s.top, 1.875);
  EXPECT_EQ(s.step, Store(5.0_x / 321));
}

// An arrow moves one step, with Shift ten, and a digit five. The digits 8 and 2 run against the
// arrows: 8 lowers the imaginary part and 2 raises it. K, M, H and P are the arrows' second codes.
// The last case adds up to 1 + 1 - 5 = -3 across and 1 + 5 = 6 up.
TEST(JuliaPicker, KeysMoveThePoint) {
  struct Case {
    std::string keys;
    int re, im;  // in steps
  } cases[] = {
      {"{left}", -1, 0},
      {"{right}", 1, 0},
      {"{up}", 0, 1},
      {"{down}", 0, -1},
      {"K", -1, 0},
      {"M", 1, 0},
      {"H", 0, 1},
      {"P", 0, -1},
      {"{shift+left}", -10, 0},
      {"{shift+right}", 10, 0},
      {"{shift+up}", 0, 10},
      {"{shift+down}", 0, -10},
      {"4", -5, 0},
      {"6", 5, 0},
      {"8", 0, -5},
      {"2", 0, 5},
      {"Q", 0, 0},
      {"x{enter}", 0, 0},
      {"{right}{right}4{up}2", -3, 6},
  };
  for (const auto& c : cases) {
    PickRun run(c.keys + "{space}");
    EXPECT_EQ(run.Run(), -1) << c.keys;
    // The step is a power of two, 1/128, so these multiples are exact and need no tolerance.
    EXPECT_EQ(run.h.s.cRe, c.re * 0.0078125) << c.keys;
    EXPECT_EQ(run.h.s.cIm, c.im * 0.0078125) << c.keys;
    EXPECT_TRUE(run.ScreenUnchanged()) << c.keys;
  }
}

TEST(JuliaPicker, CancelAfterMovesChangesNothingButTheLastKey) {
  PickRun run("{right}{up}{shift+left}{shot:moved}4{down}8Qq");
  const ProgramState was = run.h.s;
  EXPECT_EQ(run.Run(), -1);
  EXPECT_EQ(run.h.s.lastKey, 'q');
  ExpectSameState(run.h.s, was);
  EXPECT_TRUE(run.ScreenUnchanged());
  // The cross followed the point: -9 steps across, 1 up.
  EXPECT_EQ(run.Shot("moved", 310, 238), 200);
  EXPECT_EQ(run.Shot("moved", 310, 237), 200);
  // The old centre and its right arm have their picture colours back: the cross must be lifted
  // before it is drawn elsewhere.
  EXPECT_EQ(run.Shot("moved", 319, 239), PatternColour(319, 239));
  EXPECT_EQ(run.Shot("moved", 320, 239), PatternColour(320, 239));
}

TEST(JuliaPicker, PreviewShowsTheJuliaSetOfThePoint) {
  // c = -0.5 + 0.5i: 64 steps left and 64 up.
  std::string keys;
  // Six moves of ten and the four single ones below make 64 steps; 64 x 0.0078125 = 0.5.
  for (const char* k : {"{shift+left}", "{shift+up}"}) keys += std::string(k) + k + k + k + k + k;
  keys += "{left}{left}{left}{left}{up}{up}{up}{up}{shot:preview}{space}";
  PickRun run(keys);
  EXPECT_EQ(run.Run(), -1);
  EXPECT_EQ(run.h.s.cRe, -0.5);
  EXPECT_EQ(run.h.s.cIm, 0.5);
  int inside = 0, outside = 0;
  // The preview inside its frame is 99 x 69 pixels: i from 2 to 100 gives columns 540 to 638, and
  // j from 2 to 70 gives rows 410 to 478.
  for (int i = 2; i <= 100; ++i) {
    for (int j = 2; j <= 70; ++j) {
      const int x = 639 - 101 + i, y = 479 - 71 + j;
      const int want = ReferencePreviewColour(i, j, -0.5, 0.5);
      ASSERT_EQ(run.Shot("preview", x, y), want) << i << "," << j;
      (want == 1 ? inside : outside)++;
    }
  }
  EXPECT_GT(inside, 100);
  EXPECT_GT(outside, 1000);
  EXPECT_EQ(run.Shot("preview", 639 - 101 + 51, 479 - 71 + 36), 1);  // z0 = 0.05 + 0i stays bounded
  EXPECT_EQ(run.Shot("preview", 540, 410), 101);                     // z0 = -2.4 + 1.7i escapes at once
  EXPECT_TRUE(run.ScreenUnchanged());
}

// Points far off and not numbers at all: a loaded view with an infinite step puts the point at
// infinity, and moving it left gives inf - inf.
TEST(JuliaPicker, PreviewOfPointsBeyondTheNumbersIsThePlainOne) {
  struct Case {
    double step;
    const char* keys;
  };
  // With a step of 1e306 the 320 steps to the centre exceed the largest double, about 1.8e308.
  // With -1e300 the constant stays finite but its square does not fit a double. The last case is
  // an ordinary point.
  for (const Case& c : {Case{INFINITY, "{right}"}, Case{INFINITY, "{right}{left}"}, Case{1e306, "{up}"},
                        Case{-1e300, "{down}{down}"}, Case{0.0078125, "8"}}) {
    SCOPED_TRACE(c.keys);
    PickRun run(std::string(c.keys) + "{shot:preview}{space}");
    run.h.s.step = c.step;
    EXPECT_EQ(run.Run(), -1);
    for (int i = 2; i <= 100; ++i) {
      for (int j = 2; j <= 70; ++j) {
        // Uses the constant that the accept stored, so the script must end in a space; after a
        // cancel cRe and cIm would not hold the point.
        const int want = ReferencePreviewColour(i, j, run.h.s.cRe, run.h.s.cIm);
        ASSERT_EQ(run.Shot("preview", 639 - 101 + i, 479 - 71 + j), want) << i << "," << j;
      }
    }
  }
}

}  // namespace
}  // namespace velomi
