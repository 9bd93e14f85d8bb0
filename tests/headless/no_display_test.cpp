// Started for a window where there is no display, velomi says so and ends, rather than running
// on an off-screen driver where nobody can see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/run_binary.h"

namespace velomi {
namespace {

// Unsets environment variables for the life of the object.
struct Unset {
  explicit Unset(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const char* value = std::getenv(name);
      saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
      ::unsetenv(name);
    }
  }
  ~Unset() {
    for (const auto& [name, value] : saved)
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
  }
  std::map<std::string, std::optional<std::string>> saved;
};

TEST(Window, NoDisplayIsAnError) {
  test::TempFolder folder;
  // No X11 or Wayland display, no driver asked for: SDL would fall back to its off-screen driver.
  // Without XDG_RUNTIME_DIR, as under cron or in a container, Wayland's library has its own say.
  const Unset unset{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"};
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  std::vector<Case> cases = {
      {{"--lang", "en"}, "velomi: no window could be opened (velomi --headless runs without one)\n"},
      {{}, "velomi: inget f\u00f6nster kunde \u00f6ppnas (velomi --headless k\u00f6rs utan f\u00f6nster)\n"},
  };
#if VELOMI_HAVE_EXPLORE
  cases.push_back({{"explore", "--lang", "en"},
                   "velomi explore: no window could be opened (velomi explore --headless runs without one)\n"});
#endif
  for (const Case& c : cases) {
    const test::BinaryResult r = test::RunBinary(folder.path(), c.args);
    if (r.err.find("SDL2") != std::string::npos) GTEST_SKIP() << "this build has no window";
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;  // that line alone
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace velomi
