// The subcommand table: `velomi NAME ARGS...` calls the row named NAME with argv[0] = NAME.
//
// A subcommand lives in its own file (src/cli/NAME.cpp, or a room's) and reads its arguments with
// ReadCommandLine (cli/command_line.h) against the global rows and its own; it is registered by one
// row of the table in subcommands.cpp. It returns an ExitCode: kExitDone, kExitTrouble when a file
// cannot be read or written, kExitMistake for a command-line mistake. Its messages come in both
// languages, chosen by CommandLineLanguage (cli/messages.h) from its arguments and VELOMI_LANG; it
// passes --lang on to anything it shows of the program. Global options given before its name are
// handed to it after its name (and after its action word, for a row with `actionWords` 1).
#pragma once

#include <span>
#include <string_view>

namespace velomi::cli {

struct Subcommand {
  std::string_view name;
  int (*run)(int argc, char** argv);
  int actionWords = 0;  // words after the name that come before any option (palette's action)
};

std::span<const Subcommand> Subcommands();
// The row named `name`, or null. Options (starting with '-') never name a subcommand.
const Subcommand* FindSubcommand(std::span<const Subcommand> table, std::string_view name);

}  // namespace velomi::cli
