// The command line: `velomi [OPTIONS]` runs the program (in a window or --headless);
// `velomi NAME ARGS...` runs the subcommand NAME of the subcommand table.
#pragma once

namespace velomi::cli {

// Everything main does; returns the exit code.
int Main(int argc, char** argv);

}  // namespace velomi::cli
