// Test support: the velomi binary run as a user runs it, and the thread count every test draws with.
#pragma once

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

// Reads a whole file ("" when it cannot be read) / writes one, replacing it.
std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace velomi::test
