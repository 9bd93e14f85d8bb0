// velomi explore --headless: scripted navigation, resting pictures equal to `velomi render` of their
// views, and event scripts checked as outside input.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "cli/tool_support.h"
#include "core/kinds.h"
#include "view/view.h"

namespace velomi::e2e {
namespace {

using test::PngFile;

struct Rest {
  std::string picture;
  double left = 0, top = 0, step = 0;
  std::string leftText, topText, stepText;  // as the line gives them (every digit of a deep view)
  int type = 0, maxIter = 0, inside = 0, outside = 0;
  bool exact = false;
  std::string engine;  // "exact" (the program's) or "deep"
  double depth = 0;    // log10 of the plane width
};

std::string Field(const std::string& line, const std::string& name) {
  const std::regex quoted("\"" + name + "\":\"([^\"]*)\""), plain("\"" + name + "\":([^,}\"]*)");
  std::smatch m;
  if (std::regex_search(line, m, quoted) || std::regex_search(line, m, plain)) return m[1];
  ADD_FAILURE() << "no " << name << " in " << line;
  return "0";
}

std::vector<Rest> Rests(const std::string& out) {
  std::vector<Rest> rests;
  std::istringstream text(out);
  for (std::string line; std::getline(text, line);) {
    if (line.empty()) continue;
    Rest r;
    r.picture = Field(line, "picture");
    r.leftText = Field(line, "left");
    r.topText = Field(line, "top");
    r.stepText = Field(line, "step");
    r.left = std::stod(r.leftText);
    r.top = std::stod(r.topText);
    r.step = std::stod(r.stepText);
    r.engine = Field(line, "engine");
    r.depth = std::stod(Field(line, "depth"));
    r.type = std::stoi(Field(line, "type"));
    r.maxIter = std::stoi(Field(line, "maxIter"));
    r.inside = std::stoi(Field(line, "inside"));
    r.outside = std::stoi(Field(line, "outside"));
    r.exact = Field(line, "exact") == "true";
    rests.push_back(r);
  }
  return rests;
}

struct Explored {
  ToolRun run;
  std::vector<Rest> rests;
};

Explored Explore(const UserFolder& user, const std::string& events, std::vector<std::string> extra) {
  user.Write("events.txt", events);
  std::vector<std::string> args = {"explore", "--headless", "--events", "events.txt"};
  args.insert(args.end(), extra.begin(), extra.end());
  Explored e{RunTool(user.work(), args), {}};
  if (e.run.code == 0) e.rests = Rests(e.run.out);
  return e;
}

// Every resting picture equals `velomi render` of the view its PNG carries (`render --deep` where
// the deep engine drew it), and that view is the one the JSON line reports to the last bit.
void ExpectRendersEqual(const UserFolder& user, const Explored& e, const std::string& what) {
  ASSERT_EQ(e.run.code, 0) << what << e.run.err;
  for (const Rest& r : e.rests) {
    EXPECT_TRUE(r.exact) << what;
    std::vector<std::string> args = {"render", r.picture, "-o", "r.png", "--force", "--quiet"};
    if (r.engine == "deep") args.push_back("--deep");
    const ToolRun render = RunTool(user.work(), args);
    ASSERT_EQ(render.code, 0) << render.err;
    const ToolRun info = RunTool(user.work(), {"info", r.picture});
    const PngFile mine = test::ReadPng((user.work() / r.picture).string());
    const PngFile theirs = test::ReadPng((user.work() / "r.png").string());
    ASSERT_TRUE(mine.ok && theirs.ok) << what;
    EXPECT_EQ(mine.width, theirs.width);
    EXPECT_EQ(mine.height, theirs.height);
    EXPECT_TRUE(SamePalette(mine.palette, theirs.palette)) << what;
    std::size_t different = 0;
    for (std::size_t i = 0; i < mine.samples.size() && i < theirs.samples.size(); ++i)
      different += mine.samples[i] != theirs.samples[i];
    EXPECT_EQ(different, 0u) << what << " " << r.picture << "\n" << info.out;
    EXPECT_GT(Painted(mine), 0u) << what;
  }
}

TEST(ExploreTool, RestingPicturesEqualTheRenderToolsAlongANavigation) {
  UserFolder user;
  // The PNG carries the view whole, so that render draws the explorer's own view, wheel zooms by
  // 1.5 and a deep zoom in the double range included.
  const Explored e = Explore(user,
                             "wait\n"
                             "key zoom-in\nwait\n"
                             "drag 50 40 58 36   # eight right, four up\nwait\n"
                             "box 20 10 100 70\nkey outside\nkey inside\nwait\n"
                             "julia 70 35\nwait\n"
                             "key home\nwheel 30 97 41\nwheel 30 97 41\nwait\n",
                             {"--size", "160x120"});
  ASSERT_EQ(e.rests.size(), 6u) << e.run.err;
  EXPECT_LT(e.rests[5].step, 1e-10) << "1.5^60 deep";
  ExpectRendersEqual(user, e, "navigation");
  EXPECT_EQ(e.rests[1].step, e.rests[0].step / 2);
  EXPECT_EQ(e.rests[3].outside, 2);
  EXPECT_EQ(e.rests[3].inside, 2);
  EXPECT_EQ(e.rests[4].type, 102);
}

TEST(ExploreTool, ViewsOfEveryPlaneKindAtAnotherSizeEqualTheRenderTools) {
  const auto line = [](double v) { return FixedText(v, 18, 20); };
  const std::vector<std::pair<std::string, std::vector<std::string>>> views = {
      {"newton",
       {"N", "6", line(-2), line(1.5), line(0.0625), "1", "1", "64", "48", "FIRE.PAL", line(0), line(0), "69"}},
      {"helix",
       {"D", "105", line(-0.5), line(1), line(0.015625), "3", "3", "64", "48", "RAINBOW.PAL", line(0.85), line(0.6),
        "100"}},
      {"julia",
       {"J", "102", line(-1.5), line(1.125), line(0.046875), "2", "4", "64", "48", "OCEAN.PAL", line(0.285), line(0.01),
        "120"}},
  };
  for (const auto& [name, lines] : views) {
    UserFolder user;  // explore never replaces a picture: one folder each
    user.Write(name + ".fid", DefinitionFile(lines));
    // --size keeps the view's plane width: 96 pixels across it make the step two thirds, not exact in
    // decimals; 128 halve it.
    const Explored e = Explore(user, "wait\ndrag 0 0 -16 8\nwait\n", {name + ".fid", "--size", "128x96"});
    ASSERT_EQ(e.rests.size(), 2u) << name << e.run.err;
    ExpectRendersEqual(user, e, name);
    EXPECT_EQ(e.rests[0].step, std::stod(lines[4]) / 2) << name;
  }
}

TEST(ExploreTool, WheelDragAndHistoryMoveTheViewAsTheyShould) {
  UserFolder user;
  const Explored e = Explore(user,
                             "wait\n"
                             "wheel 4 37 81\nwait\n"
                             "wheel -4 37 81\nwait\n"
                             "drag 10 10 30 0\nwait\n"
                             "key back\nwait\n"
                             "key back\nwait\n"
                             "key forward\nwait\n",
                             {"--size", "200x150"});
  ASSERT_EQ(e.rests.size(), 7u) << e.run.err;
  const auto point = [](const Rest& r, double x, double y) {
    return std::pair{(x + 2) * r.step + r.left, r.top - (y + 2) * r.step};
  };
  // The point under the pointer stays there through the zoom in and out, within a pixel.
  const auto p0 = point(e.rests[0], 37, 81);
  for (int i : {1, 2}) {
    const auto p = point(e.rests[static_cast<std::size_t>(i)], 37, 81);
    EXPECT_LT(std::fabs(p.first - p0.first), e.rests[static_cast<std::size_t>(i)].step);
    EXPECT_LT(std::fabs(p.second - p0.second), e.rests[static_cast<std::size_t>(i)].step);
  }
  EXPECT_LT(e.rests[1].step, e.rests[0].step / 4);
  EXPECT_NEAR(e.rests[2].step, e.rests[0].step, e.rests[0].step * 1e-12);
  // The drag of (20, -10) pixels moves the view by those pixels times the step.
  EXPECT_EQ(e.rests[3].left, e.rests[2].left - 20 * e.rests[2].step);
  EXPECT_EQ(e.rests[3].top, e.rests[2].top - 10 * e.rests[2].step);
  // Back twice and forward once: the views rested on before.
  for (const auto& [got, want] : {std::pair{4, 2}, std::pair{5, 1}, std::pair{6, 2}}) {
    EXPECT_EQ(e.rests[static_cast<std::size_t>(got)].left, e.rests[static_cast<std::size_t>(want)].left) << got;
    EXPECT_EQ(e.rests[static_cast<std::size_t>(got)].top, e.rests[static_cast<std::size_t>(want)].top) << got;
    EXPECT_EQ(e.rests[static_cast<std::size_t>(got)].step, e.rests[static_cast<std::size_t>(want)].step) << got;
  }
  // The pictures themselves: back is the same picture as before.
  EXPECT_EQ(user.Read(e.rests[4].picture).size() > 0, true);
  EXPECT_EQ(test::ReadPng((user.work() / e.rests[4].picture).string()).samples,
            test::ReadPng((user.work() / e.rests[2].picture).string()).samples);
}

// Attractor and IFS views through the program's renderers: once every point is drawn the picture is
// render's, point for point (an IFS view on a screen of the window's size, as render --size).
TEST(ExploreTool, PointPicturesAtRestEqualTheRenderToolsWithTheSamePoints) {
  const auto line = [](double v) { return FixedText(v, 18, 20); };
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> size;
  };
  const std::vector<Case> cases = {
      {"dragon",
       {"D", "109", line(0), line(0), line(0.01), "1", "1", "640", "480", "FIRE.PAL", line(0), line(0), "69"},
       {"--size", "320x200"}},
      {"haley",
       {"H", "3", line(-2.5), line(1.875), line(0.0078125), "1", "1", "320", "200", "OCEAN.PAL", line(0.85), line(0.6),
        "69"},
       {}},
  };
  for (const Case& c : cases) {
    UserFolder user;
    user.Write(std::string(c.name) + ".fid", DefinitionFile(c.lines));
    std::vector<std::string> args = {std::string(c.name) + ".fid", "--points", "30000", "--seed", "7"};
    args.insert(args.end(), c.size.begin(), c.size.end());
    const Explored e = Explore(user, "wait\nwheel 2 10 10\nwait\n", args);
    ASSERT_EQ(e.rests.size(), 2u) << c.name << e.run.err;
    std::vector<std::string> render = {
        "render", std::string(c.name) + ".fid", "-o", "r.png", "--quiet", "--points", "30000", "--seed", "7"};
    render.insert(render.end(), c.size.begin(), c.size.end());
    const ToolRun r = RunTool(user.work(), render);
    ASSERT_EQ(r.code, 0) << r.err;
    const PngFile theirs = test::ReadPng((user.work() / "r.png").string());
    for (const Rest& rest : e.rests) {  // the wheel leaves a point picture where it is
      EXPECT_TRUE(rest.exact) << c.name;
      const PngFile mine = test::ReadPng((user.work() / rest.picture).string());
      ASSERT_TRUE(mine.ok && theirs.ok) << c.name;
      EXPECT_EQ(mine.width, theirs.width) << c.name;
      EXPECT_EQ(mine.height, theirs.height) << c.name;
      EXPECT_EQ(mine.samples, theirs.samples) << c.name;
      EXPECT_GT(Painted(mine), 100u) << c.name;
    }
  }
}

// Saved views keep every digit: `velomi render` of a saved .velomi equals the resting picture even
// where a .fid would round (wheel zooms by 1.5, a deep view), and K appends to the keyframe list.
TEST(ExploreTool, SavedViewsRenderToTheRestingPictureAndKeyframesAccumulate) {
  UserFolder user;
  user.Write("deep.velomi",
             "type = 101\nleft = \"-0.74364478600051\"\ntop = \"0.13182525360038\"\n"
             "step = \"1.28e-13\"\nwidth = 72\nheight = 54\nlimit = 1000\npalette = \"FIRE.PAL\"\n");
  for (const std::string& start : {std::string(), std::string("deep.velomi")}) {
    std::vector<std::string> extra = {"--size", "72x54", "--out", "."};
    if (!start.empty()) extra.push_back(start);
    for (const char* name :
         {"explore-0001.png", "explore-0002.png", "explore-0001.velomi", "explore-0002.velomi", "keyframes.velomi"})
      fs::remove(user.work() / name);
    const Explored e = Explore(user,
                               "wheel 3 20 17\nkey save\nkey keyframe\nwait\n"
                               "wheel -1 60 40\ndrag 3 3 0 5\nkey save\nkey keyframe\nwait\n",
                               extra);
    ASSERT_EQ(e.rests.size(), 2u) << start << e.run.err;
    for (int i : {1, 2}) {
      const std::string saved = "explore-000" + std::to_string(i) + ".velomi";
      ASSERT_TRUE(user.Has(saved)) << start;
      const ToolRun render = RunTool(user.work(), {"render", saved, "-o", "r.png", "--quiet"});
      ASSERT_EQ(render.code, 0) << render.err;
      const PngFile mine = test::ReadPng((user.work() / e.rests[static_cast<std::size_t>(i - 1)].picture).string());
      const PngFile theirs = test::ReadPng((user.work() / "r.png").string());
      EXPECT_EQ(mine.samples, theirs.samples) << start << " " << saved;
      EXPECT_GT(Painted(mine), 0u);
      fs::remove(user.work() / "r.png");
    }
    const std::vector<view::Keyframe> keyframes = view::ReadKeyframeFile((user.work() / "keyframes.velomi").string());
    ASSERT_EQ(keyframes.size(), 2u) << start;
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(view::DecimalToDouble(keyframes[i].view.step), e.rests[i].step) << start;
      EXPECT_EQ(view::DecimalToDouble(keyframes[i].view.left), e.rests[i].left) << start;
      EXPECT_EQ(view::DecimalToDouble(keyframes[i].view.top), e.rests[i].top) << start;
    }
  }
}

