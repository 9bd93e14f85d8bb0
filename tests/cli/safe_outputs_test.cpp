// Every output of the tools and the front ends appears whole or not at all, and only in place of a
// regular file: a FIFO, a link, a full disc or a file-size limit loses nothing and leaves nothing.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/run_binary.h"

namespace velomi {
namespace {

namespace fs = std::filesystem;

// The default Mandelbrot view at 64 x 48.
const char kView[] =
    "t\r\n101\r\n-2.50000000000000000\r\n1.875000000000000000\r\n0.078125000000000000\r\n1\r\n1\r\n64\r\n48\r\n"
    "VELOMI.PAL\r\n0.000000000000000000\r\n0.000000000000000000\r\n69\r\n";

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Command(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += a + " ";
  return text;
}

// Each output of each tool and front end, named OUT.
std::vector<std::vector<std::string>> Writers() {
  return {
      {"render", "v.fid", "-o", "OUT"},
      {"cycle", "v.fid", "-o", "OUT", "--frames", "2"},
      {"view", "v.fid", "-o", "OUT"},
      {"palette", "show", "VELOMI.PAL", "-o", "OUT", "--force"},
      {"--headless", "--keys", "{space}", "--screenshot", "OUT"},
      {"--headless", "--keys", "x", "--text-dump", "OUT"},
      {"--headless", "--keys", "x", "--state-dump", "OUT"},
      {"--headless", "--keys", "x", "--status-dump", "OUT"},
  };
}

std::vector<std::string> Named(std::vector<std::string> args, const std::string& name) {
  std::replace(args.begin(), args.end(), std::string("OUT"), name);
  args.insert(args.end(), {"--lang", "en"});
  if (args[0] == "--headless") args.insert(args.begin(), {"--threads", "2"});
  return args;
}

TEST(SafeOutputs, NothingButARegularFileIsReplacedOrWrittenThrough) {
  test::TempFolder folder;
  folder.Write("v.fid", kView);
  folder.Write("VELOMI.PAL", std::string(768, '\x10'));
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  fs::create_symlink("nowhere", "dangling");
  folder.Write("target", "kept");
  fs::create_symlink("target", "link");
  const std::vector<std::string> before = Names(folder.path());
  for (const auto& writer : Writers()) {
    for (const char* name : {"fifo", "dangling", "link"}) {
      const std::vector<std::string> args = Named(writer, name);
      const test::BinaryResult r = test::RunBinaryAsGiven(folder.path(), args);
      EXPECT_NE(r.code, 0) << Command(args);
      EXPECT_NE(r.code, -1) << Command(args) << "ended by a signal";
      EXPECT_NE(r.err.find(name), std::string::npos) << Command(args) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << Command(args) << r.err;
      EXPECT_EQ(Names(folder.path()), before) << Command(args);  // nothing new, no temporary file
    }
  }
  EXPECT_TRUE(fs::is_fifo("fifo"));
  EXPECT_TRUE(fs::is_symlink("dangling"));
  EXPECT_EQ(folder.Read("target"), "kept");
}

TEST(SafeOutputs, AFailedWriteKeepsTheOldFileSaysWhyAndLeavesNothing) {
  test::TempFolder folder;
  folder.Write("v.fid", kView);
  folder.Write("VELOMI.PAL", std::string(768, '\x10'));
  const std::string old(100, 'o');
  for (const auto& writer : Writers()) {
    // view never writes over a file; a status line is shorter than any limit that lets the
    // program's messages through.
    if (writer[0] == "view" || writer[writer.size() - 2] == "--status-dump") continue;
    std::vector<std::string> args = Named(writer, "out");
    if (args[0] == "render" || args[0] == "cycle") args.push_back("--force");  // "out" holds no picture
    folder.Write("out", old);
    const std::vector<std::string> before = Names(folder.path());
    // A file-size limit below every output's size: its writes fail as on a full disc.
    const test::BinaryResult r = test::RunBinaryWith(folder.path(), args, {1024, 0, {}});
    EXPECT_EQ(r.code, 1) << Command(args) << r.err;
    EXPECT_NE(r.err.find("out\""), std::string::npos) << Command(args) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << Command(args) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << Command(args) << r.err;
    EXPECT_EQ(folder.Read("out"), old) << Command(args);
    EXPECT_EQ(Names(folder.path()), before) << Command(args);
  }
}

TEST(SafeOutputs, RenderAndCycleReplaceAFileThatIsNoPictureOfTheirsOnlyWithForce) {
  test::TempFolder folder;
  folder.Write("v.fid", kView);
  folder.Write("VELOMI.PAL", std::string(768, '\x10'));
  for (const std::vector<std::string>& tool :
       {std::vector<std::string>{"render", "v.fid", "-o", "OUT"}, {"cycle", "v.fid", "-o", "OUT", "--frames", "2"}}) {
    std::vector<std::string> args = Named(tool, "v.fid");
    test::BinaryResult r = test::RunBinaryAsGiven(folder.path(), args);
    EXPECT_EQ(r.code, 2) << Command(args);
    EXPECT_EQ(r.err, "velomi " + tool[0] + ": \"v.fid\" exists (--force replaces it)\n");
    EXPECT_EQ(folder.Read("v.fid"), kView);  // the saved view is kept
    // Its own earlier output is kept as well; --force replaces any regular file.
    const std::string own = tool[0] == "render" ? "own.png" : "own.gif";
    args = Named(tool, own);
    ASSERT_EQ(test::RunBinaryAsGiven(folder.path(), args).code, 0) << Command(args);
    const std::string first = folder.Read(own);
    r = test::RunBinaryAsGiven(folder.path(), args);
    EXPECT_EQ(r.code, 2) << Command(args);
    EXPECT_EQ(r.err, "velomi " + tool[0] + ": \"" + own + "\" exists (--force replaces it)\n");
    EXPECT_EQ(folder.Read(own), first);
    folder.Write("data", "not a picture");
    args = Named(tool, "data");
    args.push_back("--force");
    r = test::RunBinaryAsGiven(folder.path(), args);
    EXPECT_EQ(r.code, 0) << Command(args) << r.err;
    EXPECT_NE(folder.Read("data"), "not a picture");
  }
}

TEST(SafeOutputs, RenderStopsComputingWhenItsFileCannotGrow) {
  test::TempFolder folder;
  folder.Write("v.fid", kView);
  folder.Write("VELOMI.PAL", std::string(768, '\x10'));
  // Computed to the end, this picture would take minutes; the CPU limit ends such a run by a signal.
  const test::BinaryResult r = test::RunBinaryWith(
      folder.path(), {"render", "v.fid", "-o", "big.png", "--size", "16000x16000", "--threads", "2", "--lang", "en"},
      {4096, 60, {}});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"VELOMI.PAL", "v.fid"}));
}

TEST(SafeOutputs, AnOutputFolderThatTakesNoFileIsAWriteFailure) {
  test::TempFolder folder;
  folder.Write("v.fid", kView);
  folder.Write("VELOMI.PAL", std::string(768, '\x10'));
  fs::create_directory("closed");
  // A read-only file system where the test may mount one (as root), else a folder without write
  // permission (which root could still write in).
  const bool mounted = ::mount("tmpfs", "closed", "tmpfs", MS_RDONLY, "size=16k") == 0;
  if (!mounted) fs::permissions("closed", fs::perms::owner_read | fs::perms::owner_exec);
  const bool closed = ::access("closed", W_OK) != 0;
  test::BinaryResult r;
  if (closed) r = test::RunBinaryAsGiven(folder.path(), {"render", "v.fid", "-o", "closed/o.png", "--lang", "en"});
  if (mounted) ::umount2("closed", MNT_DETACH);
  fs::permissions("closed", fs::perms::owner_all);
  if (!closed) GTEST_SKIP() << "no folder that takes no file can be made here";
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find(mounted ? "Read-only file system" : "Permission denied"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
}  // namespace velomi
