// Outputs that appear whole or not at all, and never in place of anything but a regular file.
#include "platform/safe_output.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/run_binary.h"

namespace velomi {
namespace {

namespace fs = std::filesystem;

// The order of a directory iteration is unspecified, so the names are sorted to make two listings
// comparable.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What bears the name before the write.
enum class Before { kNothing, kFile, kFolder, kLink, kDanglingLink, kFifo };

// Names are relative to the current folder. The kLink case also creates `target`, so the folder
// then holds two names. A failed ASSERT leaves only this function, not the test that called it.
void Make(Before what, const std::string& name) {
  switch (what) {
    case Before::kNothing: break;
    case Before::kFile: test::WriteBytes(name, "old"); break;
    case Before::kFolder: fs::create_directory(name); break;
    case Before::kLink:
      test::WriteBytes("target", "kept");
      fs::create_symlink("target", name);
      break;
    case Before::kDanglingLink: fs::create_symlink("nowhere", name); break;
    case Before::kFifo: ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); break;
  }
}

// What bears the name after the write: the new bytes, or what was there before.
std::string Describe(const std::string& name) {
  std::error_code ec;
  // symlink_status looks at the link itself; following it would report the target's type, or
  // nothing for a dangling link. With the error code a missing name does not throw but falls
  // through to "nothing".
  const fs::file_status st = fs::symlink_status(name, ec);
  if (fs::is_symlink(st)) return "link to " + fs::read_symlink(name).string();
  if (fs::is_directory(st)) return "folder";
  if (fs::is_fifo(st)) return "fifo";
  if (fs::is_regular_file(st)) return "file " + test::ReadBytes(name);
  return "nothing";
}

TEST(SafeOutput, ReplacesOnlyWhatItMayAndLeavesNoTemporaryFile) {
  const struct Case {
    Before before;
    Replace replace;
    OutputProblem problem;
    const char* after;
  } cases[] = {
      {Before::kNothing, Replace::kNever, OutputProblem::kNone, "file new"},
      {Before::kNothing, Replace::kRegularFile, OutputProblem::kNone, "file new"},
      {Before::kFile, Replace::kNever, OutputProblem::kExists, "file old"},
      {Before::kFile, Replace::kRegularFile, OutputProblem::kNone, "file new"},
      {Before::kFolder, Replace::kRegularFile, OutputProblem::kNotAFile, "folder"},
      {Before::kLink, Replace::kRegularFile, OutputProblem::kNotAFile, "link to target"},
      {Before::kLink, Replace::kNever, OutputProblem::kNotAFile, "link to target"},
      {Before::kDanglingLink, Replace::kNever, OutputProblem::kNotAFile, "link to nowhere"},
      {Before::kDanglingLink, Replace::kRegularFile, OutputProblem::kNotAFile, "link to nowhere"},
      {Before::kFifo, Replace::kRegularFile, OutputProblem::kNotAFile, "fifo"},
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    Make(c.before, "out");
    // Taken after Make, so the listing already holds whatever the case put there, including a
    // link's target.
    const std::vector<std::string> before = Names(folder.path());
    const OutputOutcome outcome = WriteWholeFile("out", std::string("new"), c.replace);
    const std::string what =
        std::to_string(static_cast<int>(c.before)) + "/" + std::to_string(static_cast<int>(c.replace));
    EXPECT_EQ(outcome.problem, c.problem) << what;
    EXPECT_EQ(Describe("out"), c.after) << what;
    if (c.before == Before::kLink) {
      EXPECT_EQ(test::ReadBytes("target"), "kept");
    }
    EXPECT_FALSE(fs::exists("nowhere")) << what;  // a dangling link is never written through
    std::vector<std::string> after = Names(folder.path());
    // Only a successful write to a free name may add an entry. Taking `out` away again lets one
    // comparison serve every case: the folder must otherwise list just what it did before.
    if (c.before == Before::kNothing && outcome.ok()) after.erase(std::find(after.begin(), after.end(), "out"));
    EXPECT_EQ(after, before) << what;  // no temporary file left
    EXPECT_EQ(LiveTemporaryFiles(), 0);
  }
}

TEST(SafeOutput, TheNameAndItsFolderAreCheckedBeforeAnyWork) {
  test::TempFolder folder;
  test::WriteBytes("plain", "x");
  EXPECT_EQ(CheckOutputName("", Replace::kNever).problem, OutputProblem::kNoName);
  // A trailing slash leaves no file name behind the folder part.
  EXPECT_EQ(CheckOutputName("sub/", Replace::kNever).problem, OutputProblem::kNoName);
  const OutputOutcome missing = CheckOutputName("no/such/out", Replace::kNever);
  EXPECT_EQ(missing.problem, OutputProblem::kNoFolder);
  EXPECT_EQ(missing.error, ENOENT);
  // `plain` exists but is a regular file, so it cannot serve as the folder of `out`.
  EXPECT_EQ(CheckOutputName("plain/out", Replace::kNever).problem, OutputProblem::kNoFolder);
  EXPECT_EQ(CheckOutputName(".", Replace::kRegularFile).problem, OutputProblem::kNotAFile);
  EXPECT_TRUE(CheckOutputName("free", Replace::kNever).ok());
  // The accepted name `free` is missing here because a check creates nothing, neither the output
  // nor a temporary file.
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"plain"});
}

