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
    const velomi::cli::Options o =
        velomi::cli::ParseOptions(velomi::cli::ProgramOptions(), static_cast<int>(words.size()), argv.data());
    // A line taken keeps the combination rules: a headless run has exactly one key script and no
    // window option; a window run has no headless option; --user-folder and --dir exclude each other.
    if (!o.help && !o.version) {
      if (o.userFolder && o.dir) __builtin_trap();
      const bool headlessOnly =
          o.keys || o.keysFile || o.screenshot || o.textDump || o.stateDump || o.seed || o.patience;
      if (o.headless && (o.keys.has_value() == o.keysFile.has_value() || o.scale || o.fullscreen)) __builtin_trap();
      if (!o.headless && headlessOnly) __builtin_trap();
    }
  } catch (const velomi::cli::UsageError& e) {
    // A usage error always says what is wrong, in both languages.
    if (e.Text(velomi::Language::kEnglish).empty() || e.Text(velomi::Language::kSwedish).empty()) __builtin_trap();
  }
  return 0;
}
