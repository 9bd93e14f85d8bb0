// velomi render --deep and velomi info on Dubbelhelix views.
#include <gtest/gtest.h>

#include <set>

#include "cli/tool_support.h"
#include "support/harness.h"

namespace velomi::e2e {
namespace {

// In the doubles' range --deep draws the program's picture but for pixels on escape edges: the
// saddle on the edge, 0.0096 wide, its inside coloured by the last iterate; and a deep view file
// of the mirrored spiral about 1, 10^-20 wide (doubles cannot place its pixels; about 0 they
// could), goes to the deep engine by itself, shows the spiral (the inside colouring 2), and
// velomi info says how deep it is and who draws it.
TEST(HelixTools, RenderAndInfoTakeDubbelhelixViews) {
  test::TempFolder folder;
  // Row j shows (j + 2) step - top: the saddle (0.2148, -0.5543) at the centre of 96 x 72.
  folder.Write("saddle.fid", std::string("Saddle\r\n105\r\n0.209780600461894\r\n0.558072517321016\r\n") +
                                 "0.000100000000000000\r\n2\r\n1\r\n96\r\n72\r\nNONE.PAL\r\n" +
                                 "0.850000000000000000\r\n0.600000000000000000\r\n300\r\n");
  const ToolRun exact = RunTool(folder.path(), {"render", "saddle.fid", "-o", "exact.png", "--quiet"});
  const ToolRun deep = RunTool(folder.path(), {"render", "saddle.fid", "-o", "deep.png", "--deep", "--quiet"});
  ASSERT_EQ(exact.code, 0) << exact.err;
  ASSERT_EQ(deep.code, 0) << deep.err;
  const test::PngFile a = test::ReadPng((folder.path() / "exact.png").string());
  const test::PngFile b = test::ReadPng((folder.path() / "deep.png").string());
  ASSERT_TRUE(a.ok && b.ok);
  ASSERT_EQ(a.samples.size(), b.samples.size());
  std::size_t differ = 0;
  for (std::size_t k = 0; k < a.samples.size(); ++k) differ += a.samples[k] != b.samples[k];
  EXPECT_LE(differ * 200, a.samples.size()) << differ << " pixels differ";
  EXPECT_GT(std::set<std::uint8_t>(a.samples.begin(), a.samples.end()).size(), 20u);

  // 48 x 36 about 1: left = 1 - (48 + 3) / 2 step, top = (36 + 3) / 2 step.
  folder.Write("spiral.velomi",
               "type = 105\nleft = \"0.9999999999999999999946875\"\ntop = \"0.40625e-20\"\n"
               "step = \"2.0833333333333333333333e-22\"\nwidth = 48\nheight = 36\nlimit = 1500\ninside = 2\n");
  const ToolRun spiral = RunTool(folder.path(), {"render", "spiral.velomi", "-o", "spiral.png", "--quiet"});
  ASSERT_EQ(spiral.code, 0) << spiral.err;
  const test::PngFile png = test::ReadPng((folder.path() / "spiral.png").string());
  ASSERT_TRUE(png.ok);
  EXPECT_GT(std::set<std::uint8_t>(png.samples.begin(), png.samples.end()).size(), 20u);
  const ToolRun info = RunTool(folder.path(), {"info", "spiral.velomi"});
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("Depth:           the plane is 10^-20.00 wide\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("the deep engine"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace velomi::e2e
