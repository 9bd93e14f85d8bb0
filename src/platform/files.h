// DOS-like file services over the current folder: wildcard search, case-insensitive names (an
// exact-case match wins), bounded reads, text lines, safe replacement and deletion.
//
// Every program file lives in the current folder: a name with a directory separator is never found
// and never written. Reads take regular files only (a folder, a FIFO or a device named like a file
// is never opened for reading) and read no more than their caller asks for, so time and memory do
// not depend on the size of a file someone put in the folder. Writes never follow a link.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomi::files {

enum class Status { kOk, kNotFound, kReadError, kLineTooLong };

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
// Every name of the current folder that matches `pattern`, whatever it names (a file, a folder, a
// link, a dangling link, a FIFO...), in natural order.
std::vector<std::string> FindNames(std::string_view pattern);
// Whether any entry of the current folder bears `name` (letter case ignored), whatever it is.
bool NameTaken(std::string_view name);

// Reads up to `limit` bytes of a file.
Status ReadBytes(std::string_view name, std::vector<std::uint8_t>& out, std::size_t limit = SIZE_MAX);

// How much of a text file ReadLines reads: at most `lines` lines of at most `lineBytes` bytes each
// (the line end not counted).
struct LineLimits {
  std::size_t lines = SIZE_MAX;
  std::size_t lineBytes = SIZE_MAX;
};
// Reads a text file's lines; lines end in CR LF, LF or CR. Reading stops after `limits.lines`
// lines. A line that is longer than `limits.lineBytes` ends the read: its first `lineBytes` bytes
// are the last line given, and the result is kLineTooLong. Reads are made in chunks of
// kLineChunk bytes, so no more than one chunk is read beyond what the limits take.
Status ReadLines(std::string_view name, std::vector<std::string>& lines, LineLimits limits = {});
inline constexpr std::size_t kLineChunk = 256;

// Replaces (or creates) a file as a whole, so that a failure never leaves a half-written file: a
// new name is made as WriteNew makes it; an existing one is replaced by a temporary file written
// beside it and renamed over it (removed again when the rename fails). A link of that name is
// replaced, never followed.
bool WriteAtomic(std::string_view name, const std::vector<std::uint8_t>& bytes);
// Creates a file only when nothing of that name exists (letter case ignored, and whatever the
// name stands for: a folder, a link or a FIFO counts too). The file is written in full before it
// gets a name, and its name is added in one step that fails rather than replace or follow
// anything; no temporary name is made, so nothing is left behind on any failure, also in a folder
// that lets names be added but not removed or renamed. (Where the file system cannot make unnamed
// files, a temporary name is used and removed again.)
bool WriteNew(std::string_view name, const std::vector<std::uint8_t>& bytes);
// Rewrites a small file that is only ever read from its start (the save counter): the bytes are
// written over the start of the existing regular file, which is then cut to their length. No
// temporary name is made, so this works in a folder that forbids removing and renaming. A missing
// file is made as WriteNew does; a link, a file with more than one name, anything that is not a
// regular file, or more bytes than one disk sector holds go through WriteAtomic.
bool RewriteSmall(std::string_view name, const std::vector<std::uint8_t>& bytes);
bool Remove(std::string_view name);

// Called after each file that WriteAtomic or WriteNew puts in place and each file that Remove
// deletes (null: nothing is called). A front end that keeps the folder elsewhere saves it then.
void SetChangeObserver(void (*observer)());

// Test-only file log: when the environment variable VELOMI_FILE_LOG names a file, every file that
// WriteAtomic, WriteNew or RewriteSmall puts in place and every file that Remove deletes is noted
// there, one line each, "write NAME" or "remove NAME" (the name on disk). Used by long test runs to
// tell the changes a script asked for from lost data.

// Test-only fault injection.
struct Faults {
  bool failCreate = false;  // making a file fails
  bool failWrite = false;
  bool failRename = false;  // putting a written file under its name (link or rename) fails
  bool failClose = false;
  bool failRead = false;
  std::string failReadOf = {};    // reads of this one file (its name on disk) fail
  bool noRemoveOrRename = false;  // as in a folder that lets names be added only: unlink and rename fail
  bool noUnnamedFiles = false;    // as on a file system that cannot make unnamed files
};
Faults& InjectedFaults();
// Test-only: the bytes read from files since the program started.
std::uint64_t BytesRead();

}  // namespace velomi::files
