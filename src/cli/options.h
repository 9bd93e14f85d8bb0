// The command line of the program itself (no subcommand): its options, their table and the parser.
//
// Every option is one row of the table in program_options.cpp (name, whether it takes a value,
// which front end it belongs to, what it sets, its words in the usage text). A new option gets a
// field in `Options`, its row, its place in the usage text's list (kListed) and its entry in the
// manual page (a test compares the rows with both).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "cli/command_line.h"

namespace velomi::cli {

// The program's options; the global ones (--lang, --dir, --user-folder, --threads) come from
// GlobalOptions.
struct Options : GlobalOptions {
  bool headless = false;
  bool help = false;
  bool version = false;
  std::optional<int> scale;
  bool fullscreen = false;
  std::optional<std::pair<int, int>> poster;  // --poster WxH: the size of Ctrl+P's posters
  std::optional<std::string> keys;
  std::optional<std::string> keysFile;
  std::optional<std::string> screenshot;
  std::optional<std::string> textDump;
  std::optional<std::string> stateDump;
  std::optional<std::uint64_t> seed;
  std::optional<std::int64_t> patience;
  bool noMouse = false;
  bool noStatus = false;
  std::optional<std::string> statusDump;
};

using OptionSpec = OptionRow<Options>;

// The options of the program: the global rows, then the program's own.
std::span<const OptionSpec> ProgramOptions();
// The usage text of --help; its list of options is made from the rows.
std::string UsageText(Language language);
// The options in the order of the usage text's list.
std::span<const std::string_view> ProgramUsageOrder();

// Reads the command line against `table`; then checks the combinations.
Options ParseOptions(std::span<const OptionSpec> table, int argc, char** argv);

}  // namespace velomi::cli
