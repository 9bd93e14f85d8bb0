#include "support/run_binary.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velomi::test {

namespace {

// A file for one of the child's output streams, removed when the object goes.
struct CaptureFile {
  CaptureFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velomi-run-XXXXXX").string();
    fd = ::mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("RunBinary: cannot create a capture file");
    path = pattern;
  }
  ~CaptureFile() {
    ::close(fd);
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;
  int fd;
  std::filesystem::path path;
};

// The tests run under no locale, whatever the developer's or the CI machine's: the language of the
// program and of the tools is then the program's own, Swedish, as the golden corpus records it. A
// test of the locale sets the variables it needs itself (the binary's runs inherit them).
const bool kLocaleCleared = [] {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(name);
  return true;
}();

}  // namespace

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TestBinary() {
  const char* other = std::getenv("VELOMI_TEST_BINARY");
  return other && *other ? std::filesystem::absolute(other).string() : VELOMI_BINARY;
}

BinaryResult RunBinary(const std::filesystem::path& folder, std::vector<std::string> args) {
  if (std::find(args.begin(), args.end(), "--threads") == args.end() &&
      std::none_of(args.begin(), args.end(), [](const std::string& a) { return a.rfind("--threads=", 0) == 0; }))
    args.insert(args.begin(), {"--threads", std::to_string(kTestThreads)});
  return RunBinaryAsGiven(folder, std::move(args));
}

BinaryResult RunBinaryAsGiven(const std::filesystem::path& folder, std::vector<std::string> args) {
  const std::string binary = TestBinary();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string where = folder.string();

  CaptureFile out, err;
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("RunBinary: fork failed");
  if (child == 0) {
    // Only calls that are safe between fork and exec.
    const int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out.fd, 1) < 0 || ::dup2(err.fd, 2) < 0 || ::chdir(where.c_str()) != 0)
      ::_exit(126);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  BinaryResult r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadBytes(out.path);
  r.err = ReadBytes(err.path);
  return r;
}

}  // namespace velomi::test
