#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Flags that some systems lack, and that change nothing there.
#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif

namespace velomi::files {

namespace {

// Flushing a file to the disc, replacing a file and adding a file only where none exists differ by
// system: Windows has no fsync, its rename does not replace an existing file, and it has no link.
bool SyncToDisc(int fd) {
#if defined(_WIN32)
  return ::_commit(fd) == 0;
#else
  return ::fsync(fd) == 0;
#endif
}

bool ReplaceFile(const std::string& from, const std::string& to) {
#if defined(_WIN32)
  return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

// Fails when `to` exists, so that a file that appeared meanwhile is never replaced.
bool AddFile(const std::string& from, const std::string& to) {
#if defined(_WIN32)
  return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
#elif defined(__EMSCRIPTEN__)
  // No hard links in the browser's file systems; the page has one thread, so nothing can add `to`
  // between the test and the rename.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
#else
  return ::link(from.c_str(), to.c_str()) == 0;
#endif
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool IsPlainName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos && name != "." && name != "..";
}

bool IsRegularFile(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The names of the current folder, in natural order: the regular files (links followed) only, or
// every entry.
std::vector<std::string> ListFolder(bool regularOnly = true) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(".");
  if (!dir) return names;
  while (dirent* e = ::readdir(dir)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (!regularOnly || IsRegularFile(n)) names.push_back(n);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  return names;
}

std::atomic<std::uint64_t> bytesRead{0};
void (*gChangeObserver)() = nullptr;

// The change observer and the test-only file log (see files.h); the variable is read once, at the
// first change.
void LogChange(const char* what, const std::string& name) {
  if (gChangeObserver != nullptr) gChangeObserver();
  static const char* const path = std::getenv("VELOMI_FILE_LOG");
  if (!path || !*path) return;
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %s\n", what, name.c_str());
    std::fclose(f);
  }
}

}  // namespace

void SetChangeObserver(void (*observer)()) { gChangeObserver = observer; }

Faults& InjectedFaults() {
  static Faults faults;
  return faults;
}

bool WildcardMatch(std::string_view p, std::string_view n) {
  std::size_t pi = 0, ni = 0, starP = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || Lower(p[pi]) == Lower(n[ni]))) {
      ++pi, ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starN = ni;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

bool NaturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      std::size_t i2 = i, j2 = j;
      while (i2 < a.size() && a[i2] == '0') ++i2;
      while (j2 < b.size() && b[j2] == '0') ++j2;
      std::size_t ie = i2, je = j2;
      while (ie < a.size() && digit(a[ie])) ++ie;
      while (je < b.size() && digit(b[je])) ++je;
      if (ie - i2 != je - j2) return ie - i2 < je - j2;
      for (std::size_t k = 0; k < ie - i2; ++k)
        if (a[i2 + k] != b[j2 + k]) return a[i2 + k] < b[j2 + k];
      if ((ie - i) != (je - j)) return (ie - i) < (je - j);  // fewer leading zeros first
      i = ie, j = je;
      continue;
    }
    const char ca = Lower(a[i]), cb = Lower(b[j]);
    if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
    ++i, ++j;
  }
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  return a < b;  // same but for letter case: a fixed order all the same
}

std::vector<std::string> FindFiles(std::string_view pattern) {
  std::vector<std::string> found;
  if (!IsPlainName(pattern)) return found;
  for (auto& n : ListFolder())
    if (WildcardMatch(pattern, n)) found.push_back(n);
  return found;
}

std::optional<std::string> Resolve(std::string_view name) {
  if (!IsPlainName(name)) return std::nullopt;
  std::string exact(name);
  if (IsRegularFile(exact)) return exact;
  for (auto& n : ListFolder())
    if (SameName(n, name)) return n;
  return std::nullopt;
}

namespace {

// The name on disk of the entry that bears `name`, whatever it is: the regular file Resolve finds,
// else the exact name, else the first case-insensitive match.
std::optional<std::string> ResolveAny(std::string_view name) {
  if (auto regular = Resolve(name)) return regular;
  const std::string exact(name);
  struct stat st {};
#if defined(_WIN32)
  if (::stat(exact.c_str(), &st) == 0) return exact;
#else
  if (::lstat(exact.c_str(), &st) == 0) return exact;
#endif
  for (auto& n : ListFolder(false))
    if (SameName(n, name)) return n;
  return std::nullopt;
}

}  // namespace

bool Exists(std::string_view name) { return Resolve(name).has_value(); }

std::vector<std::string> FindNames(std::string_view pattern) {
  std::vector<std::string> found;
  if (!IsPlainName(pattern)) return found;
  for (auto& n : ListFolder(false))
    if (WildcardMatch(pattern, n)) found.push_back(n);
  return found;
}

