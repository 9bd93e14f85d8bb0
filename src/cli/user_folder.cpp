/*
 * Finds the shipped files and makes the user's folder from them. The candidate places are tried in
 * order, and the first with a shipped file is the source. Seeding copies that folder's files one
 * by one in name order and stops at the first error. Problems travel up as message text, with an
 * empty string for success, so a caller tests for emptiness. Files already in the user's folder
 * are left alone throughout.
 */
#include "cli/user_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "cli/messages.h"
#include "platform/files.h"

namespace velomi::cli {

namespace fs = std::filesystem;

namespace {

bool IsShippedName(const std::string& name) { return name == "velomi.mem" || files::WildcardMatch("*.pal", name); }

std::string Quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

// Copies `from` to `folder`/name through a temporary file in `folder`; link() puts it in place only
// when no file of that name is there, so an existing file is never replaced.
std::string CopyNoReplace(const fs::path& from, const fs::path& folder, Language language) {
  const fs::path target = folder / from.filename();
  std::ifstream in(from, std::ios::binary);
  if (!in) return CliText(language, CliMessage::kCannotReadFile, {Quoted(from)});
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return CliText(language, CliMessage::kCannotReadFile, {Quoted(from)});
  std::string tmp = (folder / ".velomi-copy-XXXXXX").string();
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return CliText(language, CliMessage::kCannotWriteIn, {Quoted(folder), std::strerror(errno)});
  bool ok = true;
  // write() may take only part of the bytes: if 60 of 100 go out, the next call sends the 40 from
  // offset 60. A result of 0 or less ends the loop as a failure.
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ok = false;
    done += n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  // mkstemp makes the file readable by its owner only, so the mode is widened here. The call
  // stands before `&& ok`, here and at close(), so that both run even after a failed write and the
  // descriptor is released.
  ok = ::fchmod(fd, 0644) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  // Saved at once, as unlink() below may change errno.
  const int saved = errno;
  if (!ok) {
    ::unlink(tmp.c_str());
    return CliText(language, CliMessage::kCannotWriteFileWhy, {Quoted(target), std::strerror(saved)});
  }
  // The bytes are complete before the file gets its final name. Removing the temporary name
  // afterwards leaves the linked file in place.
  const bool linked = ::link(tmp.c_str(), target.c_str()) == 0;
  const int linkErrno = errno;
  ::unlink(tmp.c_str());
  // EEXIST counts as success: the user's own file of that name stays.
  if (!linked && linkErrno != EEXIST)
    return CliText(language, CliMessage::kCannotWriteFileWhy, {Quoted(target), std::strerror(linkErrno)});
  return "";
}

std::string SeedInto(const fs::path& folder, const fs::path& shipped, Language language) {
  const std::vector<fs::path> sources = ShippedFiles(shipped);
  if (sources.empty()) return CliText(language, CliMessage::kNoShippedIn, {Quoted(shipped)});
  for (const fs::path& source : sources) {
    std::string error = CopyNoReplace(source, folder, language);
    if (!error.empty()) return error;
  }
  return "";
}

}  // namespace

std::optional<fs::path> FindShippedFolder(const std::vector<fs::path>& candidates) {
  for (const fs::path& candidate : candidates) {
    std::error_code ec;
    // The error code keeps a candidate that cannot be examined from throwing; it is passed over
    // and the next one is tried.
    if (!candidate.empty() && fs::is_directory(candidate, ec) && !ShippedFiles(candidate).empty())
      return candidate.lexically_normal();
  }
  return std::nullopt;
}

std::vector<fs::path> ShippedFiles(const fs::path& shipped) {
  std::vector<fs::path> out;
  std::error_code ec;
  // A folder that cannot be opened gives an empty list, not an exception. The separate typeError
  // lets one entry with an unreadable type be skipped without ending the loop.
  for (fs::directory_iterator it(shipped, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError) && IsShippedName(it->path().filename().string())) out.push_back(it->path());
  }
  // Directory order is unspecified, so sorting makes the copying order repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

fs::path UserFolderPath(const char* xdgDataHome, const char* home) {
  // With "data" and "/home/u" the relative first value is passed over, giving
  // /home/u/.local/share/velomi.
  if (xdgDataHome && *xdgDataHome && fs::path(xdgDataHome).is_absolute()) return fs::path(xdgDataHome) / "velomi";
  if (home && *home) return fs::path(home) / ".local" / "share" / "velomi";
  return {};
}

std::string PrepareUserFolder(const fs::path& folder, const std::optional<fs::path>& shipped, Language language) {
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) return CliText(language, CliMessage::kNotAFolder, {Quoted(folder)});
    const bool empty = fs::is_empty(folder, ec);
    if (ec) return CliText(language, CliMessage::kCannotReadFolder, {Quoted(folder), ec.message()});
    if (!empty) return "";
    // The shipped folder is needed only from here on; a folder that already holds something is
    // accepted without one.
    if (!shipped) return CliText(language, CliMessage::kEmptyAndNoShipped, {Quoted(folder)});
    return SeedInto(folder, *shipped, language);
  }
  if (!shipped) return CliText(language, CliMessage::kCannotMakeNoShipped, {Quoted(folder)});
  const fs::path parent = folder.parent_path();
  fs::create_directories(parent, ec);
  if (ec) return CliText(language, CliMessage::kCannotCreateFolder, {Quoted(parent), ec.message()});
  // Made in the same parent so that the later rename stays within one file system.
  std::string tmp = (parent / ".velomi-new-XXXXXX").string();
  if (!::mkdtemp(tmp.data()))
    return CliText(language, CliMessage::kCannotCreateFolderIn, {Quoted(parent), std::strerror(errno)});
  std::string error = SeedInto(tmp, *shipped, language);
  // mkdtemp gives a folder only its owner can enter, so its mode is opened up before it takes its
  // final name.
  if (error.empty()) {
    ::chmod(tmp.c_str(), 0755);
    // rename() does not replace a folder that is not empty, so one made meanwhile by another start
    // is kept as it is.
    if (std::rename(tmp.c_str(), folder.c_str()) != 0) {
      const int saved = errno;
      // If a folder stands at that path by now, the failed rename counts as success.
      if (!fs::is_directory(folder, ec))
        error = CliText(language, CliMessage::kCannotCreateFolder, {Quoted(folder), std::strerror(saved)});
    }
  }
  // After a successful rename nothing is left under this name and the call does nothing; otherwise
  // it clears away the unused copy.
  fs::remove_all(tmp, ec);
  return error;
}

std::vector<fs::path> ShippedFolderCandidates() {
  std::vector<fs::path> candidates;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Left out when the link to the running program cannot be read; the two built-in paths still
  // follow.
  if (!ec) candidates.push_back((exe.parent_path() / VELOMI_SHIPPED_RELATIVE).lexically_normal());
  candidates.emplace_back(VELOMI_SHIPPED_DIR);
  candidates.emplace_back(VELOMI_SOURCE_DATA_DIR);
  return candidates;
}

std::optional<fs::path> InstalledShippedFolder() { return FindShippedFolder(ShippedFolderCandidates()); }

std::string ShippedPalettesHint(const std::optional<fs::path>& shipped, Language language) {
  if (!shipped) return CliText(language, CliMessage::kNoPaletteNoShipped);
  return CliText(language, CliMessage::kNoPaletteShippedIn, {shipped->string()});
}

// The answer depends on the working folder, so it is meaningful only after that has been entered.
bool CurrentFolderHasPalette() { return !files::FindFiles("*.pal").empty(); }

}  // namespace velomi::cli
