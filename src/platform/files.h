// DOS-like file services over the current folder: wildcard search, case-insensitive names (an
// exact-case match wins), whole-file reads, text lines, safe replacement and deletion.
//
// Every program file lives in the current folder: a name with a directory separator is never found
// and never written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomi::files {

enum class Status { kOk, kNotFound, kReadError };

// DOS wildcard match ("*" any run, "?" one character), letter case ignored.
bool WildcardMatch(std::string_view pattern, std::string_view name);
// Natural name order: letter case ignored, digit runs compared by value (2.fid before 10.fid).
bool NaturalLess(std::string_view a, std::string_view b);

// The regular files of the current folder that match `pattern`, in natural order. A pattern
// without wildcards finds the file of that name (case-insensitively).
std::vector<std::string> FindFiles(std::string_view pattern);
// The name on disk of `name`: the exact-case file if it exists, else the first case-insensitive
// match in natural order.
std::optional<std::string> Resolve(std::string_view name);
bool Exists(std::string_view name);

// Reads up to `limit` bytes of a file.
Status ReadBytes(std::string_view name, std::vector<std::uint8_t>& out, std::size_t limit = SIZE_MAX);
// Reads a text file's lines; lines end in CR LF, LF or CR.
Status ReadLines(std::string_view name, std::vector<std::string>& lines);

// Replaces (or creates) a file as a whole: written to a temporary file in the same folder and
// renamed into place, so that a failure never leaves a half-written file.
bool WriteAtomic(std::string_view name, const std::vector<std::uint8_t>& bytes);
// Creates a file only when no file of that name exists (case-insensitively).
bool WriteNew(std::string_view name, const std::vector<std::uint8_t>& bytes);
bool Remove(std::string_view name);

// Called after each file that WriteAtomic or WriteNew puts in place and each file that Remove
// deletes (null: nothing is called). A front end that keeps the folder elsewhere saves it then.
void SetChangeObserver(void (*observer)());

// Test-only file log: when the environment variable VELOMI_FILE_LOG names a file, every file that
// WriteAtomic or WriteNew puts in place and every file that Remove deletes is noted there, one line
// each, "write NAME" or "remove NAME" (the name on disk). Used by long test runs to tell the changes
// a script asked for from lost data.

// Test-only fault injection.
struct Faults {
  bool failCreate = false;
  bool failWrite = false;
  bool failRename = false;
  bool failClose = false;
  bool failRead = false;
};
Faults& InjectedFaults();

}  // namespace velomi::files
