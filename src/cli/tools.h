// The picture tools, each a subcommand: render, cycle, view and info.
#pragma once

#include <functional>

namespace velomi::cli {

int RunRender(int argc, char** argv);
int RunCycle(int argc, char** argv);
int RunViewTool(int argc, char** argv);
int RunInfo(int argc, char** argv);

// Runs a tool's body in the language of its command line (--lang, else VELOMI_LANG, else the locale's):
// a ToolError is printed as "velomi NAME: MESSAGE" and gives its exit code.
int RunTool(const char* name, int argc, char** argv, const std::function<int()>& body);

}  // namespace velomi::cli
