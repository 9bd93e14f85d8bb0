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
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

std::vector<std::string> ListFolder() {
  std::vector<std::string> names;
  DIR* dir = ::opendir(".");
  if (!dir) return names;
  while (dirent* e = ::readdir(dir)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (IsRegularFile(n)) names.push_back(n);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  return names;
}

// The test-only file log (see files.h); the variable is read once, at the first change.
void LogChange(const char* what, const std::string& name) {
  static const char* const path = std::getenv("VELOMI_FILE_LOG");
  if (!path || !*path) return;
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %s\n", what, name.c_str());
    std::fclose(f);
  }
}

}  // namespace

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
  for (auto& n : ListFolder()) {
    if (n.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < n.size() && same; ++i) same = Lower(n[i]) == Lower(name[i]);
    if (same) return n;
  }
  return std::nullopt;
}

bool Exists(std::string_view name) { return Resolve(name).has_value(); }

Status ReadBytes(std::string_view name, std::vector<std::uint8_t>& out, std::size_t limit) {
  out.clear();
  auto disk = Resolve(name);
  if (!disk) return Status::kNotFound;
  std::FILE* f = std::fopen(disk->c_str(), "rb");
  if (!f) return Status::kNotFound;
  if (InjectedFaults().failRead) {
    std::fclose(f);
    return Status::kReadError;
  }
  std::uint8_t buffer[4096];
  while (out.size() < limit) {
    std::size_t want = std::min(sizeof buffer, limit - out.size());
    std::size_t got = std::fread(buffer, 1, want, f);
    out.insert(out.end(), buffer, buffer + got);
    if (got < want) break;
  }
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return failed ? Status::kReadError : Status::kOk;
}

Status ReadLines(std::string_view name, std::vector<std::string>& lines) {
  lines.clear();
  std::vector<std::uint8_t> bytes;
  Status st = ReadBytes(name, bytes);
  if (st != Status::kOk) return st;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = static_cast<char>(bytes[i]);
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return Status::kOk;
}

namespace {

// Writes a temporary file beside the target; returns its name, or nothing on failure.
std::optional<std::string> WriteTemporary(const std::vector<std::uint8_t>& bytes) {
  const Faults& faults = InjectedFaults();
  if (faults.failCreate) return std::nullopt;
  char tmpl[] = ".velomi-XXXXXX";
  int fd = ::mkstemp(tmpl);
  if (fd < 0) return std::nullopt;
  std::string tmp = tmpl;
  bool ok = !faults.failWrite;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<std::size_t>(n);
  }
  if (ok && !SyncToDisc(fd)) ok = false;
  if (::close(fd) != 0 || faults.failClose) ok = false;
  if (ok) ::fchmodat(AT_FDCWD, tmp.c_str(), 0644, 0);
  if (!ok) {
    ::unlink(tmp.c_str());
    return std::nullopt;
  }
  return tmp;
}

}  // namespace

bool WriteAtomic(std::string_view name, const std::vector<std::uint8_t>& bytes) {
  if (!IsPlainName(name)) return false;
  std::string target = Resolve(name).value_or(std::string(name));
  auto tmp = WriteTemporary(bytes);
  if (!tmp) return false;
  if (InjectedFaults().failRename || !ReplaceFile(*tmp, target)) {
    ::unlink(tmp->c_str());
    return false;
  }
  LogChange("write", target);
  return true;
}

bool WriteNew(std::string_view name, const std::vector<std::uint8_t>& bytes) {
  if (!IsPlainName(name) || Exists(name)) return false;
  std::string target(name);
  auto tmp = WriteTemporary(bytes);
  if (!tmp) return false;
  bool ok = !InjectedFaults().failRename && AddFile(*tmp, target);
  ::unlink(tmp->c_str());
  if (ok) LogChange("write", target);
  return ok;
}

bool Remove(std::string_view name) {
  auto disk = Resolve(name);
  if (!disk || ::unlink(disk->c_str()) != 0) return false;
  LogChange("remove", *disk);
  return true;
}

}  // namespace velomi::files
