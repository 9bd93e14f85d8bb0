#include "engines/escape_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "colour/rotation.h"
#include "engines/escape_pixel.h"
#include "engines/escape_reference.h"
#include "engines/escape_views.h"
#include "engines/scan_order.h"
#include "headless/png_read.h"
#include "support/harness.h"

namespace velomi {
namespace {

using test::Harness;
using test::RefScreen;
using test::RefView;

// Puts tools of the test's own in the renderer's table for the life of the object. Every call is
// logged with the flags it found; `action` (when set) is what the tool then does.
class FakeTools {
 public:
  struct Fake {
    std::function<void(ProgramState&, Platform&)> action;
    int calls = 0;
  };

  // A table of the fakes, for Harness::tools.
  FakeTools() {
    ToolTable& t = table;
    t.planeZoom = Bind("zoom", zoom);
    t.rotate = Bind("rotate", rotate);
    t.enterName = Bind("loadName", loadName);
    t.toSetup = Bind("toSetup", toSetup);
    t.pickJulia = Bind("pickJulia", pickJulia);
    t.info = Bind("info", info);
    t.help = Bind("help", help);
    t.save = Bind("save", save);
  }
  FakeTools(const FakeTools&) = delete;
  FakeTools& operator=(const FakeTools&) = delete;

  Fake zoom, rotate, loadName, toSetup, pickJulia, info, help, save;
  ToolTable table;
  std::vector<std::string> log;  // "name resumeRender infoShown quitToSetup"
  bool keepLog = true;

 private:
  ToolTable::Tool Bind(const std::string& name, Fake& fake) {
    return [this, name, &fake](ProgramState& s, Platform& io) {
      ++fake.calls;
      if (keepLog) {
        std::ostringstream line;
        line << name << ' ' << int(s.resumeRender) << int(s.infoShown) << int(s.quitToSetup) << " at " << s.pass << ','
             << s.scanX << ',' << s.scanY;
        log.push_back(line.str());
      }
      if (fake.action) fake.action(s, io);
    };
  }
};

// Sets up a picture as the graphics start leaves it: the screen of `mode`, offsets that centre the
// picture.
void SetPicture(Harness& h, const RefView& v, int width, int height, int mode) {
  test::SetStartDefaults(h.s);
  ProgramState& s = h.s;
  s.width = static_cast<i16>(width);
  s.height = static_cast<i16>(height);
  test::SetRefView(s, v);
  h.io->InitGraph(mode);
  s.offsetX = static_cast<i16>(width / 2 - h.io->gfx.MaxX() / 2);
  s.offsetY = static_cast<i16>(height / 2 - h.io->gfx.MaxY() / 2);
}

std::vector<std::uint8_t> Expected(const Harness& h, const RefView& v) {
  return RefScreen<Ext>(v, h.s.width, h.s.height, h.s.offsetX, h.s.offsetY, h.io->gfx.Width(), h.io->gfx.Height());
}

std::string Polled(long polls, const std::string& key) { return "{poll:" + std::to_string(polls) + "}" + key; }

TEST(DrawEscapeTime, CompletePicturesMatchTheModelOnTheWholeScreen) {
  struct Case {
    int mode, width, height;
    RefView view;
  };
  RefView julia;
  julia.type = 2;
  julia.paramRe = -0.5;
  julia.paramIm = 0.3;
  julia.inside = 2;
  julia.outside = 3;
  RefView helix;
  helix.type = 5;
  helix.inside = 3;
  helix.outside = 4;
  RefView savedHelix = helix;
  savedHelix.type = 105;
  savedHelix.inside = 3;
  savedHelix.outside = 2;
  RefView savedMandelbrot;
  savedMandelbrot.type = 101;
  savedMandelbrot.paramRe = 0.05;
  savedMandelbrot.outside = 3;
  RefView pickedJulia = julia;
  pickedJulia.type = 102;
  pickedJulia.juliaPicked = true;
  pickedJulia.cRe = -0.12;
  pickedJulia.cIm = 0.75;
  pickedJulia.inside = 1;
  pickedJulia.outside = 1;
  const Case cases[] = {
      {2, 640, 480, RefView{}}, {0, 320, 200, savedHelix},      {3, 800, 600, julia},       {4, 1024, 768, helix},
      {2, 320, 480, RefView{}}, {0, 320, 200, savedMandelbrot}, {2, 640, 480, pickedJulia},
  };
  for (Case c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.view.type) + " at " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    c.view.step = 5.0 / c.width;  // the start-up region over the picture's width
    Harness h;
    SetPicture(h, c.view, c.width, c.height, c.mode);
    h.io->gfx.Bar(0, 0, 5000, 5000);  // whatever was on the screen is cleared first
    h.io->gfx.SetFillStyle(7);
    h.io->gfx.Bar(0, 0, 5000, 5000);
    ASSERT_EQ(h.Run(DrawEscapeTime), -1);
    const auto& screen = h.io->gfx.Pixels();
    ASSERT_TRUE(screen == Expected(h, c.view));
    EXPECT_EQ(h.frontEnd->KeyPressedTests(), static_cast<std::uint64_t>(c.width) * c.height);
    EXPECT_EQ(h.io->StopSoundCount(), 1u);
    EXPECT_EQ(h.s.pass, 4);
    if (c.width == h.io->gfx.Width() && c.height == h.io->gfx.Height()) {
      // Screen column 0 and row 0 are never painted; the picture's last column and row fall off
      // the screen. With colours that are never 0, everything else is painted.
      const bool allPainted = c.view.outside == 1 && c.view.inside == 1;
      for (int x = 0; x < c.width; ++x) {
        for (int y = 0; y < c.height; ++y) {
          const bool edge = x == 0 || y == 0;
          if (edge || allPainted) {
            ASSERT_EQ(h.io->gfx.GetPixel(x, y) == 0, edge) << x << "," << y;
          }
        }
      }
    }
  }
}

// The program itself, run headless: Space on the setup screen draws the start-up picture.
TEST(DrawEscapeTime, HeadlessStartPictureIsTheModelPicture) {
  test::TempFolder folder;
  const test::BinaryResult r = test::RunBinary(folder.path(), {"--headless", "--keys", " ", "--screenshot", "m.png"});
  ASSERT_EQ(r.code, 0) << r.err;
  const test::PngFile png = test::ReadPng((folder.path() / "m.png").string());
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, 640u);
  ASSERT_EQ(png.height, 480u);
  ASSERT_EQ(png.bitDepth, 8);
  EXPECT_TRUE(png.samples == RefScreen<Ext>(RefView{}, 640, 480, 1, 1, 640, 480));
}

