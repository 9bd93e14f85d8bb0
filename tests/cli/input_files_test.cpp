// Files named to be read: one that exists in a folder the user may not enter is said to be
// unreadable (permission), not missing; a view PNG through a pipe is read once and works.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/run_binary.h"

namespace velomi {
namespace {

constexpr const char* kStartView =
    "title = \"Vy1\"\ntype = 101\nleft = \"-2.5\"\ntop = \"1.875\"\nstep = \"0.0078125\"\nwidth = 640\n"
    "height = 480\nlimit = 69\ninside = 1\noutside = 1\npalette = \"VELOMI.PAL\"\nparameter = [\"0\", \"0\"]\n";

// The user "nobody" of Debian, which a test run as root becomes, so that permissions bite.
constexpr int kNobody = 65534;

TEST(InputFiles, AFileInAFolderThatMayNotBeEnteredIsUnreadableNotMissing) {
  test::TempFolder folder;
  const std::filesystem::path locked = folder.path() / "locked";
  std::filesystem::create_directories(locked);
  for (const char* name : {"3.fid", "k.txt", "e.txt", "p.map", "X.PAL"})
    folder.Write("locked/" + std::string(name), "");
  folder.Write("3.velomi", kStartView);
  folder.Write("e.txt", "wait\n");
  test::ChildSetting setting;
  if (::geteuid() == 0) {
    // Root enters any folder: the runs are made as nobody, in a folder it may write in, beside a
    // folder (root's, 0700) it may not enter.
    ::chmod(folder.path().c_str(), 0777);
    ::chmod(locked.c_str(), 0700);
    setting.user = kNobody;
  } else {
    ::chmod(locked.c_str(), 0);
  }
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string file;
  };
  std::vector<Case> cases = {
      {{"info", "locked/3.fid"}, 2, "locked/3.fid"},
      {{"render", "locked/3.fid", "-o", "o.png"}, 2, "locked/3.fid"},
      {{"view", "locked/3.fid", "-o", "o.fid"}, 2, "locked/3.fid"},
      {{"render", "3.velomi", "-o", "o.png", "--size", "8x6", "--palette", "locked/X.PAL"}, 2, "locked/X.PAL"},
      {{"palette", "import", "locked/p.map", "-o", "P.PAL"}, 1, "locked/p.map"},
      {{"--headless", "--keys-file", "locked/k.txt"}, 2, "locked/k.txt"},
  };
#if VELOMI_HAVE_EXPLORE
  cases.push_back({{"explore", "locked/3.fid", "--headless", "--events", "e.txt"}, 2, "locked/3.fid"});
  cases.push_back({{"explore", "--headless", "--events", "locked/e.txt"}, 2, "locked/e.txt"});
#endif
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--lang", "en"});
    const test::BinaryResult r = test::RunBinaryWith(folder.path(), args, setting);
    ::chmod(locked.c_str(), 0700);
    if (r.code == 126 && setting.user >= 0) GTEST_SKIP() << "this root may not become nobody (no CAP_SETUID)";
    if (setting.user < 0) ::chmod(locked.c_str(), 0);
    EXPECT_EQ(r.code, c.code) << args[0] << ": " << r.err;
    EXPECT_NE(r.err.find(c.file), std::string::npos) << args[0] << ": " << r.err;
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << args[0] << ": " << r.err;
    EXPECT_EQ(r.err.find("no such file"), std::string::npos) << args[0] << ": " << r.err;
    EXPECT_FALSE(folder.Has("o.png") || folder.Has("o.fid") || folder.Has("P.PAL")) << args[0];
  }
  ::chmod(locked.c_str(), 0700);
}

// The shell's own pipes: `<(cat x.png)` gives /dev/fd/N, `cat x.png |` standard input.
TEST(InputFiles, AViewPngThroughAPipeWorks) {
  test::TempFolder folder;
  folder.Write("3.velomi", kStartView);
  folder.Write("VELOMI.PAL", std::string(768, '\0'));
  ASSERT_EQ(test::RunBinaryAsGiven(folder.path(), {"render", "3.velomi", "-o", "x.png", "--size", "8x6"}).code, 0);
  const std::string binary = test::TestBinary();
  const std::string in = "cd '" + folder.path().string() + "' && ";
  ASSERT_EQ(std::system((in + "bash -c '\"$0\" info <(cat x.png) --lang en > info.txt 2>&1' '" + binary + "'").c_str()),
            0)
      << folder.Read("info.txt");
  EXPECT_NE(folder.Read("info.txt").find("8 x 6"), std::string::npos) << folder.Read("info.txt");
  ASSERT_EQ(std::system(
                (in + "cat x.png | '" + binary + "' render /dev/stdin -o y.png --quiet > out.txt 2> err.txt").c_str()),
            0)
      << folder.Read("err.txt");
  EXPECT_EQ(folder.Read("y.png").size(), folder.Read("x.png").size());
  ASSERT_EQ(std::system((in + "cat x.png | '" + binary + "' view /dev/stdin -o y.velomi > out.txt 2> err.txt").c_str()),
            0)
      << folder.Read("err.txt");
  EXPECT_NE(folder.Read("y.velomi").find("left = \"-2.5\""), std::string::npos) << folder.Read("y.velomi");
}

}  // namespace
}  // namespace velomi