bool NameTaken(std::string_view name) {
  if (!IsPlainName(name)) return false;
  for (auto& n : ListFolder(false))
    if (SameName(n, name)) return true;
  return false;
}

std::uint64_t BytesRead() { return bytesRead.load(); }

namespace {

// Opens a regular file for reading; -1 when it cannot be opened or is no regular file. O_NONBLOCK
// keeps a FIFO that took the file's place from blocking the open.
int OpenForReading(const std::string& disk) {
  const int fd = ::open(disk.c_str(), O_RDONLY | O_BINARY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool ReadFails(const std::string& disk) {
  const Faults& faults = InjectedFaults();
  return faults.failRead || (!faults.failReadOf.empty() && faults.failReadOf == disk);
}

// Reads up to `want` bytes; the count read (0 at the end of the file), or -1 on an error.
ssize_t ReadSome(int fd, std::uint8_t* buffer, std::size_t want) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) bytesRead += static_cast<std::uint64_t>(n);
    return n;
  }
}

// An open regular file that is closed at the end of the scope.
struct ReadFile {
  explicit ReadFile(std::string_view name) {
    disk = Resolve(name);
    if (disk) fd = OpenForReading(*disk);
  }
  ~ReadFile() {
    if (fd >= 0) ::close(fd);
  }
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;

  std::optional<std::string> disk;
  int fd = -1;
};

}  // namespace

Status ReadBytes(std::string_view name, std::vector<std::uint8_t>& out, std::size_t limit) {
  out.clear();
  ReadFile file(name);
  if (file.fd < 0) return Status::kNotFound;
  if (ReadFails(*file.disk)) return Status::kReadError;
  std::uint8_t buffer[4096];
  while (out.size() < limit) {
    const std::size_t want = std::min(sizeof buffer, limit - out.size());
    const ssize_t got = ReadSome(file.fd, buffer, want);
    if (got < 0) return Status::kReadError;
    if (got == 0) break;
    out.insert(out.end(), buffer, buffer + got);
  }
  return Status::kOk;
}

Status ReadLines(std::string_view name, std::vector<std::string>& lines, LineLimits limits) {
  lines.clear();
  if (limits.lines == 0) return Status::kOk;
  ReadFile file(name);
  if (file.fd < 0) return Status::kNotFound;
  if (ReadFails(*file.disk)) return Status::kReadError;
  std::string line;
  bool afterCr = false;  // the last byte ended a line with CR: an LF right after it belongs to it
  std::uint8_t buffer[kLineChunk];
  for (;;) {
    const ssize_t got = ReadSome(file.fd, buffer, sizeof buffer);
    if (got < 0) return Status::kReadError;
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      const char c = static_cast<char>(buffer[i]);
      if (afterCr && c == '\n') {
        afterCr = false;
        continue;
      }
      afterCr = false;
      if (c == '\r' || c == '\n') {
        lines.push_back(std::move(line));
        line.clear();
        if (lines.size() == limits.lines) return Status::kOk;
        afterCr = c == '\r';
      } else if (line.size() == limits.lineBytes) {
        lines.push_back(std::move(line));
        return Status::kLineTooLong;
      } else {
        line.push_back(c);
      }
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return Status::kOk;
}

namespace {

bool Unlink(const std::string& name) { return !InjectedFaults().noRemoveOrRename && ::unlink(name.c_str()) == 0; }

bool Rename(const std::string& from, const std::string& to) {
  const Faults& faults = InjectedFaults();
  return !faults.failRename && !faults.noRemoveOrRename && ReplaceFile(from, to);
}

// Writes all of `bytes` to `fd` and syncs it.
bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  if (InjectedFaults().failWrite) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return SyncToDisc(fd);
}

bool Close(int fd) { return ::close(fd) == 0 && !InjectedFaults().failClose; }

// An unnamed file of the current folder holding `bytes`, written and synced (O_TMPFILE): its open
// descriptor, or -1. `unsupported` tells that the file system cannot make unnamed files.
int WriteUnnamed(const std::vector<std::uint8_t>& bytes, bool& unsupported) {
  unsupported = false;
  const Faults& faults = InjectedFaults();
  if (faults.noUnnamedFiles) {
    unsupported = true;
    return -1;
  }
  if (faults.failCreate) return -1;
#if defined(O_TMPFILE)
  const int fd = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
    return -1;
  }
  if (::fchmod(fd, 0644) != 0 || !WriteAll(fd, bytes)) {
    ::close(fd);
    return -1;
  }
  return fd;
#else
  (void)bytes;
  unsupported = true;
  return -1;
#endif
}

