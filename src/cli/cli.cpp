#include "cli/cli.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "cli/messages.h"
#include "cli/options.h"
#include "cli/run.h"
#include "cli/subcommands.h"
#include "core/arith.h"

#ifndef VELOMI_VERSION
#define VELOMI_VERSION "unknown"
#endif

namespace velomi::cli {

int Main(int argc, char** argv) {
  SetFullExtPrecision();
  if (argc > 1)
    if (const Subcommand* sub = FindSubcommand(Subcommands(), argv[1])) return sub->run(argc - 1, argv + 1);
  const char* env = std::getenv("VELOMI_LANG");
  Options o;
  try {
    o = ParseOptions(ProgramOptions(), argc, argv);
    o.lang = ChooseLanguage(o, env);
  } catch (const UsageError& e) {
    const Language language = CommandLineLanguage(argc, argv, env);
    std::fprintf(stderr, "velomi: %s\n%s\n", e.Text(language).c_str(), CliText(language, CliMessage::kTryHelp).c_str());
    return 2;
  }
  if (o.help) {
    std::fputs(UsageText(*o.lang), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("velomi %s\n", VELOMI_VERSION);
    return 0;
  }
  try {
    const std::filesystem::path startFolder = std::filesystem::current_path();
    return o.headless ? RunHeadless(o, startFolder) : RunWindow(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velomi: %s\n", e.what());
    return 1;
  }
}

}  // namespace velomi::cli
