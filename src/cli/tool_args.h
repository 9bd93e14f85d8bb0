// The command lines of the subcommands, read apart from running them: each reader takes the
// subcommand's arguments (argv[0] is its name) and gives what they ask for, or throws the
// subcommand's own error (a ToolError, or a PaletteFailure for palette) without touching a file.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "cli/picture.h"
#include "platform/language.h"

namespace velomi::cli {

class ArgReader;
// Reads the options every picture tool takes (--threads, --points, --seed) into `picture`; false
// when `arg` is none of them.
bool ReadPictureOption(const std::string& arg, ArgReader& args, PictureOptions& picture);

// velomi render; `help` is set (and nothing else read) when --help comes first.
struct RenderArgs {
  std::string view, output;
  std::optional<std::pair<int, int>> size;
  std::optional<std::string> palette;
  bool rgb = false, quiet = false;
  PictureOptions picture;
};
RenderArgs ParseRenderArgs(int argc, char** argv, bool& help);

// velomi cycle.
struct CycleArgs {
  std::string input, output;
  std::optional<std::pair<int, int>> size;
  std::optional<std::string> palette;
  std::optional<int> speed;
  int frames = 255;
  bool quiet = false;
  PictureOptions picture;
};
CycleArgs ParseCycleArgs(int argc, char** argv, bool& help);

// velomi view: the PNG and the saved view to write (empty: the next free number).
struct ViewArgs {
  std::string input, output;
};
ViewArgs ParseViewArgs(int argc, char** argv, bool& help);

// velomi info: the view to describe.
std::string ParseInfoArgs(int argc, char** argv, bool& help);

// velomi palette ACTION: a failure's exit code and message; a command-line mistake (`usage`) is
// followed by the hint to --help.
struct PaletteFailure {
  int code;
  std::string message;
  bool usage = false;
};
struct PaletteRequest {
  std::string action, input, output;
  bool force = false;
  Language language = Language::kSwedish;  // --lang, else VELOMI_LANG, else Swedish
};
// Throws PaletteFailure (--help is handled before it).
PaletteRequest ParsePaletteArgs(int argc, char** argv);

}  // namespace velomi::cli
