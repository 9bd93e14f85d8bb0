/*
 * Gives a test a working folder of its own and runs program procedures in process on scripted
 * keys. The harness parses the script into a front end, builds the platform on it and passes that
 * with its own state to the procedure; a thrown program exit comes back as a return code. The
 * current folder belongs to the whole process, so nested folders must go in reverse order of
 * creation.
 */
#include "support/harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "core/startup.h"
#include "engines/render_threads.h"
#include "platform/script.h"
#include "support/run_binary.h"

namespace velomi::test {

namespace {

// Every test draws with the same thread count, whatever the machine (see kTestThreads).
struct PinnedThreads : ::testing::Environment {
  void SetUp() override { SetRenderThreads(kTestThreads); }
};
// GoogleTest owns the registered environment and calls its SetUp before the first test.
[[maybe_unused]] ::testing::Environment* const kPinnedThreads = ::testing::AddGlobalTestEnvironment(new PinnedThreads);

}  // namespace

TempFolder::TempFolder() {
  static std::atomic<int> serial{0};
  previous_ = std::filesystem::current_path();
  // The process id separates test processes running side by side, the counter the folders within
  // one: velomi-test-4711-0, then velomi-test-4711-1.
  path_ = std::filesystem::temp_directory_path() /
          ("velomi-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  std::filesystem::current_path(path_);
}

TempFolder::~TempFolder() {
  // Leaves the folder before deleting it; the error code keeps a failed removal from throwing out
  // of the destructor.
  std::filesystem::current_path(previous_);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempFolder::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << bytes;
}

std::string TempFolder::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TempFolder::Has(const std::string& name) const { return std::filesystem::exists(path_ / name); }

Harness::Harness(const std::string& script, long patience)
    : frontEnd(std::make_unique<ScriptedFrontEnd>(ParseScript(script), patience)),
      io(std::make_unique<Platform>(*frontEnd, 12345)),
      tools(ProgramTools()) {}

void Harness::Keys(const std::string& script) { frontEnd->Append(ParseScript(script)); }

int Harness::Run(void (*procedure)(ProgramState&, Platform&, const ToolTable&)) {
  return Run([this, procedure](ProgramState& state, Platform& platform) { procedure(state, platform, tools); });
}

int Harness::Run(const std::function<void(ProgramState&, Platform&)>& procedure) {
  try {
    // State and platform outlive the call, so a second Run continues from what the first left.
    procedure(s, *io);
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return -1;
}

bool UnnamedFilesSupported() {
  const int fd = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void SetStartDefaults(ProgramState& s) {
  SetStartValues(s);
  s.step = 0.0078125;
  s.maxIter = 69;
  SetPaletteName(s, "VELOMI.PAL");
}

}  // namespace velomi::test
