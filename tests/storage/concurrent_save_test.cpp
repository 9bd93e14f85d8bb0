// Two programs saving views in one folder at the same moment: the one whose number was taken
// between its choice and its write moves on to the next free number, and says the number written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/harness.h"
#include "support/run_binary.h"

namespace velomi {
namespace {

namespace fs = std::filesystem;

// Waits until `path` exists (the paused program reached the moment between choice and write).
bool AppearsWithin(const fs::path& path, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\r')); }

// Runs `first` paused between the choice of its number and its write, runs `second` to its end
// meanwhile, then lets the first go on.
struct Interleaved {
  test::BinaryResult first, second;
};
Interleaved Interleave(const fs::path& folder, const std::vector<std::string>& first,
                       const std::vector<std::string>& second) {
  const fs::path pause = fs::path(::testing::TempDir()) / ("velomi-pause-" + std::to_string(::getpid()));
  fs::remove(pause.string() + ".ready");
  fs::remove(pause.string() + ".go");
  Interleaved r;
  test::BinaryChild paused(folder, first, {0, 0, {"VELOMI_TEST_SAVE_PAUSE=" + pause.string()}});
  const bool reached = AppearsWithin(pause.string() + ".ready", std::chrono::seconds(60));
  EXPECT_TRUE(reached) << "the first program never reached its save";
  r.second = test::RunBinaryAsGiven(folder, second);
  test::WriteBytes(pause.string() + ".go", "");
  r.first = paused.Wait();
  fs::remove(pause.string() + ".ready");
  fs::remove(pause.string() + ".go");
  return r;
}

TEST(ConcurrentSaves, TheProgramsSaveMovesToTheNextFreeNumber) {
  test::TempFolder folder;
  const Interleaved r = Interleave(folder.path(),
                                   {"--threads", "2", "--headless", "--keys", "{space}{poll:5000}SFirst{enter}",
                                    "--state-dump", "first.json", "--status-dump", "first.status"},
                                   {"--threads", "2", "--headless", "--keys", "{space}{poll:5000}SSecond{enter}"});
  ASSERT_EQ(r.second.code, 0) << r.second.err;
  ASSERT_EQ(r.first.code, 0) << r.first.err;
  // The second took 1 while the first waited; the first's view is 2.fid, nothing is lost.
  EXPECT_EQ(FirstLine(folder.Read("1.fid")), "Second");
  EXPECT_EQ(FirstLine(folder.Read("2.fid")), "First");
  EXPECT_EQ(folder.Read("velomi.mem"), std::string("\x02\x00", 2));
  // The number the first program shows and keeps is the one it wrote (a failed save would have
  // kept 0 and said nothing of a file).
  EXPECT_NE(folder.Read("first.json").find("\"saveCounter\":2"), std::string::npos);
  EXPECT_NE(folder.Read("first.status").find("2.fid"), std::string::npos) << folder.Read("first.status");
}

TEST(ConcurrentSaves, ViewWithoutAnOutputMovesToTheNextFreeNumber) {
  test::TempFolder folder;
  ASSERT_EQ(test::RunBinary(folder.path(), {"--headless", "--keys", "{space}", "--screenshot", "v.png"}).code, 0);
  const Interleaved r = Interleave(folder.path(), {"view", "v.png"}, {"view", "v.png"});
  EXPECT_EQ(r.second.code, 0) << r.second.err;
  EXPECT_EQ(r.second.out, "1.fid\n");
  EXPECT_EQ(r.first.code, 0) << r.first.err;
  EXPECT_EQ(r.first.out, "2.fid\n");
  EXPECT_EQ(folder.Read("1.fid"), folder.Read("2.fid"));
  EXPECT_FALSE(folder.Has("velomi.mem"));  // view leaves the counter alone
}

TEST(ConcurrentSaves, ViewNeverWaitsOnACounterThatIsAFifo) {
  test::TempFolder folder;
  ASSERT_EQ(test::RunBinary(folder.path(), {"--headless", "--keys", "{space}", "--screenshot", "v.png"}).code, 0);
  ASSERT_EQ(::mkfifo((folder.path() / "velomi.mem").c_str(), 0644), 0);
  // A FIFO is no counter file: the count starts at 0, as without one (a hang would time the test out).
  const test::BinaryResult r = test::RunBinaryAsGiven(folder.path(), {"view", "v.png"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "1.fid\n");
}

}  // namespace
}  // namespace velomi
