/*
 * Starts the test binary as a child process and collects its exit code and printed output. The
 * simple run functions end in RunBinaryWith, which creates a BinaryChild and waits for it at once;
 * a test that must act meanwhile holds the child itself. Output goes to temporary files rather
 * than pipes, so a child that prints much never blocks on an unread pipe. They are read once the
 * child has ended and removed with the object.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace velomi::test {

namespace {

// A file for one of the child's output streams, removed when the object goes.
struct CaptureFile {
  CaptureFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velomi-run-XXXXXX").string();
    // mkstemp replaces the X's in the string itself, so the path is taken only afterwards.
    fd = ::mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("RunBinary: cannot create a capture file");
    path = pattern;
  }
  ~CaptureFile() {
    ::close(fd);
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  // A copy would close the same descriptor and remove the same file a second time.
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
  // Made absolute because the child changes its folder before exec, where a relative path would no
  // longer lead to the binary.
  return other && *other ? std::filesystem::absolute(other).string() : VELOMI_BINARY;
}

BinaryResult RunBinary(const std::filesystem::path& folder, std::vector<std::string> args) {
  // Both spellings count as given: "--threads 4" matches the whole word, "--threads=4" the prefix.
  if (std::find(args.begin(), args.end(), "--threads") == args.end() &&
      std::none_of(args.begin(), args.end(), [](const std::string& a) { return a.rfind("--threads=", 0) == 0; }))
    args.insert(args.begin(), {"--threads", std::to_string(kTestThreads)});
  return RunBinaryAsGiven(folder, std::move(args));
}

BinaryResult RunBinaryAsGiven(const std::filesystem::path& folder, std::vector<std::string> args) {
  return RunBinaryWith(folder, std::move(args), {});
}

struct BinaryChild::Capture : CaptureFile {};

BinaryChild::BinaryChild(const std::filesystem::path& folder, std::vector<std::string> args,
                         const ChildSetting& setting)
    : out_(new Capture), err_(new Capture) {
  const std::string binary = TestBinary();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The environment of the child, made before the fork.
  std::vector<std::string> envStrings;
  // All strings are in place before pointers to them are taken below, since a growing vector may
  // move them.
  for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
  for (const std::string& e : setting.env) envStrings.push_back(e);
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string where = folder.string();
  const int outFd = out_->fd, errFd = err_->fd;
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("RunBinary: fork failed");
  if (pid_ == 0) {
    // Only calls that are safe between fork and exec.
    const int in = ::open("/dev/null", O_RDONLY);
    // Standard input reads as empty. The folder changes only here, in the child, so the test's own
    // current folder stays as it is. Code 126 marks a failed preparation, 127 a failed exec.
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0 || ::chdir(where.c_str()) != 0)
      ::_exit(126);
    if (setting.fileBytes > 0) {
      // Soft and hard limit are equal, so an unprivileged child cannot raise its own again.
      const rlimit limit{setting.fileBytes, setting.fileBytes};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (setting.cpuSeconds > 0) {
      const rlimit limit{static_cast<rlim_t>(setting.cpuSeconds), static_cast<rlim_t>(setting.cpuSeconds)};
      if (::setrlimit(RLIMIT_CPU, &limit) != 0) ::_exit(126);
    }
    if (setting.user >= 0) {
      const auto id = static_cast<uid_t>(setting.user);
      // The order matters: once setuid has given up root, the groups could no longer be changed.
      if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) ::_exit(126);
    }
    ::execve(binary.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
}

BinaryChild::~BinaryChild() {
  // A child not yet waited for is waited for here, so that no zombie stays and the capture files
  // outlast the run.
  if (pid_ > 0) Wait();
  delete out_;
  delete err_;
}

BinaryResult BinaryChild::Wait() {
  BinaryResult r;
  // A second Wait returns an empty result with code -1, as the first has already reaped the child.
  if (pid_ <= 0) return r;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
  }
  pid_ = -1;
  // An exit with 3 gives 3; a child ended by a signal gives -1.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadBytes(out_->path);
  r.err = ReadBytes(err_->path);
  return r;
}

BinaryResult RunBinaryWith(const std::filesystem::path& folder, std::vector<std::string> args,
                           const ChildSetting& setting) {
  BinaryChild child(folder, std::move(args), setting);
  return child.Wait();
}

}  // namespace velomi::test