TEST(DrawEscapeTime, DefaultPictureComputesEveryScanPixelOnce) {
  // A picture inside the screen, with colours that are never 0: every scan pixel is painted, and
  // there are exactly as many key tests (one after each pixel) as pixels.
  Harness h;
  RefView v;
  v.outside = 2;
  SetPicture(h, v, 638, 478, 2);
  h.s.offsetX = 1;
  h.s.offsetY = 1;
  ASSERT_EQ(h.Run(DrawEscapeTime), -1);
  for (int x = 1; x <= 638; ++x)
    for (int y = 1; y <= 478; ++y) ASSERT_NE(h.io->gfx.GetPixel(x, y), 0) << x << "," << y;
  EXPECT_EQ(h.frontEnd->KeyPressedTests(), 638u * 478u);
}

struct ScanPoint {
  int pass, x, y;
  bool operator==(const ScanPoint&) const = default;
};

// Where the scan is after the pixel at which an unlisted key stops it.
ScanPoint StopAfterPixel(int width, int height, long pixel) {
  Harness h(Polled(pixel - 1, "x"));
  RefView v;
  v.maxIter = 2;
  SetPicture(h, v, width, height, 2);
  EXPECT_EQ(h.Run(DrawEscapeTime), -1);
  EXPECT_EQ(h.frontEnd->KeyPressedTests(), static_cast<std::uint64_t>(pixel));
  EXPECT_EQ(h.io->StopSoundCount(), 0u);
  return {h.s.pass, h.s.scanX, h.s.scanY};
}