// A palette dropped on the window: a .gpl or .map is imported as `velomi palette import` reads it and
// colours the pictures after it; a malformed one is refused with its file and line.
TEST(ExploreTool, DroppedPalettesColourThePictureOrAreRefused) {
  UserFolder user;
  user.Write("warm.gpl", "GIMP Palette\nName: warm\n0 0 0 black\n255 128 0 orange\n252 252 252\n");
  user.Write("bad.map", "0 0 0\n300 0 0\n");
  const Explored e = Explore(user, "drop warm.gpl\nwait\ndrop OCEAN.PAL\nwait\n", {"--size", "40x30"});
  ASSERT_EQ(e.rests.size(), 2u) << e.run.err;
  const PngFile warm = test::ReadPng((user.work() / e.rests[0].picture).string());
  ASSERT_TRUE(warm.ok);
  // The colours `velomi palette import` makes of the file.
  const ToolRun imported = RunTool(user.work(), {"palette", "import", "warm.gpl", "-o", "WARM.PAL"});
  ASSERT_EQ(imported.code, 0) << imported.err;
  EXPECT_TRUE(SamePalette(warm.palette, ScaledPalette(user.Read("WARM.PAL"))));
  EXPECT_EQ(warm.palette[1].red, 255);
  EXPECT_TRUE(SamePalette(test::ReadPng((user.work() / e.rests[1].picture).string()).palette,
                          ScaledPalette(user.Read("OCEAN.PAL"))));

  UserFolder other;
  other.Write("bad.map", "0 0 0\n300 0 0\n");
  const Explored bad = Explore(other, "wait\ndrop bad.map\nwait\n", {"--size", "40x30"});
  EXPECT_EQ(bad.run.code, 2);
  EXPECT_NE(bad.run.err.find("\"bad.map\":2:"), std::string::npos) << bad.run.err;
  const Explored none = Explore(other, "drop nothing.pal\n", {"--size", "40x30", "--out", "."});
  EXPECT_EQ(none.run.code, 2);
  EXPECT_NE(none.run.err.find("nothing.pal"), std::string::npos) << none.run.err;
}

