// The explorer's window under a real X server (Xvfb), driven by xdotool: it opens, the wheel zooms
// and the picture shown then equals `velomi render` of the view it saves, F1 shows the help, and the
// title says "exact" once the picture is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "headless/png_read.h"
#include "support/harness.h"
#include "support/run_binary.h"
#include "support/xvfb.h"

namespace velomi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class XvfbExplorer : public test::XvfbTest {
 protected:
  std::string Title() { return X("xdotool getwindowname " + window_); }
  // Waits (on a loaded machine, for long) until the title holds `text`.
  bool WaitForTitle(const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      if (Title().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
};

// The CPU time (user and system) a process has used, in seconds.
double CpuSeconds(pid_t pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return -1;
  char buffer[1024] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  std::string stat(buffer, n);
  // The fields after the name in parentheses; utime and stime are the 14th and 15th of the line.
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) stime = std::stod(field);
  }
  return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::size_t DifferentPixels(const test::PngFile& a, const test::PngFile& b) {
  if (a.width != b.width || a.height != b.height || a.samples.size() != b.samples.size()) return SIZE_MAX;
  std::size_t n = 0;
  for (std::size_t i = 0; i + 2 < a.samples.size(); i += 3)
    n += a.samples[i] != b.samples[i] || a.samples[i + 1] != b.samples[i + 1] || a.samples[i + 2] != b.samples[i + 2];
  return n;
}

TEST_F(XvfbExplorer, OpensZoomsWithTheWheelShowsHelpAndSaysExact) {
  test::TempFolder folder;
  for (const auto& e : fs::directory_iterator(fs::path(VELOMI_SOURCE_DIR) / "data"))
    if (e.path().extension() == ".PAL") fs::copy_file(e.path(), folder.path() / e.path().filename());
  test::Child explorer({test::TestBinary(), "explore", "--dir", folder.path().string(), "--size", "320x240",
                        "--threads", "2", "--lang", "en"},
                       WindowEnvironment());
  ASSERT_TRUE(FindWindow("velomi explore")) << "no window";
  X("xdotool windowfocus --sync " + window_);
  EXPECT_NE(X("xdotool getwindowgeometry " + window_).find("320x240"), std::string::npos);
  ASSERT_TRUE(WaitForTitle("exact")) << Title();
  EXPECT_NE(Title().find("Mandelbrot, 1 x"), std::string::npos) << Title();

  // F1 shows the help over the picture, and closes it again.
  X("xdotool key Tab");  // the panel hidden, so that the picture shows alone
  std::this_thread::sleep_for(300ms);
  const test::PngFile plain = Capture(folder.path() / "plain.png");
  X("xdotool key F1");
  std::this_thread::sleep_for(500ms);
  const test::PngFile help = Capture(folder.path() / "help.png");
  EXPECT_GT(DifferentPixels(plain, help), 320u * 240u / 10) << "no help shown";
  X("xdotool key F1");

  // Three notches of the wheel at (100, 80) zoom about that point; the picture at rest is the one
  // `velomi render` draws of the view Ctrl+S saves. The zoom is animated: a save made while it is
  // still moving is followed by another.
  X("xdotool mousemove --window " + window_ + " 100 80 click 4 click 4 click 4");
  bool same = false;
  for (int attempt = 1; attempt <= 8 && !same; ++attempt) {
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(WaitForTitle("exact")) << Title();
    X("xdotool key ctrl+s");
    const std::string saved = "explore-000" + std::to_string(attempt) + ".velomi";
    for (int i = 0; i < 50 && !fs::exists(folder.path() / saved); ++i) std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(fs::exists(folder.path() / saved)) << saved;
    const test::BinaryResult render =
        test::RunBinaryAsGiven(folder.path(), {"render", saved, "-o", "render.png", "--rgb", "--quiet"});
    ASSERT_EQ(render.code, 0) << render.err;
    const test::PngFile shown = Capture(folder.path() / "shown.png");
    const test::PngFile drawn = test::ReadPng((folder.path() / "render.png").string());
    same = DifferentPixels(shown, drawn) == 0;
    fs::remove(folder.path() / "render.png");
  }
  EXPECT_TRUE(same) << "the window's picture is not the render of its view";
  EXPECT_EQ(Title().find("1 x"), std::string::npos) << "the wheel did not zoom: " << Title();

  // At rest the window waits for events: two seconds cost (next to) no CPU.
  std::this_thread::sleep_for(1s);
  const double before = CpuSeconds(explorer.pid);
  std::this_thread::sleep_for(2s);
  const double used = CpuSeconds(explorer.pid) - before;
  EXPECT_GE(before, 0);
  EXPECT_LT(used, 0.1) << "CPU seconds in two seconds at rest";

  X("xdotool key ctrl+q");
  EXPECT_EQ(explorer.Wait(20s), 0);
}

// Wheeled in from a view at the edge of the doubles' range (4e-15 a pixel at c = i), the window goes
// below it by itself: its title shows the deep magnification (10^... x, as the panel does), it
// finishes the picture, and that picture is the one `velomi render` draws of the view Ctrl+S saves
// (deep by itself: its digits go past doubles).
TEST_F(XvfbExplorer, WheelsBelowTheDoublesAndFinishesTheDeepPicture) {
  test::TempFolder folder;
  for (const auto& e : fs::directory_iterator(fs::path(VELOMI_SOURCE_DIR) / "data"))
    if (e.path().extension() == ".PAL") fs::copy_file(e.path(), folder.path() / e.path().filename());
  const fs::path edge = folder.path() / "edge.velomi";
  std::FILE* f = std::fopen(edge.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(
      "type = 101\nleft = \"-6.48e-13\"\ntop = \"1.000000000000486\"\nstep = \"4e-15\"\n"
      "width = 320\nheight = 240\nlimit = 2000\n",
      f);
  std::fclose(f);
  test::Child explorer({test::TestBinary(), "explore", edge.string(), "--dir", folder.path().string(), "--size",
                        "320x240", "--threads", "2", "--lang", "en"},
                       WindowEnvironment());
  ASSERT_TRUE(FindWindow("velomi explore")) << "no window";
  X("xdotool windowfocus --sync " + window_);
  ASSERT_TRUE(WaitForTitle("exact")) << Title();
  EXPECT_EQ(Title().find("10^"), std::string::npos) << "deep before the zoom: " << Title();
  X("xdotool key Tab");  // the panel hidden, so that the picture shows alone
  // Six notches at the centre: 4e-15 / 1.5^6 = 3.5e-16 a pixel, below the 8.9e-16 doubles tell apart at 1.
  X("xdotool mousemove --window " + window_ + " 160 120 click 4 click 4 click 4 click 4 click 4 click 4");
  ASSERT_TRUE(WaitForTitle("10^")) << "not deep: " << Title();
  bool same = false;
  for (int attempt = 1; attempt <= 8 && !same; ++attempt) {
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(WaitForTitle("exact")) << Title();
    X("xdotool key ctrl+s");
    const std::string saved = "explore-000" + std::to_string(attempt) + ".velomi";
    for (int i = 0; i < 50 && !fs::exists(folder.path() / saved); ++i) std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(fs::exists(folder.path() / saved)) << saved;
    const test::BinaryResult render =
        test::RunBinaryAsGiven(folder.path(), {"render", saved, "-o", "render.png", "--rgb", "--quiet"});
    ASSERT_EQ(render.code, 0) << render.err;
    const test::PngFile shown = Capture(folder.path() / "shown.png");
    const test::PngFile drawn = test::ReadPng((folder.path() / "render.png").string());
    same = DifferentPixels(shown, drawn) == 0;
    fs::remove(folder.path() / "render.png");
    const test::BinaryResult info = test::RunBinaryAsGiven(folder.path(), {"info", saved, "--lang", "en"});
    EXPECT_NE(info.out.find("the deep engine (the view has more digits"), std::string::npos) << info.out;
  }
  EXPECT_TRUE(same) << "the window's deep picture is not the render of its view";
  EXPECT_NE(Title().find("10^"), std::string::npos) << Title();
  X("xdotool key ctrl+q");
  EXPECT_EQ(explorer.Wait(20s), 0);
}

}  // namespace
}  // namespace velomi