TEST(SafeOutput, ANameTakenMeanwhileIsKeptAndANewFileGetsTheUsualMode) {
  test::TempFolder folder;
  {
    // The inner scope ends the output's life before the folder is listed, so the listing also
    // shows that a refused Commit leaves no temporary file behind.
    SafeOutput out("late", Replace::kNever);
    ASSERT_TRUE(out.ok());
    ASSERT_TRUE(out.Write("mine", 4));
    test::WriteBytes("late", "theirs");  // another program, between the check and the naming
    EXPECT_EQ(out.Commit().problem, OutputProblem::kExists);
  }
  EXPECT_EQ(test::ReadBytes("late"), "theirs");
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"late"});

  // The umask belongs to the whole process, so it is set to a known value and then put back. A
  // usual new file asks for 0666, and 0666 without the bits of 022 is 0644.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(WriteWholeFile("new", std::string("x"), Replace::kNever));
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat("new", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // not mkstemp's 0600
}

TEST(SafeOutput, ADroppedOutputLeavesNothing) {
  test::TempFolder folder;
  {
    // No Commit follows: leaving the scope must remove the temporary file, which the checks inside
    // the scope first prove to exist.
    SafeOutput out("dropped", Replace::kRegularFile);
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(fs::exists(out.TempPath()));
    EXPECT_EQ(LiveTemporaryFiles(), 1);
  }
  EXPECT_TRUE(Names(folder.path()).empty());
  EXPECT_EQ(LiveTemporaryFiles(), 0);
}

// A child process that makes an output and stops; `signal` then ends it (0: the child writes past
// a file-size limit instead: exit code 0 when the write failed as it should).
int ChildWithOutput(const fs::path& folder, int signal) {
  // The pipe tells the parent that the output has been opened and written to. Without it the
  // signal could arrive before there was a temporary file to clean up.
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    // The child leaves only through _exit or a signal, so it never returns into the test runner or
    // runs the destructors of the parent's objects, such as the one that owns the folder.
    if (::chdir(folder.c_str()) != 0) ::_exit(100);
    if (signal == 0) {
      // The limit is set after the fork and so binds the child alone. The 1 MiB write crosses it
      // after 4096 bytes.
      const rlimit limit{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const OutputOutcome o = WriteWholeFile("big", std::string(1 << 20, 'x'), Replace::kRegularFile);
      ::_exit(o.problem == OutputProblem::kFailed && o.error == EFBIG ? 0 : 101);
    }
    SafeOutput out("partial", Replace::kNever);
    out.Write("half", 4);
    // The byte carries the state of the output: 1 when it is usable, 0 when it failed, which the
    // parent reports as -2.
    const char byte = out.ok() ? 1 : 0;
    if (::write(ready[1], &byte, 1) != 1) ::_exit(102);
    // pause returns after a handled signal, so the loop keeps the child waiting until a signal
    // really ends it.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  if (signal != 0) {
    // The parent has closed its own write end, so if the child dies early this read returns 0
    // instead of blocking for ever.
    if (::read(ready[0], &byte, 1) != 1 || byte != 1) return -2;
    ::kill(child, signal);
  }
  ::close(ready[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Death by a signal comes back negative, -15 for SIGTERM, and a normal exit as its code, so a
  // handler that cleaned up and then called exit would not pass for the signal.
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return WEXITSTATUS(status);
}

TEST(SafeOutput, SignalsThatEndTheProgramAndTheFileSizeLimitLeaveNoTemporaryFile) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // Each signal gets a fresh folder, so leftovers of one round cannot be blamed on the next.
    test::TempFolder folder;
    // The child ends by the signal itself, as without the output, and leaves nothing.
    EXPECT_EQ(ChildWithOutput(folder.path(), signal), -signal) << strsignal(signal);
    EXPECT_TRUE(Names(folder.path()).empty()) << strsignal(signal);
  }
  test::TempFolder folder;
  // Past the limit the write fails with EFBIG (SIGXFSZ, which would end the program, is ignored).
  EXPECT_EQ(ChildWithOutput(folder.path(), 0), 0);
  EXPECT_TRUE(Names(folder.path()).empty());
}

// A full disc: a tmpfs of 64 KiB where the test may mount one (as root), else skipped.
class SmallDisc {
 public:
  // The folder member is declared first and so exists before the mount is made on it. It is also
  // destroyed after the destructor body, when the mount is already detached.
  SmallDisc() { mounted_ = ::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, "size=64k") == 0; }
  ~SmallDisc() {
    if (mounted_) {
      // The test has made the mount its current folder, so the process steps out before the folder
      // goes away. MNT_DETACH takes the mount out of the tree even while something still uses it.
      fs::current_path(folder_.path().parent_path());
      ::umount2(folder_.path().c_str(), MNT_DETACH);
    }
  }
  bool mounted() const { return mounted_; }
  const fs::path& path() const { return folder_.path(); }

 private:
  test::TempFolder folder_;
  bool mounted_ = false;
};

TEST(SafeOutput, AFullDiscKeepsTheOldFileWhole) {
  SmallDisc disc;
  if (!disc.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  // The relative names below must land on the small disc, not in the folder the process was in.
  fs::current_path(disc.path());
  ASSERT_TRUE(WriteWholeFile("kept", std::string(1000, 'k'), Replace::kNever));
  // The old 1000 bytes fit, but 200 KiB cannot fit into 64 KiB, so the write fails part of the
  // way. The old content survives only if the new bytes go to a temporary file first, and the
  // final listing shows that this file is gone too.
  const OutputOutcome full = WriteWholeFile("kept", std::string(200 * 1024, 'n'), Replace::kRegularFile);
  EXPECT_EQ(full.problem, OutputProblem::kFailed);
  EXPECT_EQ(full.error, ENOSPC);
  EXPECT_EQ(test::ReadBytes("kept"), std::string(1000, 'k'));
  EXPECT_EQ(Names(disc.path()), std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace velomi
