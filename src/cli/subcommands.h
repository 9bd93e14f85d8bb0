// The subcommand table: `velomi NAME ARGS...` calls the row named NAME with argv[0] = NAME.
//
// A subcommand lives in its own file (src/cli/NAME.cpp) with its own option parsing and usage
// text; it is registered by one row of the table in subcommands.cpp. A subcommand returns its exit
// code: 0 when done, 1 when a file cannot be read or written, 2 for a command-line mistake. Its
// messages come in both languages, chosen by CommandLineLanguage (cli/messages.h) from its
// arguments and VELOMI_LANG; it passes --lang on to anything it shows of the program.
#pragma once

#include <span>
#include <string_view>

namespace velomi::cli {

struct Subcommand {
  std::string_view name;
  int (*run)(int argc, char** argv);
};

std::span<const Subcommand> Subcommands();
// The row named `name`, or null. Options (starting with '-') never name a subcommand.
const Subcommand* FindSubcommand(std::span<const Subcommand> table, std::string_view name);

}  // namespace velomi::cli
