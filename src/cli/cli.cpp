/*
 * Chooses between a subcommand, the help or version text, and a headless or window run, and turns
 * failures into exit codes. Subcommands are looked for first and get a rearranged argument list,
 * so the program's own option parser never sees their words.
 */
#include "cli/cli.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <vector>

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
  // A subcommand's name, after any global options.
  if (const int at = AfterLeadingGlobals(argc, argv); at < argc)
    if (const Subcommand* sub = FindSubcommand(Subcommands(), argv[at])) {
      std::vector<char*> args = SubcommandCommandLine(argc, argv, at, sub->actionWords);
      // The list ends in a null pointer, which argc must not count.
      return sub->run(static_cast<int>(args.size()) - 1, args.data());
    }
  const char* env = std::getenv("VELOMI_LANG");
  Options o;
  try {
    o = ParseOptions(ProgramOptions(), argc, argv);
    o.lang = ChooseLanguage(o, env);
  } catch (const UsageError& e) {
    // The exception may have left o without a language, or be about VELOMI_LANG itself, so the
    // message's language is worked out afresh from the raw arguments.
    const Language language = CommandLineLanguage(argc, argv, env);
    std::fprintf(stderr, "velomi: %s\n%s\n", e.Text(language).c_str(), CliText(language, CliMessage::kTryHelp).c_str());
    return kExitMistake;
  }
  if (o.help) {
    std::fputs(UsageText(*o.lang).c_str(), stdout);
    return kExitDone;
  }
  if (o.version) {
    std::printf("velomi %s\n", VELOMI_VERSION);
    return kExitDone;
  }
  try {
    const std::filesystem::path startFolder = std::filesystem::current_path();
    return o.headless ? RunHeadless(o, startFolder) : RunWindow(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velomi: %s\n", ShownText(e.what()).c_str());
    return kExitTrouble;
  }
}

}  // namespace velomi::cli
