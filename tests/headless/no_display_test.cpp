// Started for a window where there is no display, velomi says so and ends, rather than running
// on an off-screen driver where nobody can see it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/harness.h"

namespace velomi {
namespace {

TEST(Window, NoDisplayIsAnError) {
  test::TempFolder folder;
  // No X11 or Wayland display, no driver asked for; SDL would fall back to its off-screen driver.
  const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '") + VELOMI_BINARY +
                              "' </dev/null >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  const std::string err = folder.Read("err.txt");
  if (err.find("built without SDL2") != std::string::npos) GTEST_SKIP() << "this build has no window";
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;
  EXPECT_NE(err.find("velomi: no window could be opened (velomi --headless runs without one)\n"), std::string::npos)
      << err;
  EXPECT_EQ(folder.Read("out.txt"), "");
}

}  // namespace
}  // namespace velomi