TEST(DrawEscapeTime, ScansFourInterlacedPassesColumnByColumn) {
  const std::vector<ScanPoint> order = {
      {0, 2, 2}, {0, 2, 4}, {0, 4, 2}, {0, 4, 4}, {0, 6, 2}, {0, 6, 4},  // even columns, even rows
      {1, 3, 3}, {1, 5, 3},                                              // odd, odd
      {2, 2, 3}, {2, 4, 3}, {2, 6, 3},                                   // even, odd
      {3, 3, 2}, {3, 3, 4}, {3, 5, 2}, {3, 5, 4},                        // odd, even
  };
  for (std::size_t i = 0; i < order.size(); ++i)
    EXPECT_TRUE(StopAfterPixel(5, 3, static_cast<long>(i) + 1) == order[i]) << "pixel " << i + 1;

  const struct {
    long pixel;
    ScanPoint at;
  } landmarks[] = {
      {1, {0, 2, 2}},     {240, {0, 2, 480}},  {241, {0, 4, 2}},    {76800, {0, 640, 480}},
      {76801, {1, 3, 3}}, {153601, {2, 2, 3}}, {230401, {3, 3, 2}}, {307200, {3, 641, 480}},
  };
  for (const auto& l : landmarks) EXPECT_TRUE(StopAfterPixel(640, 480, l.pixel) == l.at) << "pixel " << l.pixel;
}

TEST(DrawEscapeTime, ScanOfAViewNearTheSixteenBitLimitTakesItsLastColumnAndRow) {
  // A column or row position goes on while it is below the size and can take another step of 2 in
  // 16 bits: 32766 is the last even position of a size of 32767, 32767 the last odd one.
  const struct {
    int width, height;
    long pixel;
    ScanPoint at;
  } cases[] = {
      {4, 32767, 16383, {0, 2, 32766}},   // the first column ends at row 32766
      {4, 32767, 16384, {0, 4, 2}},       // then the next column
      {32767, 4, 32766, {0, 32766, 4}},   // the first pass ends at column 32766
      {32767, 4, 32767, {1, 3, 3}},       // then the second pass
      {32767, 4, 65532, {1, 32767, 5}},   // the second pass ends at column 32767 (its odd rows go to 5)
      {32767, 4, 65533, {2, 2, 3}},       // then the third pass
      {32767, 4, 131064, {3, 32767, 4}},  // the fourth pass takes column 32767 last
  };
  for (const auto& c : cases)
    EXPECT_TRUE(StopAfterPixel(c.width, c.height, c.pixel) == c.at)
        << c.width << " x " << c.height << ", pixel " << c.pixel;
}

