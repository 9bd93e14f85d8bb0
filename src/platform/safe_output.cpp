#include "platform/safe_output.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace velomi {

namespace {

// ---- the temporary files the signals remove ----------------------------------------------------

constexpr int kSlots = 32;
constexpr std::size_t kLongestPath = 4096;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kEndingSignalCount = 3;

struct Slot {
  std::atomic<bool> live{false};  // read by the signal handler
  bool taken = false;             // under gMutex
  char path[kLongestPath];
};

Slot gSlots[kSlots];
std::mutex gMutex;
int gTakenSlots = 0;
struct sigaction gPrevious[kEndingSignalCount];
struct sigaction gPreviousFileSize;

extern "C" void RemoveTemporariesOnSignal(int signal, siginfo_t* info, void* context) {
  const int saved = errno;
  for (Slot& slot : gSlots)
    if (slot.live.exchange(false)) ::unlink(slot.path);
  int which = 0;
  while (which < kEndingSignalCount && kEndingSignals[which] != signal) ++which;
  if (which == kEndingSignalCount) return;
  const struct sigaction& previous = gPrevious[which];
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    if (previous.sa_sigaction != nullptr) previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler == SIG_DFL) {
    // Ends the program as the signal would have: delivered again once this handler returns.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    ::raise(signal);
  } else if (previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
  }
  errno = saved;
}

// The signals that end the program wait while a temporary file is made and listed.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kEndingSignals) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Lists `path` for removal; the slot, or -1 when the list is full (the file is then removed on
// every other path, but not by a signal).
int ListTemporary(const std::string& path) {
  if (path.size() >= kLongestPath) return -1;
  std::lock_guard<std::mutex> lock(gMutex);
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = gSlots[i];
    if (slot.taken) continue;
    slot.taken = true;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    if (gTakenSlots++ == 0) {
      struct sigaction handler {};
      handler.sa_sigaction = RemoveTemporariesOnSignal;
      handler.sa_flags = SA_SIGINFO | SA_RESTART;
      sigemptyset(&handler.sa_mask);
      for (int k = 0; k < kEndingSignalCount; ++k) ::sigaction(kEndingSignals[k], &handler, &gPrevious[k]);
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      ::sigaction(SIGXFSZ, &ignore, &gPreviousFileSize);
    }
    slot.live.store(true);
    return i;
  }
  return -1;
}

void UnlistTemporary(int index) {
  if (index < 0) return;
  std::lock_guard<std::mutex> lock(gMutex);
  Slot& slot = gSlots[index];
  slot.live.store(false);
  slot.taken = false;
  if (--gTakenSlots == 0) {
    for (int k = 0; k < kEndingSignalCount; ++k) ::sigaction(kEndingSignals[k], &gPrevious[k], nullptr);
    ::sigaction(SIGXFSZ, &gPreviousFileSize, nullptr);
  }
}

// ---- names -------------------------------------------------------------------------------------

OutputOutcome Problem(OutputProblem problem, int error = 0) { return OutputOutcome{problem, error}; }

// The folder part of `path` ("." for a bare name) and the last part.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder = ".";
    name = path;
  } else {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

// What bears `path` now, as the outcome of putting an output there.
OutputOutcome WhatBears(const std::string& path, Replace replace) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return Problem(errno == ENOTDIR ? OutputProblem::kNoFolder : OutputProblem::kFailed, errno);
  }
  if (!S_ISREG(st.st_mode)) return Problem(OutputProblem::kNotAFile);
  return replace == Replace::kRegularFile ? OutputOutcome{} : Problem(OutputProblem::kExists);
}

mode_t NewFileMode() {
  // The mode any new file gets (not mkstemp's private one). Read once: umask can only be read by
  // setting it.
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Adds the name `to` for the file `from`, failing when anything bears it; then `from` is gone.
int AddName(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  int error = errno;
#if defined(RENAME_NOREPLACE)
  // File systems without hard links may still rename without replacing.
  if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    error = errno;
  }
#endif
  return error;
}

}  // namespace

OutputOutcome CheckOutputName(const std::string& path, Replace replace) {
  std::string folder, name;
  SplitPath(path, folder, name);
  if (name.empty()) return Problem(OutputProblem::kNoName);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return Problem(OutputProblem::kNoFolder, errno);
  if (!S_ISDIR(st.st_mode)) return Problem(OutputProblem::kNoFolder, ENOTDIR);
  if (name == "." || name == "..") return Problem(OutputProblem::kNotAFile);
  return WhatBears(path, replace);
}

SafeOutput::SafeOutput(std::string path, Replace replace) : path_(std::move(path)), replace_(replace) {
  outcome_ = CheckOutputName(path_, replace_);
  if (!outcome_.ok()) return;
  std::string folder, name;
  SplitPath(path_, folder, name);
  // A dot name beside the output, with the output's name in it for whoever finds one left by a
  // power cut; cut so that it stays within the longest name a folder takes.
  std::string pattern = (folder == "." ? std::string() : folder + "/") + "." + name.substr(0, 64) + ".XXXXXX";
  EndingSignalsHeld held;
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    outcome_ = Problem(OutputProblem::kFailed, errno);
    return;
  }
  temp_ = pattern;
  slot_ = ListTemporary(temp_);
  ::fchmod(fd_, NewFileMode());
}

SafeOutput::~SafeOutput() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
  UnlistTemporary(slot_);
}

bool SafeOutput::Write(const void* bytes, std::size_t size) {
  if (fd_ < 0 || writeFailed_) return false;
  const auto* at = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t n = ::write(fd_, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      writeFailed_ = true;
      outcome_ = Problem(OutputProblem::kFailed, n < 0 ? errno : ENOSPC);
      return false;
    }
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

OutputOutcome SafeOutput::Commit(Replace replace) {
  if (temp_.empty()) return outcome_.ok() ? Problem(OutputProblem::kFailed) : outcome_;
  OutputOutcome result = outcome_;
  if (result.ok() && ::fsync(fd_) != 0) result = Problem(OutputProblem::kFailed, errno);
  const int closed = ::close(fd_);
  const int closeError = errno;
  fd_ = -1;
  if (result.ok() && closed != 0) result = Problem(OutputProblem::kFailed, closeError);
  if (result.ok()) {
    if (replace == Replace::kNever || replace_ == Replace::kNever) {
      const int error = AddName(temp_, path_);
      if (error == EEXIST) {
        result = WhatBears(path_, Replace::kNever);
        if (result.ok()) result = Problem(OutputProblem::kExists);  // gone again meanwhile
      } else if (error != 0) {
        result = Problem(OutputProblem::kFailed, error);
      }
    } else {
      result = WhatBears(path_, Replace::kRegularFile);
      if (result.ok() && std::rename(temp_.c_str(), path_.c_str()) != 0)
        result = Problem(OutputProblem::kFailed, errno);
    }
  }
  if (result.ok()) {
    std::string folder, name;
    SplitPath(path_, folder, name);
    SyncFolder(folder);
  } else {
    ::unlink(temp_.c_str());
  }
  temp_.clear();
  UnlistTemporary(slot_);
  slot_ = -1;
  outcome_ = result;
  return result;
}

OutputOutcome WriteWholeFile(const std::string& path, const void* bytes, std::size_t size, Replace replace) {
  SafeOutput out(path, replace);
  if (!out.ok()) return out.Outcome();
  out.Write(bytes, size);
  return out.Commit();
}

int LiveTemporaryFiles() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gTakenSlots;
}

}  // namespace velomi
