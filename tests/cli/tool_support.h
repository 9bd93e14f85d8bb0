// Test support for the picture tools: runs `velomi TOOL ARGS...` in a user's folder.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace velomi::e2e {

struct ToolRun {
  int code = -1;
  std::string out, err;
};

// Runs velomi with `args` in the folder `where`.
inline ToolRun RunTool(const fs::path& where, const std::vector<std::string>& args) {
  const fs::path out = where / ".." / "tool-stdout.txt", err = where / ".." / "tool-stderr.txt";
  std::string command = "cd " + Quote(where.string()) + " && " + Quote(VELOMI_BINARY);
  for (const std::string& a : args) command += ' ' + Quote(a);
  command += " </dev/null >" + Quote(out.string()) + " 2>" + Quote(err.string());
  const int status = std::system(command.c_str());
  ToolRun r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

// The names of the files in a folder.
inline std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace velomi::e2e
