// Fuzzes the program's command-line parser: the input, split at NUL bytes, is the argument list.
// Every list is either options or a usage error; nothing else may escape.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"velomi"};
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (!word.empty()) words.push_back(word);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  try {
    velomi::cli::ParseOptions(velomi::cli::ProgramOptions(), static_cast<int>(words.size()), argv.data());
  } catch (const velomi::cli::UsageError& e) {
    if (e.message.empty()) __builtin_trap();  // a usage error always says what is wrong
  }
  return 0;
}
