// Fuzzes the program's command line: the input is the arguments, separated by NUL bytes. A line
// is either taken, with its combination rules holding, or refused with a message.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args{"velomi"};
  std::string arg;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg.push_back(static_cast<char>(data[i]));
    }
  }
  if (size > 0) args.push_back(arg);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  try {
    const velomi::cli::Options o =
        velomi::cli::ParseOptions(velomi::cli::ProgramOptions(), static_cast<int>(args.size()), argv.data());
    if (o.help || o.version) return 0;
    const bool headlessOnly = o.keys || o.keysFile || o.screenshot || o.textDump || o.stateDump || o.seed || o.patience;
    if (o.headless && (o.keys.has_value() == o.keysFile.has_value() || o.scale || o.fullscreen)) std::abort();
    if (!o.headless && headlessOnly) std::abort();
    if (o.dir && o.dir->empty()) std::abort();
  } catch (const velomi::cli::UsageError& e) {
    if (e.message.empty()) std::abort();
  }
  return 0;
}
