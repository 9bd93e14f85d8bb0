/*
 * Opens a file named by the user and reads it through that one handle, looking for a folder on the
 * open stream and stopping one byte past the caller's limit.
 */
#include "cli/input_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "cli/messages.h"

namespace velomi::cli {

std::FILE* OpenInputFile(const std::string& path, Language language, std::string& why) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      why = CliText(language, CliMessage::kNoSuchFile);
    } else if (error == EISDIR) {
      why = CliText(language, CliMessage::kFolderNotFile);
    } else {
      why = ErrorReason(language, error);
    }
    return nullptr;
  }
  // fopen in read mode can succeed on a folder, so the open handle is asked as well; a failed
  // fstat lets the file through.
  struct stat st {};
  if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    why = CliText(language, CliMessage::kFolderNotFile);
    return nullptr;
  }
  return f;
}

bool ReadAtMost(std::FILE* f, std::size_t limit, std::string& out) {
  out.clear();
  char buffer[64 * 1024];
  while (out.size() <= limit) {
    // With limit 100000 the first pass wants 65536 bytes and the second 34465, ending at 100001.
    const std::size_t want = std::min(sizeof buffer, limit + 1 - out.size());
    const std::size_t got = std::fread(buffer, 1, want, f);
    out.append(buffer, got);
    // A short fread means end of file or an error; ferror tells which.
    if (got < want) return std::ferror(f) == 0;
  }
  return true;
}

std::optional<std::string> ReadInputFile(const std::string& path, std::size_t limit, Language language,
                                         std::string& out) {
  std::string why;
  std::FILE* f = OpenInputFile(path, language, why);
  if (!f) return why;
  const bool read = ReadAtMost(f, limit, out);
  std::fclose(f);
  if (!read) return CliText(language, CliMessage::kCannotBeRead);
  return std::nullopt;
}

}  // namespace velomi::cli
