// Output files that appear whole or not at all: the one way every tool and front end writes a
// file the user named (pictures, animations, palettes, views, dumps, screenshots).
//
// An output is written to a temporary file in the folder of its name, synced to the disc, and
// then given its name in one step: linked (never replacing anything) or, where the caller allows
// it, renamed over an existing regular file. A name that stands for anything else (a folder, a
// link, a dangling link, a FIFO, a device) is never replaced nor written through: a clear
// refusal. The temporary file is removed on every failure, when the output is dropped, and on the
// signals that end the program (SIGINT, SIGTERM, SIGHUP); SIGXFSZ is ignored while an output is
// open, so that a write past the file-size limit fails and is cleaned up like a full disc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velomi {

// Whether an output may take the place of an existing file of its name.
enum class Replace : std::uint8_t {
  kNever,        // the name must be free: a file there is kept and the output refused
  kRegularFile,  // an existing regular file is replaced (an atomic rename), nothing else is
};

enum class OutputProblem : std::uint8_t {
  kNone,
  kExists,    // a file of that name exists and may not be replaced
  kNotAFile,  // the name stands for a folder, a link, a FIFO, a device...: never replaced
  kNoName,    // the name is empty or ends in a separator
  kNoFolder,  // its folder does not exist or cannot be entered (see `error`)
  kFailed,    // making, writing, syncing or naming the file failed (see `error`)
};

struct OutputOutcome {
  OutputProblem problem = OutputProblem::kNone;
  int error = 0;  // the errno of kNoFolder and kFailed (0 when unknown)
  bool ok() const { return problem == OutputProblem::kNone; }
  explicit operator bool() const { return ok(); }
};

// One output being written. The constructor checks the name and makes the temporary file; the
// writer then fills TempPath() (or Descriptor()) and calls Commit. Dropping it without a
// successful Commit removes the temporary file. Any number may be open at a time.
class SafeOutput {
 public:
  SafeOutput(std::string path, Replace replace);
  ~SafeOutput();
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  // What went wrong so far (kNone: the temporary file is ready).
  const OutputOutcome& Outcome() const { return outcome_; }
  bool ok() const { return outcome_.ok(); }
  const std::string& Path() const { return path_; }
  const std::string& TempPath() const { return temp_; }
  // The temporary file, open for writing (-1 when it could not be made).
  int Descriptor() const { return fd_; }
  // Writes all of `bytes` at the end of the temporary file through Descriptor().
  bool Write(const void* bytes, std::size_t size);
  // Syncs the temporary file and gives it the output's name. Whatever the result, the temporary
  // name is gone afterwards.
  OutputOutcome Commit() { return Commit(replace_); }
  // The same, with `replace` in place of the constructor's (kNever where that said kRegularFile).
  OutputOutcome Commit(Replace replace);

 private:
  std::string path_;
  std::string temp_;
  Replace replace_;
  OutputOutcome outcome_;
  int fd_ = -1;
  int slot_ = -1;  // the entry of the removal list for the signals
  bool writeFailed_ = false;
};

// Checks, before any work, whether an output of `path` could be put in place: the name, its
// folder, and what already bears the name. Makes nothing.
OutputOutcome CheckOutputName(const std::string& path, Replace replace);

// Writes `bytes` as the file `path` in one go.
OutputOutcome WriteWholeFile(const std::string& path, const void* bytes, std::size_t size, Replace replace);
inline OutputOutcome WriteWholeFile(const std::string& path, const std::string& bytes, Replace replace) {
  return WriteWholeFile(path, bytes.data(), bytes.size(), replace);
}
inline OutputOutcome WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, Replace replace) {
  return WriteWholeFile(path, bytes.data(), bytes.size(), replace);
}

// Test-only: the temporary files still listed for removal by the signals.
int LiveTemporaryFiles();

}  // namespace velomi
