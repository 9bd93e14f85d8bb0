// The window's host under a real X server (Xvfb), driven by xdotool as a user would: a mouse drag
// zooms, the strip shows text, Ctrl+S during and after a picture writes the next saved view and
// leaves the picture as the headless run draws it, Alt+Left goes back to the previous region.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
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

using XvfbWindow = test::XvfbTest;

// The strip's rows of a capture hold text: pixels of its light text colour.
int StripTextPixels(const test::PngFile& png) {
  int n = 0;
  for (std::uint32_t y = 480; y < png.height; ++y)
    for (std::uint32_t x = 0; x < png.width; ++x) {
      const std::uint8_t* p = &png.samples[(y * png.width + x) * 3];
      if (p[0] == 0xDD && p[1] == 0xDD && p[2] == 0xDD) ++n;
    }
  return n;
}

std::string StripRows(const test::PngFile& png) {
  const std::size_t row = static_cast<std::size_t>(png.width) * 3;
  if (png.samples.size() < 480 * row) return {};
  return std::string(png.samples.begin() + static_cast<std::ptrdiff_t>(480 * row), png.samples.end());
}

TEST_F(XvfbWindow, DragZoomsStripTalksCtrlSSavesAltLeftGoesBack) {
  test::TempFolder folder;
  for (const auto& e : fs::directory_iterator(fs::path(VELOMI_SOURCE_DIR) / "data"))
    if (e.path().extension() != ".py") fs::copy_file(e.path(), folder.path() / e.path().filename());
  test::Child velomi({test::TestBinary(), "--dir", folder.path().string(), "--scale", "1", "--threads", "2",
                      "--state-dump", (folder.path() / "state.json").string()},
                     WindowEnvironment());
  ASSERT_TRUE(FindWindow("velomi")) << "no window";
  X("xdotool windowfocus --sync " + window_);
  std::this_thread::sleep_for(500ms);
  const std::string geometry = X("xdotool getwindowgeometry " + window_);
  EXPECT_NE(geometry.find("640x512"), std::string::npos) << geometry;  // the picture and a two-line strip

  const test::PngFile setup = Capture(folder.path() / "setup-window.png");
  ASSERT_TRUE(setup.ok);
  EXPECT_GT(StripTextPixels(setup), 200) << "no text in the strip";

  // Space draws; a drag from (100, 100) to (300, 250) zooms (the box closest to it, accepted).
  X("xdotool key space");
  std::this_thread::sleep_for(3s);
  const test::PngFile finished = Capture(folder.path() / "finished-window.png");
  EXPECT_NE(StripRows(finished), StripRows(setup)) << "the strip says the same on the setup screen and after";
  X("xdotool mousemove --window " + window_ + " 100 100 mousedown 1 mousemove --window " + window_ +
    " 200 170 mousemove --window " + window_ + " 300 250 mouseup 1");
  std::this_thread::sleep_for(3s);

  // Ctrl+S once the picture is finished: 1.fid; then a redraw with w and Ctrl+S while it draws: 2.fid.
  X("xdotool key ctrl+s");
  std::this_thread::sleep_for(3s);
  X("xdotool type Ett");
  X("xdotool key Return");
  std::this_thread::sleep_for(1s);
  X("xdotool key Print");
  std::this_thread::sleep_for(500ms);
  X("xdotool key w");
  std::this_thread::sleep_for(30ms);
  X("xdotool key ctrl+s");
  std::this_thread::sleep_for(2s);
  X("xdotool type Tva");
  X("xdotool key Return");
  std::this_thread::sleep_for(3s);
  X("xdotool key Print");
  std::this_thread::sleep_for(500ms);

  // Alt+Left: the start view again, drawn as after a load; then O and Q end the program.
  X("xdotool key alt+Left");
  std::this_thread::sleep_for(3s);
  // Ctrl+P: a poster of the shown view at --poster's size; Ctrl+G: its colour cycling as a GIF;
  // both written while the program runs on (and waited for when it ends).
  X("xdotool key ctrl+p");
  for (int i = 0; i < 100 && !fs::exists(folder.path() / "velomi-poster-0001.png"); ++i)
    std::this_thread::sleep_for(100ms);
  std::this_thread::sleep_for(300ms);
  X("xdotool key ctrl+g");
  std::this_thread::sleep_for(500ms);
  X("xdotool key o");
  std::this_thread::sleep_for(500ms);
  X("xdotool key q");
  EXPECT_EQ(velomi.Wait(20s), 0);

  const std::string one = test::ReadBytes(folder.path() / "1.fid");
  const std::string two = test::ReadBytes(folder.path() / "2.fid");
  // The zoomed view: left -1.71875, top 1.09375.
  EXPECT_EQ(one.rfind("Ett\r\n101\r\n-1.71875000000000000\r\n1.09375000000000000", 0), 0u) << one;
  EXPECT_EQ(two.rfind("Tva\r\n101\r\n-1.71875000000000000\r\n1.09375000000000000", 0), 0u) << two;
  const std::string state = test::ReadBytes(folder.path() / "state.json");
  EXPECT_NE(state.find("\"left\":-2.5,\"top\":1.875,\"step\":0.0078125,"), std::string::npos) << state.substr(0, 200);

  // Both saves left the picture as the headless run draws the zoomed view.
  const test::BinaryResult headless =
      test::RunBinary(folder.path(), {"--headless", "--dir", folder.path().string(), "--keys",
                                      "{space}{drag:100,100,300,250}", "--screenshot", "headless.png"});
  ASSERT_EQ(headless.code, 0) << headless.err;
  const test::PngFile expected = test::ReadPng((folder.path() / "headless.png").string());
  for (const char* shot : {"velomi-0001.png", "velomi-0002.png"}) {
    const test::PngFile got = test::ReadPng((folder.path() / shot).string());
    ASSERT_TRUE(got.ok) << shot;
    EXPECT_TRUE(got.samples == expected.samples) << shot << " is not the finished picture";
  }
}

