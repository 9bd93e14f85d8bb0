// Program end. The logic ends the program by throwing ProgramExit; the front end's main catches
// it, writes its outputs and exits with the code.
#pragma once

namespace velomi {

struct ProgramExit {
  int code = 0;
};

// Ends the program with an exit code.
[[noreturn]] void EndProgram(int code);
// Writes "Runtime error N" to standard error and ends the program with exit code N.
[[noreturn]] void RuntimeError(int code);

}  // namespace velomi
