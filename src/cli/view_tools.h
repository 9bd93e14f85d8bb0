// What the picture tools (render, cycle, view, info) share: reading a view from a .fid file or
// from a PNG that carries one, the colours of a picture, its size, the output file that appears
// whole or not at all, and the progress line.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/messages.h"
#include "cli/tool_args.h"
#include "core/program_state.h"
#include "platform/safe_output.h"
#include "storage/view_record.h"
#include "view/view.h"

namespace velomi::cli {

// A mistake in a tool's command line or inputs: printed as "velomi NAME: MESSAGE", exit code
// kExitMistake (kExitTrouble for an output that cannot be written).
struct ToolError {
  std::string message;
  int code = kExitMistake;
};

// The language of the tools' messages, set once from the command line (--lang, else VELOMI_LANG,
// else the locale's) by RunTool.
void SetToolLanguage(Language language);
Language ToolLanguage();
// A message in the tools' language, and a ToolError that says it.
std::string Say(CliMessage message, const std::vector<std::string>& args = {});
ToolError Fail(CliMessage message, const std::vector<std::string>& args = {}, int code = kExitMistake);
// A mistake of the command-line reader as a ToolError.
ToolError ToolMistake(const UsageError& e);
// Works in --dir or the user folder of a tool's command line; a ToolError when it cannot.
void EnterToolFolder(const GlobalOptions& g);

struct LoadedView {
  // The view as the program draws it after loading it: the fields of the file, the parameter
  // copies the setup screen makes, and the built-in cell of a type below 100.
  ProgramState state;
  std::string title;                       // line 1
  std::filesystem::path folder;            // where the view's palette is looked for
  std::optional<PaletteStore> pngColours;  // the colour table of an indexed PNG view (0..63)
  view::View view;                         // the view as the file holds it
  view::ViewFormat format = view::ViewFormat::kFid;
  // The view came from .velomi text: a PNG of its picture carries that text too (PictureTexts).
  bool whole = false;
};

// Reads VIEW: a .fid file, or a PNG with a velomi.view chunk (told apart by the PNG signature).
// Throws ToolError naming the file and the problem.
LoadedView ReadView(const std::string& path);

// The 13 lines of a view read from a .fid or PNG file (checked), for tools that copy them.
std::vector<std::string> ReadViewLines(const std::string& path);

// The colours of the picture: --palette FILE when given (a missing or short file is a ToolError),
// else the view's palette file from the view's folder (the name matched as the program matches it,
// letter case ignored), else the colour table of a PNG view, else the colours the graphics mode
// starts with, as the program shows them when the palette file cannot be opened. `name` receives
// the palette name the picture records; `note` says where the colours came from when it is not the
// named file.
PaletteStore ChooseColours(const LoadedView& view, const std::optional<std::string>& paletteOption, std::string& name,
                           std::string& note);

// The colour table of a PNG (8-bit RGB triples) from the 0..63 store.
std::array<std::uint8_t, 768> EightBitColours(const PaletteStore& p);

// Sets the picture size of a plane view as the setup screen does when the width changes: the step
// is rescaled so that the picture spans the same plane width; the left and top edges stay.
void ResizePlaneView(ProgramState& s, int width, int height);

// An output of a tool, written through platform/safe_output.h: made when constructed (a ToolError
// naming the file and the problem when it cannot be: the name, its folder, something there that
// may not be replaced), filled through TempPath(), put in place by Commit. Dropped without a
// Commit, or on an interrupt, it leaves nothing behind.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path, Replace replace = Replace::kRegularFile);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& TempPath() const { return out_.TempPath(); }
  // Puts the file in place: over a regular file when `replace` and the output allows it, else
  // only where nothing bears the name. False when it fails (Problem() says why).
  bool Commit(bool replace = true);
  // Commit, or the ToolError of its failure.
  void CommitOrFail();
  // The ToolError of a write into TempPath() that failed with `error` (an errno, 0 when unknown).
  ToolError WriteFailed(int error) const;
  const OutputOutcome& Problem() const { return out_.Outcome(); }

 private:
  SafeOutput out_;
  Replace replace_;
};

// Without --force, render and cycle replace nothing: a file of the output's name is a ToolError
// ("exists (--force replaces it)"), said before any picture is computed. Only looks at the name.
void RefuseExistingOutput(const std::string& path);

// The message and exit code of an output that cannot be put in place: 2 for a name that is taken
// or stands for no file and for a folder that does not exist, 1 when the file cannot be written.
ToolError OutputError(const std::string& path, const OutputOutcome& outcome);

// A progress bar on standard error when it is a terminal (percentage, rate, time left), else one
// line at the end; nothing when quiet.
class Progress {
 public:
  Progress(std::string tool, CliMessage unit, std::int64_t total, bool quiet);
  void Advance(std::int64_t done);  // `done` of the total are finished
  void Finish(const std::string& what);

 private:
  std::string tool_, unit_;
  std::int64_t total_;
  bool quiet_, terminal_;
  std::chrono::steady_clock::time_point start_, lastShown_;
};

// Reads a tool's command line: the global rows and `rows`, words to `word`; then, unless --help
// was given, checks the global options and VELOMI_LANG. A mistake is a ToolError in the tools'
// language.
template <typename Args>
void ReadToolArgs(std::span<const OptionRow<Args>> rows, int argc, char** argv, Args& a,
                  void (*word)(Args&, const std::string&)) {
  try {
    if (ReadCommandLine<Args>({GlobalRows<Args>(), rows}, argc, argv, a, word).stopped) return;
    CheckGlobals(a);
    ChooseLanguage(a, std::getenv("VELOMI_LANG"));
  } catch (const UsageError& e) {
    throw ToolMistake(e);
  }
}

}  // namespace velomi::cli
