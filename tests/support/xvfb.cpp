#include "support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace velomi::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool OnPath(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

Child::Child(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  pid = ::fork();
  if (pid == 0) {
    for (const std::string& e : environment) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
}

int Child::Wait(std::chrono::milliseconds limit) {
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(50ms);
  }
  return -1;
}

Child::~Child() {
  if (pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

void XvfbTest::SetUp() {
  if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("import")) GTEST_SKIP() << "Xvfb, xdotool or import missing";
  // The server picks a free display itself and writes its number down the pipe once it takes
  // connections: no display is shared with a run beside this one, and a socket left behind by a
  // server that was killed is never taken for a live one.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  ::fcntl(ready[0], F_SETFD, FD_CLOEXEC);
  xvfb_ = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen",
                                                           "0", "800x600x24", "-nolisten", "tcp"});
  ::close(ready[1]);
  std::string number;
  pollfd wait{ready[0], POLLIN, 0};
  for (char c = 0; ::poll(&wait, 1, 30000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n';) number += c;
  ::close(ready[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  display_ = ":" + number;
}

void XvfbTest::TearDown() {
  // Asked to end rather than killed, the server removes its socket and lock file.
  if (xvfb_ && xvfb_->pid > 0) {
    ::kill(xvfb_->pid, SIGTERM);
    xvfb_->Wait(5s);
  }
}

std::string XvfbTest::X(const std::string& command) {
  // Bounded: a tool that waits on the server (windowfocus --sync, import) never holds the test.
  const std::string line = "DISPLAY=" + display_ + " timeout 30 " + command + " 2>/dev/null";
  std::string out;
  if (std::FILE* p = ::popen(line.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    ::pclose(p);
  }
  return out;
}

bool XvfbTest::FindWindow(const std::string& name) {
  for (int i = 0; i < 100 && window_.empty(); ++i) {
    window_ = X("xdotool search --onlyvisible --name '" + name + "'");
    if (const auto nl = window_.find('\n'); nl != std::string::npos) window_.resize(nl);
    if (window_.empty()) std::this_thread::sleep_for(100ms);
  }
  return !window_.empty();
}

PngFile XvfbTest::Capture(const fs::path& file) {
  X("import -window " + window_ + " png24:" + file.string());
  return ReadPng(file.string());
}

std::vector<std::string> XvfbTest::WindowEnvironment() const {
  return {"DISPLAY=" + display_, "ASAN_OPTIONS=detect_leaks=0"};
}

}  // namespace velomi::test
