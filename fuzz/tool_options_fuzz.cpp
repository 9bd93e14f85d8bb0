// Fuzzes the command lines of the subcommands (render, cycle, view, info, palette) without running
// them: the first byte chooses the subcommand, the rest, split at NUL bytes, is its argument list.
// Every list is either a request naming what it needs or the subcommand's own error with a message
// and exit code 2.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/tool_args.h"
#include "cli/view_tools.h"

namespace {

void Check(const std::string& message, int code) {
  if (message.empty() || code != 2) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"render", "cycle", "view", "info", "palette"};
  const unsigned tool = data[0] % 5;
  std::vector<std::string> words{kNames[tool]};
  std::string word;
  bool any = false;
  for (std::size_t i = 1; i < size; ++i) {
    any = true;
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (any && !word.empty()) words.push_back(word);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());
  velomi::cli::SetToolLanguage((data[0] / 5) % 2 ? velomi::Language::kEnglish : velomi::Language::kSwedish);
  bool help = false;
  try {
    switch (tool) {
      case 0: {
        const velomi::cli::RenderArgs a = velomi::cli::ParseRenderArgs(argc, argv.data(), help);
        if (!help && (a.view.empty() || a.output.empty())) __builtin_trap();
        if (a.size && (a.size->first <= 0 || a.size->second <= 0)) __builtin_trap();
        break;
      }
      case 1: {
        const velomi::cli::CycleArgs a = velomi::cli::ParseCycleArgs(argc, argv.data(), help);
        if (!help && (a.input.empty() || a.output.empty())) __builtin_trap();
        if (a.frames < 1 || a.frames > 10000 || (a.speed && (*a.speed < 0 || *a.speed > 9))) __builtin_trap();
        break;
      }
      case 2: {
        const velomi::cli::ViewArgs a = velomi::cli::ParseViewArgs(argc, argv.data(), help);
        if (!help && a.input.empty()) __builtin_trap();
        break;
      }
      case 3: {
        const std::string input = velomi::cli::ParseInfoArgs(argc, argv.data(), help);
        if (!help && input.empty()) __builtin_trap();
        break;
      }
      default: {
        const velomi::cli::PaletteRequest r = velomi::cli::ParsePaletteArgs(argc, argv.data());
        // An empty input name is left to the action, which says that it cannot be read.
        if (r.output.empty()) __builtin_trap();
        if (r.action != "import" && r.action != "export" && r.action != "show") __builtin_trap();
        break;
      }
    }
  } catch (const velomi::cli::ToolError& e) {
    Check(e.message, e.code);
  } catch (const velomi::cli::PaletteFailure& f) {
    Check(f.message, f.code);
  }
  return 0;
}
