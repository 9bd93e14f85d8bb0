#include <cstdio>
#include <memory>

#include "cli/messages.h"
#include "cli/run.h"
#include "cli/user_folder.h"
#include "storage/view_record.h"
#if VELOMI_HAVE_SDL
#include "platform/sdl_front_end.h"
#endif

namespace velomi::cli {

int RunWindow(const Options& o) {
  const Language language = o.lang.value_or(Language::kSwedish);
#if VELOMI_HAVE_SDL
  if (const int code = EnterWorkFolder(o); code != 0) return code;
  // The window's status strip is to show this line; until it does, it goes to standard error.
  if (!CurrentFolderHasPalette())
    std::fprintf(stderr, "velomi: %s\n", ShippedPalettesHint(InstalledShippedFolder(), language).c_str());
  ProgramState s;
  WindowOptions options;
  options.screenshotTexts = [&s]() { return ViewPngTexts(s); };
  options.scale = o.scale.value_or(0);
  options.fullscreen = o.fullscreen;
  std::unique_ptr<FrontEnd> frontEnd = MakeWindowFrontEnd(options);
  if (!frontEnd) {
    std::fprintf(stderr, "velomi: %s\n", CliText(language, CliMessage::kNoWindow).c_str());
    return 1;
  }
  Platform io(*frontEnd, ClockSeed());
  io.SetLanguage(language);
  return RunProgram(io, s);
#else
  std::fprintf(stderr, "velomi: %s\n", CliText(language, CliMessage::kNoWindowInBuild).c_str());
  return 1;
#endif
}

}  // namespace velomi::cli