// While a zoom drag is held the window draws the box it will give, in white on a black edge, over
// the picture (never into the program's screen); the wheel towards the user over the finished
// picture loads the view twice as large about the pointer; Delete in the fractal chooser asks, and
// removes the saved view only on y; Q on the setup screen asks while views are not saved.
TEST_F(XvfbWindow, DragShowsItsBoxWheelZoomsOutDeleteAsks) {
  test::TempFolder folder;
  for (const auto& e : fs::directory_iterator(fs::path(VELOMI_SOURCE_DIR) / "data"))
    if (e.path().extension() != ".py") fs::copy_file(e.path(), folder.path() / e.path().filename());
  fs::copy_file(fs::path(VELOMI_SOURCE_DIR) / "tests/golden/scenarios/fractal-chooser/files/1.fid",
                folder.path() / "1.fid");
  test::Child velomi({test::TestBinary(), "--dir", folder.path().string(), "--scale", "1", "--threads", "2", "--poster",
                      "320x240", "--state-dump", (folder.path() / "state.json").string()},
                     WindowEnvironment());
  ASSERT_TRUE(FindWindow("velomi")) << "no window";
  X("xdotool windowfocus --sync " + window_);
  std::this_thread::sleep_for(500ms);

  // The chooser: to the saved view (third row, third cell), Delete and n keeps it, Delete and y
  // removes it; q closes the chooser.
  X("xdotool key Return");
  std::this_thread::sleep_for(1s);
  X("xdotool key Down Down Right Right");
  std::this_thread::sleep_for(300ms);
  X("xdotool key Delete");
  std::this_thread::sleep_for(500ms);
  X("xdotool key n");
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(fs::exists(folder.path() / "1.fid")) << "n removed the saved view";
  X("xdotool key Delete");
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(fs::exists(folder.path() / "1.fid")) << "Delete removed the saved view before the answer";
  X("xdotool key y");
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(fs::exists(folder.path() / "1.fid")) << "y kept the saved view";
  X("xdotool key q");
  std::this_thread::sleep_for(500ms);

  // Space draws; the wheel towards the user at (100, 100) loads the view twice as large about that
  // point (the state dump at the end shows it, after a zoom and Alt+Left back to it).
  X("xdotool key space");
  std::this_thread::sleep_for(3s);
  X("xdotool mousemove --window " + window_ + " 100 100 click 5");
  std::this_thread::sleep_for(3s);
  const test::PngFile before = Capture(folder.path() / "before-drag.png");
  X("xdotool mousemove --window " + window_ + " 100 100 mousedown 1 mousemove --window " + window_ +
    " 200 170 mousemove --window " + window_ + " 300 250");
  std::this_thread::sleep_for(1s);
  const test::PngFile held = Capture(folder.path() / "during-drag.png");
  ASSERT_TRUE(before.ok && held.ok && before.width == held.width && before.height == held.height);
  int changed = 0, outside = 0, neither = 0;
  for (std::uint32_t y = 0; y < 480; ++y)
    for (std::uint32_t x = 0; x < held.width; ++x) {
      const std::size_t at = (y * held.width + x) * 3;
      if (std::equal(&held.samples[at], &held.samples[at + 3], &before.samples[at])) continue;
      ++changed;
      const std::uint8_t* p = &held.samples[at];
      const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255, black = p[0] == 0 && p[1] == 0 && p[2] == 0;
      if (!white && !black) ++neither;
      if (x < 80 || x > 320 || y < 80 || y > 270) ++outside;
    }
  EXPECT_GT(changed, 500) << "no box while the button is held";
  EXPECT_EQ(neither, 0) << "the box is white on black";
  EXPECT_EQ(outside, 0) << "the box is far from the drag";
  X("xdotool mouseup 1");
  std::this_thread::sleep_for(3s);
  X("xdotool key alt+Left");
  std::this_thread::sleep_for(3s);
  // Ctrl+P: a poster of the shown view at --poster's size; Ctrl+G: its colour cycling as a GIF;
  // both written while the program runs on (and waited for when it ends).
  X("xdotool key ctrl+p");
  for (int i = 0; i < 100 && !fs::exists(folder.path() / "velomi-poster-0001.png"); ++i)
    std::this_thread::sleep_for(100ms);
  std::this_thread::sleep_for(300ms);
  X("xdotool key ctrl+g");
  std::this_thread::sleep_for(500ms);
  X("xdotool key o");
  std::this_thread::sleep_for(500ms);
  // Q on the setup screen asks first: the wheel's and the drag's views are not saved.
  X("xdotool key q");
  EXPECT_EQ(velomi.Wait(1s), -1) << "q ended the program with views not saved, without asking";
  X("xdotool key y");
  EXPECT_EQ(velomi.Wait(20s), 0);
  const std::string state = test::ReadBytes(folder.path() / "state.json");
  EXPECT_NE(state.find("\"left\":-3.2890625,\"top\":2.6640625,\"step\":0.015625,"), std::string::npos)
      << state.substr(0, 200);

  // The poster carries its view, and `velomi render` of that view at its own size draws the
  // poster's picture, colour number for colour number.
  const test::PngFile poster = test::ReadPng((folder.path() / "velomi-poster-0001.png").string());
  ASSERT_TRUE(poster.ok);
  EXPECT_EQ(poster.width, 320u);
  EXPECT_EQ(poster.height, 240u);
  const test::BinaryResult rendered =
      test::RunBinaryAsGiven(folder.path(), {"render", "velomi-poster-0001.png", "-o", "again.png", "--quiet"});
  ASSERT_EQ(rendered.code, 0) << rendered.err;
  const test::PngFile again = test::ReadPng((folder.path() / "again.png").string());
  EXPECT_TRUE(again.samples == poster.samples) << "the poster is not the view's picture";
  EXPECT_EQ(test::ReadBytes(folder.path() / "velomi-cycle-0001.gif").substr(0, 6), "GIF89a");
}