TEST(ExploreTool, MalformedEventScriptsNameTheLineAndWriteNothing) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"wait\nzoom 1 2 3\n", "events.txt:2: unknown event \"zoom\""},
      {"wheel 0 10 10\n", "events.txt:1: wheel:"},
      {"wheel 2 10\n", "events.txt:1: wheel:"},
      {"# fine\n\ndrag 1 2 3 x\n", "events.txt:3: drag:"},
      {"key warp\n", "events.txt:1: unknown key \"warp\""},
      {"resize 0 10\n", "events.txt:1: resize:"},
      {"drop   \n", "events.txt:1: drop:"},
      {"wait\nbox 1 2 3 nan\n", "events.txt:2: box:"},
  };
  for (const auto& [events, message] : cases) {
    UserFolder user;
    const Explored e = Explore(user, events, {"--size", "32x24"});
    EXPECT_EQ(e.run.code, 2) << events;
    EXPECT_NE(e.run.err.find("velomi explore: " + message), std::string::npos) << e.run.err;
    EXPECT_EQ(std::count(e.run.err.begin(), e.run.err.end(), '\n'), 1) << e.run.err;
    for (const std::string& name : FileNames(user.work())) EXPECT_EQ(name.find("explore-"), std::string::npos) << name;
  }
  UserFolder user;
  const ToolRun missing = RunTool(user.work(), {"explore", "--headless", "--events", "none.txt"});
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find("none.txt"), std::string::npos);
  const ToolRun noEvents = RunTool(user.work(), {"explore", "--headless"});
  EXPECT_EQ(noEvents.code, 2);
  EXPECT_NE(noEvents.err.find("--events"), std::string::npos);
  user.Write("e.txt", "wait\n");
  const ToolRun noFolder = RunTool(user.work(), {"explore", "--headless", "--events", "e.txt", "--out", "nowhere"});
  EXPECT_EQ(noFolder.code, 2);
  EXPECT_NE(noFolder.err.find("nowhere"), std::string::npos);
}

}  // namespace
}  // namespace velomi::e2e