// Gives the unnamed file `fd` the name `name`; fails when anything bears that name. `unsupported`
// tells that no way of naming it is open to this process.
bool NameUnnamed(int fd, const std::string& name, bool& unsupported) {
  unsupported = false;
  if (InjectedFaults().failRename) return false;
#if defined(O_TMPFILE)
  if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno != ENOENT && errno != EPERM) return false;  // ENOENT, EPERM: not allowed without a privilege
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  unsupported = errno == ENOENT;  // no /proc
#else
  (void)fd, (void)name;
  unsupported = true;
#endif
  return false;
}

// Writes a temporary file with a name of its own beside the target (never an existing name:
// mkstemp creates it exclusively); returns its name, or nothing on failure.
std::optional<std::string> WriteTemporary(const std::vector<std::uint8_t>& bytes) {
  if (InjectedFaults().failCreate) return std::nullopt;
  char tmpl[] = ".velomi-XXXXXX";
  const int fd = ::mkstemp(tmpl);
  if (fd < 0) return std::nullopt;
  std::string tmp = tmpl;
  bool ok = ::fchmod(fd, 0644) == 0 && WriteAll(fd, bytes);
  ok = Close(fd) && ok;
  if (!ok) {
    Unlink(tmp);
    return std::nullopt;
  }
  return tmp;
}

// Puts `bytes` under `name` if nothing bears it. The result, or nothing when the file system
// leaves only the way through a named temporary file.
std::optional<bool> CreateWithoutTemporary(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  bool unsupported = false;
  const int fd = WriteUnnamed(bytes, unsupported);
  if (fd < 0) {
    if (unsupported) return std::nullopt;
    return false;
  }
  bool ok = NameUnnamed(fd, name, unsupported);
  const bool closed = Close(fd);
  if (unsupported) return std::nullopt;
  if (ok && !closed) {  // written and synced, but the close reported a fault: take the name back
    Unlink(name);
    ok = false;
  }
  return ok;
}

// The way through a named temporary file: written, then linked under `name` (which fails when
// anything bears it), then the temporary name removed.
bool CreateThroughTemporary(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  auto tmp = WriteTemporary(bytes);
  if (!tmp) return false;
  const bool ok = !InjectedFaults().failRename && AddFile(*tmp, name);
  Unlink(*tmp);
  return ok;
}

bool Create(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::optional<bool> done = CreateWithoutTemporary(name, bytes);
  return done ? *done : CreateThroughTemporary(name, bytes);
}

}  // namespace

bool WriteAtomic(std::string_view name, const std::vector<std::uint8_t>& bytes) {
  if (!IsPlainName(name)) return false;
  const std::optional<std::string> existing = ResolveAny(name);
  if (!existing) {
    // Nothing bears the name: the file is made under it directly.
    if (Create(std::string(name), bytes)) {
      LogChange("write", std::string(name));
      return true;
    }
    if (!NameTaken(name)) return false;  // else the name appeared meanwhile: replace it below
  }
  const std::string target = existing.value_or(std::string(name));
  auto tmp = WriteTemporary(bytes);
  if (!tmp) return false;
  if (!Rename(*tmp, target)) {
    Unlink(*tmp);
    return false;
  }
  LogChange("write", target);
  return true;
}

bool WriteNew(std::string_view name, const std::vector<std::uint8_t>& bytes) {
  if (!IsPlainName(name) || NameTaken(name)) return false;
  const std::string target(name);
  if (!Create(target, bytes)) return false;
  LogChange("write", target);
  return true;
}

bool RewriteSmall(std::string_view name, const std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t kSector = 512;
  if (!IsPlainName(name)) return false;
  const std::optional<std::string> existing = ResolveAny(name);
  if (!existing) return WriteAtomic(name, bytes);
#if defined(_WIN32)
  return WriteAtomic(name, bytes);
#else
  const int fd = ::open(existing->c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || bytes.size() > kSector) {
    if (fd >= 0) ::close(fd);
    return WriteAtomic(name, bytes);
  }
  // The new bytes first, then the cut: a reader of the start sees the old or the new record whole.
  bool ok = !InjectedFaults().failWrite;
  if (ok) {
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        ok = false;
      else
        done += static_cast<std::size_t>(n);
    }
  }
  ok = ok && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && SyncToDisc(fd);
  ok = Close(fd) && ok;
  if (ok) LogChange("write", *existing);
  return ok;
#endif
}

bool Remove(std::string_view name) {
  auto disk = Resolve(name);
  if (!disk || !Unlink(*disk)) return false;
  LogChange("remove", *disk);
  return true;
}

}  // namespace velomi::files
