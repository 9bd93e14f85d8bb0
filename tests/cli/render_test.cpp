// velomi render and velomi view: the pictures equal what the program draws, at any size, and the
// view travels inside the PNG.
#include <gtest/gtest.h>

#include <cmath>

#include "cli/tool_support.h"
#include "core/arith.h"
#include "engines/escape_pixel.h"
#include "engines/newton_pixel.h"
#include "storage/definition_file.h"
#include "storage/view_record.h"

namespace velomi::e2e {
namespace {

using test::PngFile;

std::string RealLine(double v) { return FixedText(v, 18, 20); }

struct ViewCase {
  const char* name;
  std::vector<std::string> lines;
};

std::vector<std::string> Lines13(const char* title, int type, double left, double top, double step, int inside,
                                 int outside, int width, int height, const char* palette, double re, double im,
                                 int maxIter) {
  return {title,
          std::to_string(type),
          RealLine(left),
          RealLine(top),
          RealLine(step),
          std::to_string(inside),
          std::to_string(outside),
          std::to_string(width),
          std::to_string(height),
          palette,
          RealLine(re),
          RealLine(im),
          std::to_string(maxIter)};
}

// Saved views loaded from the chooser (cell (2, 2)): every escape-time type and colouring method, a
// deep zoom, and the start view's size, where the picture's last row and column fall off the screen.
const std::vector<ViewCase>& LoadableViews() {
  static const std::vector<ViewCase> views = {
      {"mandelbrot in1 out1", Lines13("M", 101, -2.5, 1.875, 0.03125, 1, 1, 160, 120, "VELOMI.PAL", 0, 0, 69)},
      {"mandelbrot in2 out3", Lines13("M", 101, -2.0, 1.25, 0.015625, 2, 3, 160, 120, "OCEAN.PAL", 0, 0, 40)},
      {"mandelbrot in3 out4", Lines13("M", 101, -2.0, 1.25, 0.015625, 3, 4, 160, 120, "RAINBOW.PAL", 0, 0, 30)},
      {"mandelbrot in1 out2", Lines13("M", 101, -1.0, 0.5, 0.0078125, 1, 2, 160, 120, "TWILIGHT.PAL", 0, 0, 80)},
      {"unknown methods", Lines13("M", 101, -2.5, 1.875, 0.03125, 7, 9, 160, 120, "VELOMI.PAL", 0, 0, 69)},
      {"julia", Lines13("J", 102, -2.5, 1.875, 0.03125, 1, 1, 160, 120, "FIRE.PAL", -0.7, 0.27015, 69)},
      {"julia in2 out4", Lines13("J", 102, -1.6, 1.2, 0.02, 2, 4, 160, 120, "GOLDGREY.PAL", 0.285, 0.01, 120)},
      {"dubbelhelix", Lines13("D", 105, -0.5, 1.0, 0.0125, 3, 3, 160, 120, "RAINBOW.PAL", 0.85, 0.6, 100)},
      {"deep zoom", Lines13("Deep", 101, -0.743644786 - 80 * 1.28e-8, 0.1318252536 + 60 * 1.28e-8, 1.28e-8, 1, 1, 160,
                            120, "FIRE.PAL", 0, 0, 1000)},
      {"start view size", Lines13("S", 101, -2.5, 1.875, 0.0078125, 1, 1, 640, 480, "VELOMI.PAL", 0, 0, 69)},
  };
  return views;
}

// Picture pixel (c, r) is scan position (c + 2, r + 2), which the program puts on the screen at
// (c + 2 - offsetX, r + 2 - offsetY) with offsets that centre the picture. Every picture pixel that
// lands on the screen must be the screen's; returns how many did.
std::size_t ExpectPictureOnScreen(const PngFile& picture, const PngFile& screen, const std::string& what) {
  const int offsetX = static_cast<int>(picture.width) / 2 - (static_cast<int>(screen.width) - 1) / 2;
  const int offsetY = static_cast<int>(picture.height) / 2 - (static_cast<int>(screen.height) - 1) / 2;
  std::size_t compared = 0, different = 0;
  for (int r = 0; r < static_cast<int>(picture.height); ++r) {
    for (int c = 0; c < static_cast<int>(picture.width); ++c) {
      const int x = c + 2 - offsetX, y = r + 2 - offsetY;
      if (x < 0 || y < 0 || x >= static_cast<int>(screen.width) || y >= static_cast<int>(screen.height)) continue;
      ++compared;
      const std::uint8_t mine = picture.samples[static_cast<std::size_t>(r) * picture.width + c];
      const std::uint8_t theirs = screen.samples[static_cast<std::size_t>(y) * screen.width + x];
      if (mine != theirs && different++ < 5)
        ADD_FAILURE() << what << ": picture pixel (" << c << ", " << r << ") is " << int(mine) << ", the screen has "
                      << int(theirs);
    }
  }
  EXPECT_EQ(different, 0u) << what;
  return compared;
}

std::string ViewChunk(const std::string& path) {
  for (const auto& [key, text] : test::ReadPngTexts(path))
    if (key == kViewChunkKey) return text;
  return {};
}

TEST(RenderTool, EqualsTheHeadlessScreenshotOfEachView) {
  for (const ViewCase& v : LoadableViews()) {
    UserFolder user;
    user.Write("1.fid", DefinitionFile(v.lines));
    const Outcome o = user.Run("{enter}{down}{down}{right}{right}{enter} ", 1000000);
    ASSERT_EQ(o.code, 0) << v.name << o.err;
    const ToolRun r = RunTool(user.work(), {"render", "1.fid", "-o", "out.png", "--quiet"});
    ASSERT_EQ(r.code, 0) << v.name << r.err;
    EXPECT_EQ(r.err, "") << v.name;
    const PngFile picture = test::ReadPng((user.work() / "out.png").string());
    const PngFile screen = user.Picture();
    ASSERT_TRUE(picture.ok && screen.ok) << v.name;
    EXPECT_EQ(picture.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(picture.width, static_cast<std::uint32_t>(std::stoi(v.lines[7])));
    EXPECT_EQ(picture.height, static_cast<std::uint32_t>(std::stoi(v.lines[8])));
    EXPECT_TRUE(SamePalette(picture.palette, screen.palette)) << v.name;
    EXPECT_TRUE(SamePalette(picture.palette, ScaledPalette(user.Read(v.lines[9])))) << v.name;
    const std::size_t onScreen = std::min<std::size_t>(picture.width, screen.width - 1) *
                                 std::min<std::size_t>(picture.height, screen.height - 1);
    EXPECT_EQ(ExpectPictureOnScreen(picture, screen, v.name), onScreen) << v.name;
    // The view's own chunk is the file's view (the title kept), and so is the screenshot's.
    std::vector<std::string> chunkLines;
    EXPECT_EQ(ParseViewChunk(ViewChunk((user.work() / "out.png").string()), chunkLines), std::nullopt) << v.name;
    EXPECT_EQ(chunkLines, v.lines) << v.name;
  }
}

TEST(RenderTool, NewtonAndAPickedJuliaEqualTheProgramsPictures) {
  {
    UserFolder user;  // the built-in Newton kind, cell (1, 1), and its region as a view
    const Outcome o = user.Run("{enter}{down}{right}{enter} ", 1000000);
    ASSERT_EQ(o.code, 0) << o.err;
    ASSERT_EQ(o.state["fractalType"].number, 6);
    user.Write("n.fid", DefinitionFile(Lines13("Newton", 6, o.state["left"].number, o.state["top"].number,
                                               o.state["step"].number, 1, 1, 640, 480, "VELOMI.PAL", 0, 0, 69)));
    const ToolRun r = RunTool(user.work(), {"render", "n.fid", "-o", "n.png", "--quiet"});
    ASSERT_EQ(r.code, 0) << r.err;
    const PngFile picture = test::ReadPng((user.work() / "n.png").string());
    EXPECT_GT(ExpectPictureOnScreen(picture, user.Picture(), "newton"), 639u * 479u - 1);
    EXPECT_GT(Painted(picture), 640u * 480u / 2);
  }
  {
    UserFolder user;  // J over the start picture, the cross moved, Space: the picked Julia set
    const Outcome o = user.Run(" J{right}{right}{up}{shift+up}{space}", 1000000);
    ASSERT_EQ(o.code, 0) << o.err;
    ASSERT_EQ(o.state["juliaPicked"].number, 1);
    const double cRe = o.state["cRe"].number, cIm = o.state["cIm"].number;
    const std::vector<std::string> lines =
        Lines13("Pick", 102, o.state["left"].number, o.state["top"].number, o.state["step"].number,
                static_cast<int>(o.state["insideMethod"].number), static_cast<int>(o.state["outsideMethod"].number),
                640, 480, "VELOMI.PAL", cRe, cIm, static_cast<int>(o.state["maxIter"].number));
    // The picked constant lies on the picture's grid, so the file's 18 decimals hold it exactly.
    ASSERT_EQ(Store(*ParseReal(lines[10])), cRe);
    ASSERT_EQ(Store(*ParseReal(lines[11])), cIm);
    user.Write("p.fid", DefinitionFile(lines));
    const ToolRun r = RunTool(user.work(), {"render", "p.fid", "-o", "p.png", "--quiet"});
    ASSERT_EQ(r.code, 0) << r.err;
    const PngFile picture = test::ReadPng((user.work() / "p.png").string());
    EXPECT_EQ(ExpectPictureOnScreen(picture, user.Picture(), "picked julia"), 639u * 479u);
    // The screenshot carries the picture's view: the picked constant as the Julia constant.
    std::vector<std::string> shotLines;
    ASSERT_EQ(ParseViewChunk(ViewChunk(user.out("shot.png").string()), shotLines), std::nullopt);
    EXPECT_EQ(shotLines[1], "102");
    EXPECT_EQ(shotLines[10], lines[10]);
    EXPECT_EQ(shotLines[11], lines[11]);
    const auto texts = test::ReadPngTexts(user.out("shot.png").string());
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::pair<std::string, std::string>("Software", SoftwareText())),
              texts.end());
  }
}

// A pixel of the picture of `lines` at `width` x `height`, computed here from the view's numbers.
std::uint8_t ReferencePixel(const std::vector<std::string>& lines, int width, int column, int row) {
  const int type = std::stoi(lines[1]);
  const double step = Store(X(static_cast<double>(std::stoi(lines[7]))) * X(Store(*ParseReal(lines[4]))) /
                            X(static_cast<double>(width)));
  const double left = Store(*ParseReal(lines[2])), top = Store(*ParseReal(lines[3]));
  const auto x = static_cast<i16>(column + 2), y = static_cast<i16>(row + 2);
  if (type == 6) {
    const NewtonPixel p = ComputeNewtonPixel(step, left, top, x, y);
    return p.drawn ? static_cast<std::uint8_t>(p.colour & 0xFF) : 0;
  }
  EscapeView v;
  v.fractalType = static_cast<i16>(type);
  v.step = step;
  v.left = left;
  v.top = top;
  v.paramRe = type == 101 ? 0 : Store(*ParseReal(lines[10]));
  v.paramIm = type == 101 ? 0 : Store(*ParseReal(lines[11]));
  v.maxIter = static_cast<i16>(std::stoi(lines[12]));
  v.insideMethod = static_cast<u8>(std::stoi(lines[5]));
  v.outsideMethod = static_cast<u8>(std::stoi(lines[6]));
  const EscapePixel p = ComputeEscapePixel(v, x, y);
  return p.colour ? static_cast<std::uint8_t>(*p.colour & 0xFF) : 0;
}

TEST(RenderTool, LargerSizesKeepThePlaneWidthAndEqualAReference) {
  std::vector<ViewCase> views = {LoadableViews()[1], LoadableViews()[5], LoadableViews()[7], LoadableViews()[8]};
  views.push_back({"newton", Lines13("N", 6, -1.5, 1.0, 0.02, 1, 1, 160, 120, "VELOMI.PAL", 0, 0, 0)});
  UserFolder user;
  for (const ViewCase& v : views) {
    user.Write("v.fid", DefinitionFile(v.lines));
    for (const auto& [width, height, threads] : {std::tuple{320, 240, "0"}, {560, 420, "3"}, {560, 420, "1"}}) {
      const std::string size = std::to_string(width) + "x" + std::to_string(height);
      const ToolRun r = RunTool(user.work(), {"render", "v.fid", "-o", "big.png", "--force", "--size", size,
                                              "--threads", threads, "--quiet"});
      ASSERT_EQ(r.code, 0) << v.name << r.err;
      const PngFile png = test::ReadPng((user.work() / "big.png").string());
      ASSERT_TRUE(png.ok);
      ASSERT_EQ(png.width, static_cast<std::uint32_t>(width));
      ASSERT_EQ(png.height, static_cast<std::uint32_t>(height));
      // Samples spread over the picture, its corners among them.
      std::size_t different = 0;
      for (int k = 0; k < 600; ++k) {
        const int c = k < 4 ? (k % 2) * (width - 1) : (k * 7919) % width;
        const int row = k < 4 ? (k / 2) * (height - 1) : (k * 104729 / 7) % height;
        const std::uint8_t want = ReferencePixel(v.lines, width, c, row);
        if (png.samples[static_cast<std::size_t>(row) * width + c] != want) ++different;
      }
      EXPECT_EQ(different, 0u) << v.name << " at " << size << " on " << threads << " threads";
      std::vector<std::string> lines;
      ASSERT_EQ(ParseViewChunk(ViewChunk((user.work() / "big.png").string()), lines), std::nullopt);
      EXPECT_EQ(lines[7], std::to_string(width));
      EXPECT_EQ(lines[8], std::to_string(height));
      EXPECT_EQ(lines[2], v.lines[2]);  // the left and top edges kept
      EXPECT_EQ(lines[3], v.lines[3]);
    }
  }
}

TEST(RenderTool, RgbIsTheIndexedPictureThroughItsPalette) {
  UserFolder user;
  user.Write("v.fid", DefinitionFile(LoadableViews()[5].lines));
  ASSERT_EQ(RunTool(user.work(), {"render", "v.fid", "-o", "i.png", "--quiet"}).code, 0);
  ASSERT_EQ(RunTool(user.work(), {"render", "v.fid", "-o", "c.png", "--rgb", "--quiet"}).code, 0);
  const PngFile indexed = test::ReadPng((user.work() / "i.png").string());
  const PngFile rgb = test::ReadPng((user.work() / "c.png").string());
  ASSERT_EQ(rgb.colourType, PNG_COLOR_TYPE_RGB);
  ASSERT_EQ(rgb.samples.size(), indexed.samples.size() * 3);
  std::size_t different = 0;
  for (std::size_t i = 0; i < indexed.samples.size(); ++i) {
    const png_color c = indexed.palette[indexed.samples[i]];
    different += rgb.samples[3 * i] != c.red || rgb.samples[3 * i + 1] != c.green || rgb.samples[3 * i + 2] != c.blue;
  }
  EXPECT_EQ(different, 0u);
}

TEST(RenderTool, PaletteOptionAndAMissingViewPalette) {
  UserFolder user;
  std::vector<std::string> lines = LoadableViews()[0].lines;
  lines[9] = "velomi.pal";  // another letter case: found as the program finds it
  user.Write("v.fid", DefinitionFile(lines));
  ToolRun r = RunTool(user.work(), {"render", "v.fid", "-o", "a.png"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(
      SamePalette(test::ReadPng((user.work() / "a.png").string()).palette, ScaledPalette(user.Read("VELOMI.PAL"))));
  r = RunTool(user.work(), {"render", "v.fid", "-o", "b.png", "--palette", "FIRE.PAL", "--quiet"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(
      SamePalette(test::ReadPng((user.work() / "b.png").string()).palette, ScaledPalette(user.Read("FIRE.PAL"))));
  std::vector<std::string> chunk;
  ASSERT_EQ(ParseViewChunk(ViewChunk((user.work() / "b.png").string()), chunk), std::nullopt);
  EXPECT_EQ(chunk[9], "FIRE.PAL");
  // A view whose palette is not there is drawn in the colours the program would show: the mode's.
  lines[9] = "GONE.PAL";
  user.Write("g.fid", DefinitionFile(lines));
  r = RunTool(user.work(), {"render", "g.fid", "-o", "g.png"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("GONE.PAL"), std::string::npos) << r.err;
  const PngFile g = test::ReadPng((user.work() / "g.png").string());
  ASSERT_EQ(g.palette.size(), 256u);
  EXPECT_EQ(g.palette[15].red, 255);  // the VGA default: colour 15 white, colour 1 blue
  EXPECT_EQ(g.palette[1].blue, 170);
}

TEST(RenderTool, ThePngRoundTripsToTheSameView) {
  UserFolder user;
  for (const ViewCase& v : {LoadableViews()[5], LoadableViews()[8]}) {
    fs::remove(user.work() / "2.fid");
    user.Write("1.fid", DefinitionFile(v.lines));
    ASSERT_EQ(RunTool(user.work(), {"render", "1.fid", "-o", "r.png", "--force", "--quiet"}).code, 0);
    // Without -o: the number after velomi.mem's counter (0) that is free: 1.fid is taken.
    ToolRun r = RunTool(user.work(), {"view", "r.png"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "2.fid\n");
    ProgramState original, back;
    ApplyDefinitionLines(original, Lines(user.Read("1.fid")));
    ApplyDefinitionLines(back, Lines(user.Read("2.fid")));
    EXPECT_EQ(DefinitionFileBytes(original), DefinitionFileBytes(back)) << v.name;
    EXPECT_EQ(Lines(user.Read("2.fid"))[0], v.lines[0]);
    EXPECT_EQ(user.Read("2.fid"), DefinitionFile(v.lines)) << v.name;  // these views' lines are the program's own
    // Never replacing: 1.fid stays as it is.
    r = RunTool(user.work(), {"view", "r.png", "-o", "1.fid"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("1.fid"), std::string::npos);
    EXPECT_EQ(user.Read("1.fid"), DefinitionFile(v.lines));
    // The PNG itself is a view: rendering it gives the same picture.
    ASSERT_EQ(RunTool(user.work(), {"render", "r.png", "-o", "again.png", "--force", "--quiet"}).code, 0);
    EXPECT_EQ(test::ReadPng((user.work() / "again.png").string()).samples,
              test::ReadPng((user.work() / "r.png").string()).samples);
  }
}

TEST(RenderTool, AttractorAndIfsViewsAreDeterministicPointClouds) {
  UserFolder user;
  user.Write("f.fid", DefinitionFile(Lines13("Fern", 7, 0, 0, 0.01, 1, 1, 640, 480, "VELOMI.PAL", 0, 0, 69)));
  user.Write("h.fid", DefinitionFile(Lines13("Haley", 3, 0, 0, 0.01, 1, 1, 640, 480, "VELOMI.PAL", 0, 0, 69)));
  for (const char* view : {"f.fid", "h.fid"}) {
    ASSERT_EQ(
        RunTool(user.work(), {"render", view, "-o", "a.png", "--force", "--points", "20000", "--seed", "5", "--quiet"})
            .code,
        0);
    ASSERT_EQ(
        RunTool(user.work(), {"render", view, "-o", "b.png", "--force", "--points", "20000", "--seed", "5", "--quiet"})
            .code,
        0);
    ASSERT_EQ(
        RunTool(user.work(), {"render", view, "-o", "c.png", "--force", "--points", "200", "--seed", "5", "--quiet"})
            .code,
        0);
    const PngFile a = test::ReadPng((user.work() / "a.png").string());
    EXPECT_EQ(a.samples, test::ReadPng((user.work() / "b.png").string()).samples) << view;
    const std::size_t few = Painted(test::ReadPng((user.work() / "c.png").string()));
    EXPECT_GT(few, 0u) << view;
    EXPECT_GT(Painted(a), 5 * few) << view;
  }
  // The fern in the colours of its transforms 1 to 4 only.
  ASSERT_EQ(RunTool(user.work(), {"render", "f.fid", "-o", "a.png", "--force", "--points", "20000", "--quiet"}).code,
            0);
  for (std::uint8_t v : test::ReadPng((user.work() / "a.png").string()).samples)
    ASSERT_TRUE(v == 0 || v == 30 || v == 50 || v == 70 || v == 90) << int(v);
}

// An IFS view at another size is drawn on a screen of that size with the placement the program
// computes for it: at the sizes of the graphics modes exactly the program's picture of the kind with
// that width and height typed on the setup screen, point for point (headless, N points: 2N - 1 empty
// key tests after Space).
TEST(RenderTool, IfsViewsAtANewSizeArePlacedByTheProgram) {
  constexpr int kPoints = 30000;
  // The saved code of each IFS kind and the chooser keys of its built-in cell.
  for (const auto& [type, cell] : {std::pair<int, const char*>{107, "{down}{right}{right}"},
                                   {108, "{down}{right}{right}{right}"},
                                   {109, "{down}{down}"},
                                   {110, "{down}{down}{right}"}}) {
    const std::vector<std::string> view = Lines13("I", type, 0, 0, 0.01, 1, 1, 640, 480, "VELOMI.PAL", 0, 0, 69);
    for (const auto& [width, height] : {std::pair{800, 600}, {1024, 768}, {320, 200}}) {
      const std::string what = std::to_string(type) + " at " + std::to_string(width) + "x" + std::to_string(height);
      UserFolder user;
      user.Write("v.fid", DefinitionFile(view));
      const ToolRun r = RunTool(user.work(), {"render", "v.fid", "-o", "r.png", "--size",
                                              std::to_string(width) + "x" + std::to_string(height), "--points",
                                              std::to_string(kPoints), "--seed", "3", "--quiet"});
      ASSERT_EQ(r.code, 0) << what << r.err;
      const Outcome o = user.Run(std::string("{enter}") + cell + "{enter}{down}{enter}" + std::to_string(width) +
                                     "{enter}{down}{enter}" + std::to_string(height) + "{enter} ",
                                 2 * kPoints - 1, 3);
      ASSERT_EQ(o.code, 0) << what << o.err;
      ASSERT_EQ(o.state["width"].number, width) << what;
      const PngFile picture = test::ReadPng((user.work() / "r.png").string());
      const PngFile screen = user.Picture();
      ASSERT_TRUE(picture.ok && screen.ok) << what;
      ASSERT_EQ(picture.width, static_cast<std::uint32_t>(width)) << what;
      ASSERT_EQ(picture.height, static_cast<std::uint32_t>(height)) << what;
      ASSERT_EQ(screen.width, picture.width) << what;
      EXPECT_TRUE(picture.samples == screen.samples) << what;
      // (The fern and the hawthorn leaf stand at fixed places, below the smallest screen's edge.)
      if (width >= 640) {
        EXPECT_GT(Painted(picture), 100u) << what;
      }
    }
  }
  // Any other size: the program's placement on that screen, the same picture for the same seed.
  UserFolder user;
  user.Write("t.fid", DefinitionFile(Lines13("T", 108, 0, 0, 0.01, 1, 1, 640, 480, "VELOMI.PAL", 0, 0, 69)));
  std::vector<std::uint8_t> samples[3];
  for (int k = 0; k < 3; ++k) {
    const std::string seed = k < 2 ? "7" : "8";
    ASSERT_EQ(RunTool(user.work(), {"render", "t.fid", "-o", "t.png", "--force", "--size", "1500x1100", "--points",
                                    "40000", "--seed", seed, "--quiet"})
                  .code,
              0);
    const PngFile png = test::ReadPng((user.work() / "t.png").string());
    ASSERT_EQ(png.width, 1500u);
    ASSERT_EQ(png.height, 1100u);
    samples[k] = png.samples;
  }
  EXPECT_TRUE(samples[0] == samples[1]);
  EXPECT_FALSE(samples[0] == samples[2]);
  // The tree's trunk stands where the program puts it: column round(1499 * 0.4375) = 656.
  std::size_t trunk = 0;
  for (int y = 0; y < 1100; ++y) trunk += samples[0][static_cast<std::size_t>(y) * 1500 + 656] != 0;
  EXPECT_GT(trunk, 50u);
}

}  // namespace
}  // namespace velomi::e2e