TEST(DrawEscapeTime, KeyTableCallsTheToolAndContinuesOrStops) {
  const struct {
    std::string key;
    std::string tool;         // "" for none
    std::string flagsAtCall;  // resumeRender, infoShown, quitToSetup when the tool runs
    bool continues;
  } cases[] = {
      {"z", "zoom", "000", true},
      {"Z", "zoom", "000", true},
      {"c", "rotate", "000", true},
      {"C", "rotate", "000", true},
      {"l", "loadName", "000", true},
      {"L", "loadName", "000", true},
      {"j", "pickJulia", "100", true},
      {"J", "pickJulia", "100", true},
      {"h", "help", "100", true},
      {"H", "help", "100", true},
      {"i", "info", "010", true},
      {"I", "info", "010", true},
      {"o", "toSetup", "001", false},
      {"O", "toSetup", "001", false},
      {"q", "toSetup", "001", false},
      {"Q", "toSetup", "001", false},
      {"s", "save", "000", false},
      {"S", "save", "000", false},
      {"x", "", "", false},
      {"{up}", "", "", false},
      {"{space}", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("key " + c.key);
    FakeTools tools;
    tools.info.action = [](ProgramState& s, Platform&) { s.resumeRender = 0; };  // as the panel leaves it
    Harness h(Polled(5, c.key));
    h.tools = tools.table;
    SetPicture(h, RefView{}, 8, 6, 0);
    ASSERT_EQ(h.Run(DrawEscapeTime), -1);
    if (c.tool.empty()) {
      EXPECT_TRUE(tools.log.empty());
    } else {
      ASSERT_EQ(tools.log.size(), 1u);
      EXPECT_EQ(tools.log[0], c.tool + " " + c.flagsAtCall + " at 0,4,6");
    }
    EXPECT_EQ(h.frontEnd->KeyPressedTests(), c.continues ? 48u : 6u);
    EXPECT_EQ(h.io->StopSoundCount(), c.continues ? 1u : 0u);
    EXPECT_EQ(h.s.resumeRender, 0);
    EXPECT_EQ(h.s.infoShown, 0);
    EXPECT_EQ(h.s.quitToSetup, c.tool == "toSetup" ? 1 : 0);
  }
}

TEST(DrawEscapeTime, InfoFlagLeftByTheViewLoopLetsOneStoppingKeyPass) {
  for (const std::string key : {"x", "s"}) {
    FakeTools tools;
    Harness h(Polled(5, key) + Polled(5, key));
    h.tools = tools.table;
    SetPicture(h, RefView{}, 8, 6, 0);
    h.s.infoShown = 1;
    ASSERT_EQ(h.Run(DrawEscapeTime), -1);
    EXPECT_EQ(h.frontEnd->KeyPressedTests(), 12u) << key;  // the second key stops the drawing
    EXPECT_EQ(h.s.infoShown, 0);
    EXPECT_EQ(h.io->StopSoundCount(), 0u);
  }
}

TEST(DrawEscapeTime, RotationFromTheScanContinuesTheDrawing) {
  Harness h(Polled(5, "c") + Polled(3, "q"));
  SetPicture(h, RefView{}, 8, 6, 0);
  for (int i = 0; i < 256; ++i) h.s.palette.red[i] = static_cast<u8>(i);
  h.s.zoomAccepted = 0;
  ASSERT_EQ(h.Run(DrawEscapeTime), -1);
  EXPECT_EQ(h.s.palette.red[1], 5);  // four steps
  EXPECT_EQ(h.frontEnd->DelayTotal(), 4u * 180u);
  EXPECT_EQ(h.frontEnd->KeyPressedTests(), 48u + 4u);
  EXPECT_EQ(h.io->StopSoundCount(), 1u);
  EXPECT_EQ(h.s.lastKey, 'q');
}

TEST(DrawEscapeTime, PictureStartDerivesTheLimitAfterAZoom) {
  const struct {
    double step;
    bool zoomed;
    int maxIter;
  } cases[] = {
      {0.07 / 939, true, 999}, {0.07 / 940, true, 1000}, {1e-12, true, 1000},
      {0, true, 1000},         {0.0078125, true, 69},    {0.07 / 939, false, 77},
  };
  for (const auto& c : cases) {
    Harness h;
    RefView v;
    v.step = c.step;
    v.maxIter = 77;
    SetPicture(h, v, 3, 2, 0);
    h.s.zoomAccepted = c.zoomed ? 1 : 0;
    ASSERT_EQ(h.Run(DrawEscapeTime), -1);
    EXPECT_EQ(h.s.maxIter, c.maxIter) << c.step;
    EXPECT_EQ(h.s.zoomAccepted, 0);
  }
}

TEST(DrawEscapeTime, SavedTypesKeepTheirParameter) {
  for (int type : {1, 101, 102, 105}) {
    Harness h;
    RefView v;
    v.type = type;
    v.paramRe = 0.25;
    v.paramIm = -0.125;
    SetPicture(h, v, 3, 2, 0);
    h.s.savedParamRe = 9;
    ASSERT_EQ(h.Run(DrawEscapeTime), -1);
    EXPECT_EQ(h.s.savedParamRe, type > 100 ? 0.25 : 9.0);
    EXPECT_EQ(h.s.savedParamIm, type > 100 ? -0.125 : 0.0);
  }
}

TEST(DrawEscapeTime, AcceptedZoomRestartsWithTheNewRegion) {
  FakeTools tools;
  tools.zoom.action = [](ProgramState& s, Platform&) {
    s.left = -1.0;
    s.top = 0.5;
    s.step = 1.0 / 64;
    s.pass = 0;
    s.zoomAccepted = 1;
  };
  Harness h(Polled(10, "z"));
  h.tools = tools.table;
  SetPicture(h, RefView{}, 64, 48, 0);
  ASSERT_EQ(h.Run(DrawEscapeTime), -1);
  RefView zoomed;
  zoomed.left = -1.0;
  zoomed.top = 0.5;
  zoomed.step = 1.0 / 64;
  zoomed.maxIter = 64;  // 0.07 * 64 + 60 = 64.48
  EXPECT_EQ(h.s.maxIter, 64);
  EXPECT_TRUE(h.io->gfx.Pixels() == Expected(h, zoomed));
  EXPECT_EQ(h.frontEnd->KeyPressedTests(), 11u + 64u * 48u);
  // The restarted picture ends with stop sound, and the first picture, still told to resume,
  // finds the scan finished and ends with stop sound too.
  EXPECT_EQ(h.io->StopSoundCount(), 2u);
  EXPECT_EQ(h.s.resumeRender, 0);
}

TEST(DrawEscapeTime, LeftoverFlagsDecideHowWaitingPicturesEnd) {
  const struct {
    std::string script;
    bool infoLeft;
    unsigned stopSounds;
    unsigned keyTests;  // 48 pixels a picture
  } cases[] = {
      // Two restarts: the innermost picture ends, the middle one resumes on the leftover flag and
      // finds its scan finished, the first one stops.
      {Polled(3, "z") + Polled(3, "z"), false, 2, 4 + 4 + 48},
      // The info flag left by the view loop lets the first picture end with stop sound as well.
      {Polled(3, "z") + Polled(3, "z"), true, 3, 4 + 4 + 48},
      // The restarted picture's first unlisted key uses up the leftover resume flag; the second
      // stops it, and the waiting picture then stops as well.
      {Polled(3, "z") + Polled(3, "x") + Polled(3, "x"), false, 0, 4 + 4 + 4},
  };
  for (const auto& c : cases) {
    FakeTools tools;
    tools.zoom.action = [](ProgramState& s, Platform&) { s.zoomAccepted = 1; };
    Harness h(c.script);
    h.tools = tools.table;
    SetPicture(h, RefView{}, 8, 6, 0);
    h.s.infoShown = c.infoLeft ? 1 : 0;
    ASSERT_EQ(h.Run(DrawEscapeTime), -1);
    EXPECT_EQ(h.io->StopSoundCount(), c.stopSounds) << c.script;
    EXPECT_EQ(h.frontEnd->KeyPressedTests(), c.keyTests) << c.script;
    EXPECT_EQ(h.s.resumeRender, 0);
    EXPECT_EQ(h.s.infoShown, 0);
  }
}

void AcceptJulia(ProgramState& s, Platform&) {
  s.fractalType = 2;
  s.chooserColumn = 1;
  s.chooserRow = 0;
  s.cRe = -0.12;
  s.cIm = 0.75;
  s.juliaPicked = 1;
  s.ifsScale = 0;
  s.left = -2.5;
  s.top = 1.875;
  s.step = 5.0 / s.width;
  s.resumeRender = 0;
}

TEST(DrawEscapeTime, JuliaPickRestartsOnceWithThePickedConstant) {
  FakeTools tools;
  tools.pickJulia.action = AcceptJulia;
  Harness h(Polled(10, "j"));
  h.tools = tools.table;
  RefView v;
  v.paramRe = 0.3;  // not the Julia constant after a pick
  SetPicture(h, v, 64, 48, 0);
  h.s.step = 5.0 / 64;
  ASSERT_EQ(h.Run(DrawEscapeTime), -1);
  RefView julia;
  julia.type = 2;
  julia.step = 5.0 / 64;
  julia.juliaPicked = true;
  julia.paramRe = 0.3;
  julia.cRe = -0.12;
  julia.cIm = 0.75;
  EXPECT_TRUE(h.io->gfx.Pixels() == Expected(h, julia));
  EXPECT_EQ(h.s.ifsScale, 1);  // the marker is used up
  EXPECT_EQ(h.io->StopSoundCount(), 1u);
  EXPECT_EQ(h.frontEnd->KeyPressedTests(), 11u + 64u * 48u);
}

TEST(DrawEscapeTime, PickMarkerFromTheViewLoopRestartsOnTheFirstKey) {
  FakeTools tools;
  Harness h(Polled(10, "x"));
  h.tools = tools.table;
  RefView v;
  v.type = 2;
  v.juliaPicked = true;
  SetPicture(h, v, 8, 6, 0);
  h.s.ifsScale = 0;
  ASSERT_EQ(h.Run(DrawEscapeTime), -1);
  EXPECT_EQ(h.s.ifsScale, 1);
  EXPECT_EQ(h.frontEnd->KeyPressedTests(), 11u + 48u);  // the key restarted the picture, not stopped it
  EXPECT_EQ(h.io->StopSoundCount(), 1u);
}

TEST(DrawEscapeTime, RestartIntoATypeDrawnElsewhereReturnsAtOnce) {
  FakeTools tools;
  tools.toSetup.action = [](ProgramState& s, Platform&) { s.fractalType = 6; };
  Harness h(Polled(10, "o"));
  h.tools = tools.table;
  RefView v;
  v.juliaPicked = true;
  SetPicture(h, v, 8, 6, 0);
  h.s.ifsScale = 0;
  ASSERT_EQ(h.Run(DrawEscapeTime), -1);
  EXPECT_EQ(h.s.ifsScale, 1);
  EXPECT_EQ(h.s.quitToSetup, 1);
  EXPECT_EQ(h.frontEnd->KeyPressedTests(), 11u);
  EXPECT_EQ(h.io->StopSoundCount(), 0u);
  EXPECT_NE(h.io->gfx.GetPixel(2 - h.s.offsetX, 2 - h.s.offsetY), 0);  // the screen was not cleared
  // Entered directly with such a type, nothing happens at all.
  Harness direct;
  SetPicture(direct, RefView{}, 8, 6, 0);
  direct.s.fractalType = 103;
  direct.io->gfx.PutPixel(5, 5, 9);
  ASSERT_EQ(direct.Run(DrawEscapeTime), -1);
  EXPECT_EQ(direct.io->gfx.GetPixel(5, 5), 9);
  EXPECT_EQ(direct.frontEnd->KeyPressedTests(), 0u);
}

TEST(DrawEscapeTime, ExtremeRegionsFinish) {
  const struct { double left, top, step; } regions[] = {{0.3, 0.5, 0}, {-1e300, 1e300, 1e298}, {-1e160, 1e160, 1e158}};
  for (const auto& r : regions) {
    for (int type : {1, 2, 5}) {
      Harness h;
      RefView v;
      v.type = type;
      v.left = r.left;
      v.top = r.top;
      v.step = r.step;
      v.outside = 3;
      SetPicture(h, v, 16, 12, 0);
      h.s.zoomAccepted = 1;  // with a step of 0 the limit becomes 1000
      ASSERT_EQ(h.Run(DrawEscapeTime), -1);
      v.maxIter = h.s.maxIter;
      EXPECT_TRUE(h.io->gfx.Pixels() == Expected(h, v));
      EXPECT_EQ(h.io->StopSoundCount(), 1u);
    }
  }
}

// A hundred thousand restarts while drawing, of one kind and of two kinds taking turns.
TEST(DrawEscapeTime, ManyRestartsNeedNoDeepStack) {
  for (const std::string keys : {"z", "zj"}) {
    FakeTools tools;
    tools.keepLog = false;
    tools.zoom.action = [](ProgramState& s, Platform&) {
      s.zoomAccepted = 1;
      s.pass = 0;
    };
    tools.pickJulia.action = AcceptJulia;
    std::string script;
    for (int i = 0; i < 100000 / static_cast<int>(keys.size()); ++i)
      for (char k : keys) script += Polled(0, std::string(1, k));
    Harness h(script);
    h.tools = tools.table;
    test::SetStartDefaults(h.s);  // no graphics: the restarts are what is measured
    h.s.width = 4;
    h.s.height = 4;
    ASSERT_EQ(h.Run(DrawEscapeTime), -1);
    EXPECT_EQ(tools.zoom.calls + tools.pickJulia.calls, 100000);
    EXPECT_EQ(h.frontEnd->KeysRead(), 100000u);
    EXPECT_EQ(h.frontEnd->KeyPressedTests(), 100000u + 16u);
    EXPECT_EQ(h.io->StopSoundCount(), keys == "z" ? 2u : 1u);
  }
}

// The same with the program's own zoom box: each key Z while drawing opens it, the box is moved
// one pixel and accepted with Enter, and the picture restarts.
TEST(DrawEscapeTime, HundredThousandZoomsWithTheZoomBoxFinish) {
  std::string script;
  for (int i = 0; i < 100000; ++i) script += Polled(0, "z") + "{right}{enter}";
  Harness h(script);
  test::SetStartDefaults(h.s);  // no screen: the restarts are what is measured
  h.s.width = 16;
  h.s.height = 12;
  ASSERT_EQ(h.Run(DrawEscapeTime), -1);
  EXPECT_EQ(h.frontEnd->KeysRead(), 100000u * 4u);  // the arrow is two codes
  EXPECT_EQ(h.s.left, -2.5 + 100000 * h.s.step);
  EXPECT_EQ(h.frontEnd->KeyPressedTests(), 100000u + 16u * 12u);
  EXPECT_EQ(h.io->StopSoundCount(), 2u);
}

// The renderer as a nested call of itself, as plainly as it can be written: the iterative renderer
// must behave exactly like it.
void NestedModel(ProgramState& s, Platform& io, const ToolTable& tools) {
  if (!IsEscapeTimeType(s.fractalType)) return;
  io.gfx.ClearDevice();
  if (s.zoomAccepted) {
    const auto r = NearestChecked(0.07_x / X(s.step) + 60.0_x);
    s.maxIter = (r && *r < 1000) ? Low16(*r) : static_cast<i16>(1000);
    s.zoomAccepted = 0;
  }
  s.pass = 0;
  if (s.fractalType > 100) {
    s.savedParamRe = s.paramRe;
    s.savedParamIm = s.paramIm;
  }
  for (bool more = EnterScanPass(s.pass, s.scanX, s.scanY); more;
       more = StepScan(s.pass, s.scanX, s.scanY, s.width, s.height)) {
    const EscapePixel p = ComputeEscapePixel(EscapeViewOf(s), s.scanX, s.scanY);
    ApplyEscapePixel(s, p);
    if (p.colour) io.gfx.PutPixel(s.scanX - s.offsetX, s.scanY - s.offsetY, *p.colour);
    if (!io.KeyPressed()) continue;
    s.lastKey = io.ReadKey();
    const char k = static_cast<char>(s.lastKey);
    if (k == 'z' || k == 'Z') tools.planeZoom(s, io), s.resumeRender = 1;
    if (k == 'c' || k == 'C') tools.rotate(s, io), s.resumeRender = 1;
    if (k == 'l' || k == 'L') tools.enterName(s, io), s.resumeRender = 1;
    if (k == 'o' || k == 'O' || k == 'q' || k == 'Q') s.quitToSetup = 1, tools.toSetup(s, io);
    if (k == 'j' || k == 'J') s.resumeRender = 1, tools.pickJulia(s, io);
    if (k == 'i' || k == 'I') s.infoShown = 1, tools.info(s, io);
    if (k == 'h' || k == 'H') s.resumeRender = 1, tools.help(s, io);
    if (k == 's' || k == 'S') tools.save(s, io);
    if (s.zoomAccepted) NestedModel(s, io, tools);
    if (s.juliaPicked && s.ifsScale == 0) s.ifsScale = 1, NestedModel(s, io, tools);
    if (s.quitToSetup) return;
    if (s.resumeRender) {
      s.resumeRender = 0;
    } else if (s.infoShown) {
      s.infoShown = 0;
    } else {
      return;
    }
  }
  io.StopSound();
}

struct Outcome {
  int exitCode;
  std::vector<std::string> log;
  std::vector<std::uint8_t> screen;
  std::uint64_t keyTests, keysRead, stopSounds;
  std::string fields;
};

Outcome RunScripted(const std::string& script, std::uint32_t seed,
                    void (*renderer)(ProgramState&, Platform&, const ToolTable&)) {
  std::mt19937 rng(seed);  // the same seed gives both renderers the same tool behaviour and start
  auto coin = [&rng] { return rng() % 2 == 0; };
  FakeTools tools;
  tools.zoom.action = [&](ProgramState& s, Platform&) {
    s.zoomAccepted = 0;
    if (coin()) {
      s.step = s.step * 0.75;
      s.left += s.step;
      s.pass = 0;
      s.zoomAccepted = 1;
    }
  };
  tools.rotate.action = [](ProgramState& s, Platform&) { s.zoomAccepted = 0; };
  tools.pickJulia.action = [&](ProgramState& s, Platform& io) {
    if (coin()) AcceptJulia(s, io);
  };
  tools.info.action = [](ProgramState& s, Platform&) { s.resumeRender = 0; };
  tools.toSetup.action = [&](ProgramState& s, Platform&) {
    const i16 types[] = {1, 2, 5, 6, 101, 103};
    s.fractalType = types[rng() % 6];
    s.width = static_cast<i16>(3 + rng() % 6);
  };
  Harness h(script);
  h.tools = tools.table;
  RefView v;
  v.type = (rng() % 2) ? 1 : 2;
  v.step = 0.5;
  v.maxIter = 20;
  const int width = 3 + static_cast<int>(rng() % 6);
  const int height = 2 + static_cast<int>(rng() % 5);
  SetPicture(h, v, width, height, 0);
  h.s.infoShown = coin();
  h.s.resumeRender = coin();
  h.s.juliaPicked = coin();
  h.s.ifsScale = coin() ? 0 : 1;
  h.s.zoomAccepted = coin();
  Outcome o;
  o.exitCode = h.Run(renderer);
  o.log = tools.log;
  o.screen = h.io->gfx.Pixels();
  o.keyTests = h.frontEnd->KeyPressedTests();
  o.keysRead = h.frontEnd->KeysRead();
  o.stopSounds = h.io->StopSoundCount();
  const ProgramState& s = h.s;
  std::ostringstream f;
  f << s.pass << ' ' << s.scanX << ' ' << s.scanY << ' ' << s.maxIter << ' ' << s.fractalType << ' ' << s.ifsScale
    << ' ' << int(s.zoomAccepted) << int(s.juliaPicked) << int(s.quitToSetup) << int(s.resumeRender) << int(s.infoShown)
    << ' ' << s.counter << ' ' << s.zRe << ' ' << s.zIm << ' ' << s.cRe << ' ' << s.cIm << ' ' << int(s.lastKey);
  o.fields = f.str();
  return o;
}

TEST(DrawEscapeTime, BehavesLikeTheNestedRendererOnRandomScripts) {
  const std::string keys[] = {"z", "Z", "j", "J", "x", "i", "I", "h", "s", "o", "Q", "l", "c", "{up}", "w"};
  std::mt19937 rng(2024);
  int restarts = 0;
  for (int run = 0; run < 1500; ++run) {
    std::string script;
    const int length = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < length; ++i) script += Polled(static_cast<long>(rng() % 30), keys[rng() % std::size(keys)]);
    const std::uint32_t seed = rng();
    const Outcome nested = RunScripted(script, seed, NestedModel);
    const Outcome flat = RunScripted(script, seed, DrawEscapeTime);
    ASSERT_EQ(flat.log, nested.log) << script;
    ASSERT_EQ(flat.fields, nested.fields) << script;
    ASSERT_EQ(flat.exitCode, nested.exitCode) << script;
    ASSERT_EQ(flat.keyTests, nested.keyTests) << script;
    ASSERT_EQ(flat.keysRead, nested.keysRead) << script;
    ASSERT_EQ(flat.stopSounds, nested.stopSounds) << script;
    ASSERT_TRUE(flat.screen == nested.screen) << script;
    if (nested.stopSounds > 1) ++restarts;
  }
  EXPECT_GT(restarts, 50);  // the scripts reach the restart paths
}

}  // namespace
}  // namespace velomi
