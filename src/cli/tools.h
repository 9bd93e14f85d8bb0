// The picture tools, each a subcommand: render, cycle, view and info.
#pragma once

#include <functional>

namespace velomi::cli {

int RunRender(int argc, char** argv);
int RunCycle(int argc, char** argv);
int RunViewTool(int argc, char** argv);
int RunInfo(int argc, char** argv);

// Runs a tool's body: a ToolError is printed as "velomi NAME: MESSAGE" (with the usage hint for a
// command-line mistake) and gives exit code 2.
int RunTool(const char* name, const char* usage, const std::function<int()>& body);

}  // namespace velomi::cli
