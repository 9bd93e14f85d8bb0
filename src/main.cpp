// velomi: the command line (src/cli/) runs the program or one of its subcommands.
//
// Exit codes: the program's own (0 after Q on the setup screen or the end of a script, N after
// "Runtime error N"); 1 when no window can be opened or an output file cannot be written; 2 for
// a command-line or script error (nothing is run then).
#include "cli/cli.h"

int main(int argc, char** argv) { return velomi::cli::Main(argc, argv); }
