// The command lines of the subcommands, read apart from running them: each reader takes the
// subcommand's arguments (argv[0] is its name) and gives what they ask for, or throws the
// subcommand's own error (a ToolError, or a PaletteFailure for palette) without touching a file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "cli/command_line.h"
#include "cli/picture.h"
#include "platform/language.h"

namespace velomi::cli {

// What every tool's arguments hold besides its own: the global options and --help.
struct ToolArgs : GlobalOptions {
  bool help = false;
};

// The rows most tools share: --help (reading stops there), -o/--output FILE, and the picture
// options of the tools that draw (--points, --seed; --threads is global).
template <typename Args>
constexpr OptionRow<Args> kHelpRow = {"--help", "-h",
                                      false,    OptionScope::Any,
                                      nullptr,  [](Args& a, const std::string&, const std::string&) { a.help = true; },
                                      {},       {},
                                      true};
template <typename Args>
constexpr OptionRow<Args> kOutputRow = {
    "--output",       "-o",    true,
    OptionScope::Any, nullptr, [](Args& a, const std::string&, const std::string& v) { a.output = v; }};
template <typename Args>
constexpr OptionRow<Args> kPointsRow = {
    "--points", "", true, OptionScope::Any, nullptr, [](Args& a, const std::string& o, const std::string& v) {
      a.picture.points = ParseNumber<long long>(o, v, 1, 1000000000000LL);
    }};
template <typename Args>
constexpr OptionRow<Args> kSeedRow = {
    "--seed", "", true, OptionScope::Any, nullptr, [](Args& a, const std::string& o, const std::string& v) {
      a.picture.seed = static_cast<std::uint64_t>(ParseNumber<long long>(o, v, 0, INT64_MAX));
    }};

// "WxH" with each side from 1 to kLargestSide; a ToolError naming the option otherwise.
void ParseSize(const std::string& option, const std::string& text, int& width, int& height);

// --size WxH, --palette FILE and --quiet of the tools that write pictures.
template <typename Args>
constexpr OptionRow<Args> kSizeRow = {"--size",
                                      "",
                                      true,
                                      OptionScope::Any,
                                      nullptr,
                                      [](Args& a, const std::string& o, const std::string& v) {
                                        int w = 0, h = 0;
                                        ParseSize(o, v, w, h);
                                        a.size = {w, h};
                                      },
                                      {"WxH", "BxH"}};
template <typename Args>
constexpr OptionRow<Args> kPaletteRow = {
    "--palette",      "",      true,
    OptionScope::Any, nullptr, [](Args& a, const std::string&, const std::string& v) { a.palette = v; },
    {"FILE", "FIL"}};
template <typename Args>
constexpr OptionRow<Args> kQuietRow = {
    "--quiet",        "",      false,
    OptionScope::Any, nullptr, [](Args& a, const std::string&, const std::string&) { a.quiet = true; }};

// The rows of a tool's own options (the global rows come from GlobalRows), for its usage text and
// the manual; each reader below reads against them.
template <typename Args>
using ToolRows = std::span<const OptionRow<Args>>;

// velomi render; `help` is set (and nothing else read) when --help comes first.
struct RenderArgs : ToolArgs {
  std::string view, output;
  std::optional<std::pair<int, int>> size;
  std::optional<std::string> palette;
  bool rgb = false, quiet = false;
  bool force = false;  // an existing regular file of the output's name is replaced
  bool deep = false;   // draw with the deep engine
  // The deep engine's iteration limit: a number, or the automatic rule (0).
  std::optional<std::int64_t> limit;
  bool check = false;  // the deep engine's error check (EngineOptions::errorCheck)
  PictureOptions picture;
};
ToolRows<RenderArgs> RenderRows();
RenderArgs ParseRenderArgs(int argc, char** argv, bool& help);

// velomi cycle.
struct CycleArgs : ToolArgs {
  std::string input, output;
  std::optional<std::pair<int, int>> size;
  std::optional<std::string> palette;
  std::optional<int> speed;
  int frames = 255;
  bool quiet = false;
  bool force = false;  // an existing regular file of the output's name is replaced
  PictureOptions picture;
};
ToolRows<CycleArgs> CycleRows();
CycleArgs ParseCycleArgs(int argc, char** argv, bool& help);

// velomi view: the view file and the one to write (empty: the next free number's .fid); --round
// lets a .fid round numbers it cannot hold.
struct ViewArgs : ToolArgs {
  std::string input, output;
  bool round = false;
};
ToolRows<ViewArgs> ViewRows();
ViewArgs ParseViewArgs(int argc, char** argv, bool& help);

// velomi info: the view to describe.
struct InfoArgs : ToolArgs {
  std::string input;
};
ToolRows<InfoArgs> InfoRows();
InfoArgs ReadInfoArgs(int argc, char** argv);
std::string ParseInfoArgs(int argc, char** argv, bool& help);

// velomi palette ACTION: a failure's exit code and message; a command-line mistake (`usage`) is
// followed by the hint to --help.
struct PaletteFailure {
  int code;
  std::string message;
  bool usage = false;
};
struct PaletteRequest : GlobalOptions {
  std::string action, input, output;
  bool force = false;
  bool haveInput = false;                  // an input word was given (an empty one counts)
  Language language = Language::kSwedish;  // --lang, else VELOMI_LANG, else the locale's
};
// Throws PaletteFailure (--help is handled before it).
PaletteRequest ParsePaletteArgs(int argc, char** argv);

}  // namespace velomi::cli
