// Test support: a window test under a real X server (Xvfb) of its own, driven by xdotool and
// captured by ImageMagick's import, and processes started in the background.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "headless/png_read.h"

namespace velomi::test {

// Whether a program of that name is on the PATH.
bool OnPath(const std::string& tool);

// A process started in the background (with `environment` added), ended and waited for with the
// object.
struct Child {
  pid_t pid = -1;
  explicit Child(const std::vector<std::string>& args, const std::vector<std::string>& environment = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // The exit code, or -1 when it did not end within `limit`.
  int Wait(std::chrono::milliseconds limit);
};

// A fixture with an 800 x 600 X server of its own, on a display it finds free; skipped where Xvfb,
// xdotool or import is missing.
class XvfbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs xdotool (or another X tool) on the test's display, for at most 30 seconds; its standard
  // output.
  std::string X(const std::string& command);
  // Waits (on a loaded machine, for long) for a visible window whose name matches `name` and makes
  // it `window_`; false when none came.
  bool FindWindow(const std::string& name);
  // The window's contents (RGB rows), through import.
  PngFile Capture(const std::filesystem::path& file);
  // The environment a program under test needs to open its window here (X11 and D-Bus keep a
  // little memory to the end, which the leak checker would count).
  std::vector<std::string> WindowEnvironment() const;

  std::string display_;
  std::string window_;

 private:
  std::unique_ptr<Child> xvfb_;
};

}  // namespace velomi::test
