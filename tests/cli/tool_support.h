// Test support for the picture tools: runs `velomi TOOL ARGS...` in a user's folder.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/run_binary.h"

namespace velomi::e2e {

using ToolRun = test::BinaryResult;

// Runs velomi TOOL ARGS... (args[0] is the tool) in the folder `where`, with the messages in English
// unless the arguments name --lang (the default is Swedish: see ToolMessages). The drawing tools get
// --threads kTestThreads unless the arguments name --threads.
inline ToolRun RunTool(const fs::path& where, std::vector<std::string> args) {
  const bool draws = !args.empty() && (args[0] == "render" || args[0] == "cycle");
  if (draws && std::find(args.begin(), args.end(), "--threads") == args.end())
    args.insert(args.end(), {"--threads", std::to_string(test::kTestThreads)});
  if (std::find(args.begin(), args.end(), "--lang") == args.end()) args.insert(args.end(), {"--lang", "en"});
  return test::RunBinaryAsGiven(where, std::move(args));
}

// The names of the files in a folder.
inline std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace velomi::e2e
