// Files named by the user to be read (views, palettes, key and event scripts): opened once, so that
// a pipe works, and a problem said in the user's language: no such file, a folder, or the system's
// reason (a folder on the way that may not be entered gives "permission denied", not "no such
// file").
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/language.h"

namespace velomi::cli {

// The file opened for reading, or nullptr with the problem in `why`.
std::FILE* OpenInputFile(const std::string& path, Language language, std::string& why);

// Reads at most `limit` + 1 bytes of an open file into `out`, growing it as the bytes come (a
// short file costs no more than its length); false on a read error.
bool ReadAtMost(std::FILE* f, std::size_t limit, std::string& out);

// Reads at most `limit` + 1 bytes of the file into `out` (so that a caller tells a longer file from
// one of the limit's length); the problem when it cannot be opened or read.
std::optional<std::string> ReadInputFile(const std::string& path, std::size_t limit, Language language,
                                         std::string& out);

}  // namespace velomi::cli
