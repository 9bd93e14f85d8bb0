// velomi render --deep and velomi info on deep views.
#include <gtest/gtest.h>

#include <set>

#include "cli/tool_support.h"
#include "support/harness.h"

namespace velomi::e2e {
namespace {

// A .fid's 13 lines (CR LF), as the program writes them.
std::string Fid(const char* type, const char* left, const char* top, const char* step, const char* maxIter,
                const char* methods = "1\r\n1") {
  return std::string("Deep\r\n") + type + "\r\n" + left + "\r\n" + top + "\r\n" + step + "\r\n" + methods +
         "\r\n96\r\n72\r\nNONE.PAL\r\n0.000000000000000000\r\n0.000000000000000000\r\n" + maxIter + "\r\n";
}

// In the doubles' range --deep draws the program's picture but for pixels on escape edges: a
// minibrot of period 16 near c = i, 1.4 x 10^-10 wide, coloured by the count; and seahorse valley,
// 0.01 wide, coloured by the last iterate (inside 2, outside 3). (At 10^-10 the methods that read
// the iterate differ more: the program rounds each pixel's c to a double, 10^-4 of a pixel
// there, and an iterate that escapes after hundreds of steps keeps only the count of such a
// point, not its value.)
TEST(DeepTools, RenderDeepIsTheProgramsPictureInTheDoublesRange) {
  test::TempFolder folder;
  folder.Write("1.fid", Fid("101", "0.000021738014635", "1.000001747173748", "0.000000000001500000", "1000"));
  folder.Write("2.fid", Fid("101", "-0.7503", "0.11645", "0.000104166666666667", "400", "2\r\n3"));
  for (const char* view : {"1.fid", "2.fid"}) {
    const ToolRun exact = RunTool(folder.path(), {"render", view, "-o", "exact.png", "--force", "--quiet"});
    const ToolRun deep = RunTool(folder.path(), {"render", view, "-o", "deep.png", "--force", "--deep", "--quiet"});
    ASSERT_EQ(exact.code, 0) << exact.err;
    ASSERT_EQ(deep.code, 0) << deep.err;
    const test::PngFile a = test::ReadPng((folder.path() / "exact.png").string());
    const test::PngFile b = test::ReadPng((folder.path() / "deep.png").string());
    ASSERT_TRUE(a.ok && b.ok);
    ASSERT_EQ(a.samples.size(), b.samples.size());
    std::size_t differ = 0, distinct = 0;
    for (std::size_t k = 0; k < a.samples.size(); ++k) {
      differ += a.samples[k] != b.samples[k];
      distinct += a.samples[k] != a.samples[0];
    }
    EXPECT_LE(differ * 200, a.samples.size()) << view << ": " << differ << " pixels differ";
    EXPECT_GT(distinct, a.samples.size() / 20) << view;
  }
}

// Views the deep engine refuses, and kinds it does not draw: one line naming the file, exit code 2,
// no picture.
TEST(DeepTools, RefusedViewsSayWhyAndWriteNothing) {
  test::TempFolder folder;
  folder.Write("zero.fid", Fid("101", "-0.75", "0.1", "0.000000000000000000", "100"));
  folder.Write("negative.fid", Fid("101", "-0.75", "0.1", "-0.000001000000000000", "100"));
  folder.Write("newton.fid", Fid("6", "-2", "1.5", "0.01", "100"));
  const struct {
    const char* file;
    const char* says;
  } cases[] = {
      {"zero.fid", "the step must be above 0"},
      {"negative.fid", "the step must be above 0"},
      {"newton.fid", "the deep engine draws Mandelbrot, Julia and Dubbelhelix views only"},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunTool(folder.path(), {"render", c.file, "-o", "out.png", "--deep"});
    EXPECT_EQ(run.code, 2) << c.file;
    EXPECT_EQ(run.err, std::string("velomi render: \"") + c.file + "\": " + c.says + "\n");
    EXPECT_FALSE(folder.Has("out.png")) << c.file;
  }
}

// velomi info tells the depth, the reference's precision and the digits of a view.
TEST(DeepTools, InfoTellsTheDepth) {
  test::TempFolder folder;
  folder.Write("1.fid", Fid("101", "-0.743644786", "0.1318252536", "0.000000012800000000", "1000"));
  const ToolRun run = RunTool(folder.path(), {"info", "1.fid"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("Depth:           the plane is 10^-5.91 wide\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Reference:       "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Digits:          11 written, 11 needed at this depth"), std::string::npos) << run.out;
}

// A view whose numbers have more digits than doubles hold is drawn by the deep engine without
// --deep (its picture shows the structure doubles cannot place); --limit sets the deep engine's
// limit and --check its error check, both refused where the program draws the picture; absurd deep
// views are refused.
TEST(DeepTools, DeepViewFilesGoToTheDeepEngine) {
  test::TempFolder folder;
  // The tip at c = i, 10^-40 wide at 48 x 36: left = -(48 + 3) / 2 step, top = 1 + (36 + 3) / 2 step.
  const std::string step = "2.0833333333333333333333333333333333333333333333333e-42";
  const std::string deepView =
      "type = 101\nleft = \"-5.3125e-41\"\ntop = \"1.0000000000000000000000000000000000000000406250\"\n"
      "step = \"" +
      step + "\"\nwidth = 48\nheight = 36\nlimit = 2000\n";
  folder.Write("deep.velomi", deepView);
  const ToolRun run = RunTool(folder.path(), {"render", "deep.velomi", "-o", "deep.png", "--quiet"});
  ASSERT_EQ(run.code, 0) << run.err;
  const test::PngFile png = test::ReadPng((folder.path() / "deep.png").string());
  ASSERT_TRUE(png.ok);
  std::set<std::uint8_t> colours(png.samples.begin(), png.samples.end());
  EXPECT_GT(colours.size(), 5u);  // doubles would see one point, and one colour
  folder.Write("fid.fid", Fid("101", "-0.75", "0.1", "0.000001000000000000", "100"));
  const ToolRun limit = RunTool(folder.path(), {"render", "fid.fid", "-o", "out.png", "--limit", "5000"});
  EXPECT_EQ(limit.code, 2);
  EXPECT_EQ(limit.err,
            "velomi render: --limit is for the deep engine: give --deep too, or a view deeper than doubles go\n");
  const ToolRun check = RunTool(folder.path(), {"render", "fid.fid", "-o", "out.png", "--check"});
  EXPECT_EQ(check.code, 2);
  EXPECT_EQ(check.err,
            "velomi render: --check is for the deep engine: give --deep too, or a view deeper than doubles go\n");
  // The error check leaves a picture without long passages near the edge as it was.
  const ToolRun checked = RunTool(folder.path(), {"render", "deep.velomi", "-o", "checked.png", "--check", "--quiet"});
  ASSERT_EQ(checked.code, 0) << checked.err;
  EXPECT_EQ(test::ReadPng((folder.path() / "checked.png").string()).samples, png.samples);
  folder.Write("million.velomi", "type = 101\nleft = \"-0." + std::string(1000000, '1') +
                                     "\"\ntop = \"1\"\nstep = \"1e-200\"\nwidth = 10\nheight = 10\n");
  const ToolRun million = RunTool(folder.path(), {"render", "million.velomi", "-o", "out.png"});
  EXPECT_EQ(million.code, 2);
  EXPECT_EQ(million.err, "velomi render: \"million.velomi\": left has more than 12000 characters\n");
  const ToolRun huge =
      RunTool(folder.path(), {"render", "deep.velomi", "-o", "out.png", "--limit", "1000000000000000"});
  EXPECT_EQ(huge.code, 2);
  EXPECT_FALSE(folder.Has("out.png"));
}

}  // namespace
}  // namespace velomi::e2e
