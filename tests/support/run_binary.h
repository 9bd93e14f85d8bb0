// Test support: the velomi binary run as a user runs it, and the thread count every test draws with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velomi::test {

// The threads the tests compute pictures with, in process (pinned for every test by the harness)
// and in the binary (added as --threads by RunBinary): a fixed count, so that a test takes the same
// path on a machine of any number of cores. Tests of the one-thread path ask for 1 themselves.
inline constexpr int kTestThreads = 2;

struct BinaryResult {
  int code = -1;  // the exit code, or -1 when the run did not end normally (a signal)
  std::string out, err;
};

// The velomi binary the tests run: the build's own, or the one VELOMI_TEST_BINARY names.
std::string TestBinary();

// Runs the velomi binary (the build's own, or the one the environment variable VELOMI_TEST_BINARY
// names, e.g. a release build) with `args` in `folder` (its current folder: relative paths and the outputs
// of --screenshot, --state-dump and {shot:NAME} are there), standard input empty. Unless `args` name
// --threads, "--threads kTestThreads" is put before them.
BinaryResult RunBinary(const std::filesystem::path& folder, std::vector<std::string> args);
// The same with `args` exactly as given (for subcommands, whose options follow their name).
BinaryResult RunBinaryAsGiven(const std::filesystem::path& folder, std::vector<std::string> args);

// What a child run of the binary is given besides its arguments: limits (0: none) on the bytes of a
// file it writes (RLIMIT_FSIZE, as a full disc) and on its CPU seconds, and environment variables
// ("NAME=VALUE") added to the test's own, and the user it runs as (-1: the test's; another only
// when the test runs as root, else the run ends with code 126 before the binary starts).
struct ChildSetting {
  std::uint64_t fileBytes = 0;
  int cpuSeconds = 0;
  std::vector<std::string> env = {};
  int user = -1;
};
BinaryResult RunBinaryWith(const std::filesystem::path& folder, std::vector<std::string> args,
                           const ChildSetting& setting);

// A run of the binary that goes on beside the test until Wait.
class BinaryChild {
 public:
  BinaryChild(const std::filesystem::path& folder, std::vector<std::string> args, const ChildSetting& setting = {});
  ~BinaryChild();
  BinaryChild(const BinaryChild&) = delete;
  BinaryChild& operator=(const BinaryChild&) = delete;
  int pid() const { return pid_; }
  BinaryResult Wait();

 private:
  struct Capture;
  int pid_ = -1;
  Capture* out_;
  Capture* err_;
};

// Reads a whole file ("" when it cannot be read) / writes one, replacing it.
std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace velomi::test