namespace velomi::e2e {
namespace {

// The point c = i, the tip of a filament, at 10^-50 at 48 x 36 (the step 2e-52): left and top put
// the centre there, top with every digit.
const std::string kDeepTop = "1." + std::string(50, '0') + "39";
const std::string kDeepVelomi = "type = 101\nleft = \"-5.1e-51\"\ntop = \"" + kDeepTop +
                                "\"\nstep = \"2e-52\"\nwidth = 48\nheight = 36\nlimit = 2000\n"
                                "palette = \"FIRE.PAL\"\n";

TEST(ExploreTool, ADeepViewStartsDeepAndItsPicturesAreTheDeepRendersKeptWhole) {
  UserFolder user;
  user.Write("deep.velomi", kDeepVelomi);
  const Explored e =
      Explore(user, "wait\ndrag 10 10 15 13\nkey save\nkey keyframe\nwait\n", {"deep.velomi", "--out", "."});
  ASSERT_EQ(e.rests.size(), 2u) << e.run.err;
  for (const Rest& r : e.rests) {
    EXPECT_EQ(r.engine, "deep");
    EXPECT_NEAR(r.depth, std::log10(48 * 2e-52), 0.01);
  }
  // The view as render takes the file: a number a double holds is that double's exact value, one
  // with more digits its text.
  EXPECT_EQ(view::DecimalToDouble(e.rests[0].leftText), -5.1e-51);
  EXPECT_EQ(e.rests[0].topText, kDeepTop);
  ExpectRendersEqual(user, e, "deep");
  // The saved view and the keyframe hold the moved view with every digit; render draws the saved
  // one deep by itself, and gives the resting picture.
  const view::ViewFile saved = view::ReadViewFile((user.work() / "explore-0001.velomi").string());
  EXPECT_EQ(saved.view.left, e.rests[1].leftText);
  EXPECT_EQ(saved.view.top, e.rests[1].topText);
  EXPECT_EQ(saved.view.step, e.rests[1].stepText);
  EXPECT_GT(saved.view.top.size(), 50u);
  const std::vector<view::Keyframe> keyframes = view::ReadKeyframeFile((user.work() / "keyframes.velomi").string());
  ASSERT_EQ(keyframes.size(), 1u);
  EXPECT_EQ(keyframes[0].view, saved.view);
  const ToolRun render = RunTool(user.work(), {"render", "explore-0001.velomi", "-o", "s.png", "--quiet"});
  ASSERT_EQ(render.code, 0) << render.err;
  EXPECT_EQ(test::ReadPng((user.work() / "s.png").string()).samples,
            test::ReadPng((user.work() / e.rests[1].picture).string()).samples);
}

// A deep Dubbelhelix view (the mirrored spiral about 1, 10^-20 wide, coloured by the last iterate)
// opens deep, and its resting pictures after a pan and a wheel zoom are render --deep's.
TEST(ExploreTool, ADeepDubbelhelixViewRestsAsRenderDrawsIt) {
  UserFolder user;
  user.Write("helix.velomi",
             "type = 105\nleft = \"0.9999999999999999999946875\"\ntop = \"0.40625e-20\"\n"
             "step = \"2.0833333333333333333333e-22\"\nwidth = 48\nheight = 36\nlimit = 1500\ninside = 2\n");
  const Explored e = Explore(user, "wait\ndrag 10 10 15 13\nwait\nwheel 2 20 20\nwait\n", {"helix.velomi"});
  ASSERT_EQ(e.rests.size(), 3u) << e.run.err;
  for (const Rest& r : e.rests) {
    EXPECT_EQ(r.engine, "deep");
    EXPECT_EQ(r.type, 105);
  }
  EXPECT_LT(e.rests[2].step, e.rests[1].step);
  ExpectRendersEqual(user, e, "helix");
}

TEST(ExploreTool, ADeepViewsLimitBeyondTheProgramsFieldIsSavedAndRenderedWhole) {
  UserFolder user;
  std::string text = kDeepVelomi;
  text.replace(text.find("limit = 2000"), 12, "limit = 50000");
  user.Write("deep.velomi", text);
  const Explored e = Explore(user, "wait\nkey save\nkey keyframe\n", {"deep.velomi", "--out", "."});
  ASSERT_EQ(e.rests.size(), 1u) << e.run.err;
  EXPECT_EQ(e.rests[0].engine, "deep");
  EXPECT_EQ(e.rests[0].maxIter, 50000);
  const view::ViewFile saved = view::ReadViewFile((user.work() / "explore-0001.velomi").string());
  EXPECT_EQ(saved.view.maxIter, 50000);
  const std::vector<view::Keyframe> keyframes = view::ReadKeyframeFile((user.work() / "keyframes.velomi").string());
  ASSERT_EQ(keyframes.size(), 1u);
  EXPECT_EQ(keyframes[0].view, saved.view);
  const ToolRun render = RunTool(user.work(), {"render", "explore-0001.velomi", "-o", "s.png", "--quiet"});
  ASSERT_EQ(render.code, 0) << render.err;
  EXPECT_EQ(test::ReadPng((user.work() / "s.png").string()).samples,
            test::ReadPng((user.work() / e.rests[0].picture).string()).samples);
  const ToolRun info = RunTool(user.work(), {"info", "explore-0001.velomi"});
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("50000"), std::string::npos) << info.out;
}

// A Julia view at i whose constant is i (1 + 10^-50), more digits than doubles hold: the explorer
// draws it with every digit (its pictures are render --deep of their PNGs' views, and not those of
// the constant's doubles), and its PNGs and saved views keep every digit.
TEST(ExploreTool, AJuliaConstantWithMoreDigitsThanDoublesIsDrawnAndSavedWhole) {
  UserFolder user;
  const std::string im = "1." + std::string(49, '0') + "1";
  std::string text = kDeepVelomi;
  text.replace(text.find("type = 101"), 10, "type = 102");
  user.Write("julia.velomi", text + "parameter = [\"0\", \"" + im + "\"]\n");
  const Explored e = Explore(user, "wait\ndrag 10 10 15 13\nkey save\nwait\n", {"julia.velomi", "--out", "."});
  ASSERT_EQ(e.rests.size(), 2u) << e.run.err;
  for (const Rest& r : e.rests) {
    EXPECT_EQ(r.engine, "deep");
    EXPECT_EQ(view::ReadViewFile((user.work() / r.picture).string()).view.paramIm, im) << r.picture;
  }
  ExpectRendersEqual(user, e, "julia");
  const view::ViewFile saved = view::ReadViewFile((user.work() / "explore-0001.velomi").string());
  EXPECT_EQ(saved.view.paramIm, im);
  EXPECT_EQ(saved.view.top, e.rests[1].topText);
  const ToolRun render = RunTool(user.work(), {"render", "explore-0001.velomi", "-o", "s.png", "--quiet"});
  ASSERT_EQ(render.code, 0) << render.err;
  const std::vector<std::uint8_t> rest = test::ReadPng((user.work() / e.rests[1].picture).string()).samples;
  EXPECT_EQ(test::ReadPng((user.work() / "s.png").string()).samples, rest);
  // The digits count here: the constant's doubles (c = i) give another picture.
  view::View doubles = saved.view;
  doubles.paramIm = "1";
  user.Write("doubles.velomi", view::VelomiText(doubles));
  ASSERT_EQ(RunTool(user.work(), {"render", "doubles.velomi", "-o", "d.png", "--deep", "--quiet"}).code, 0);
  EXPECT_TRUE(test::ReadPng((user.work() / "d.png").string()).samples != rest) << "the digits change nothing here";
}

// The Julia set picked at a pixel of a deep Mandelbrot view (10^-50) has that pixel's point, every
// digit, as its constant: c = i + 5 10^-52 i at pixel (20, 15).
TEST(ExploreTool, AJuliaPickedInADeepViewKeepsThePointsDigits) {
  UserFolder user;
  user.Write("deep.velomi", kDeepVelomi);
  const Explored e = Explore(user, "wait\njulia 20 15\nwait\nkey save\n", {"deep.velomi", "--out", "."});
  ASSERT_EQ(e.rests.size(), 2u) << e.run.err;
  const view::ViewFile saved = view::ReadViewFile((user.work() / "explore-0001.velomi").string());
  EXPECT_EQ(saved.view.type, 102);
  EXPECT_EQ(saved.view.paramIm.substr(0, 54), "1." + std::string(51, '0') + "5") << saved.view.paramIm;
}

TEST(ExploreTool, WheelingAcrossTheDoublesRangeSwitchesEngineBothWays) {
  UserFolder user;
  // 4e-15 a pixel at c = i: doubles tell pixels apart down to 4 units in the last place of 1 (8.9e-16).
  user.Write("edge.velomi",
             "type = 101\nleft = \"-1.02e-13\"\ntop = \"1.000000000000078\"\nstep = \"4e-15\"\n"
             "width = 48\nheight = 36\nlimit = 2000\n");
  const Explored e =
      Explore(user, "wait\nwheel 3 24 18\nwait\nwheel 2 24 18\nwait\nwheel -4 24 18\nwait\n", {"edge.velomi"});
  ASSERT_EQ(e.rests.size(), 4u) << e.run.err;
  const char* engines[] = {"exact", "exact", "deep", "exact"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(e.rests[i].engine, engines[i]) << i;
  EXPECT_LT(e.rests[2].step, 8.9e-16);
  EXPECT_GT(e.rests[1].step, 8.9e-16);
  ExpectRendersEqual(user, e, "across");
}

}  // namespace
}  // namespace velomi::e2e