// PrintScreen that cannot write its file (a file-size limit of 2 KiB, as a full disc) says why in
// one line in the run's language; nothing is left.
TEST_F(XvfbWindow, APrintScreenThatCannotBeWrittenSaysWhyInTheRunsLanguage) {
  test::TempFolder folder;
  fs::copy_file(fs::path(VELOMI_SOURCE_DIR) / "data" / "VELOMI.PAL", folder.path() / "VELOMI.PAL");
  const struct {
    const char* lang;
    const char* line;
  } cases[] = {
      {"en", "velomi: cannot write \"velomi-0001.png\": File too large\n"},
      {"sv", "velomi: kan inte skriva \"velomi-0001.png\": filen skulle bli st\u00f6rre \u00e4n till\u00e5tet\n"},
  };
  for (const auto& c : cases) {
    const fs::path err = folder.path() / (std::string("err-") + c.lang);
    test::Child velomi({"bash", "-c", "ulimit -f 2 && exec \"$0\" \"$@\" 2>\"" + err.string() + "\"",
                        test::TestBinary(), "--dir", folder.path().string(), "--scale", "1", "--lang", c.lang},
                       WindowEnvironment());
    window_.clear();
    ASSERT_TRUE(FindWindow("velomi")) << "no window";
    X("xdotool windowfocus --sync " + window_ + " key Print");
    for (int i = 0; i < 50 && test::ReadBytes(err).empty(); ++i) std::this_thread::sleep_for(100ms);
    X("xdotool key q");
    EXPECT_EQ(velomi.Wait(20s), 0);
    EXPECT_EQ(test::ReadBytes(err), c.line);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder.path()))
      if (e.path().filename().string().rfind("err-", 0) != 0) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"VELOMI.PAL"});
  }
}

}  // namespace
}  // namespace velomi
