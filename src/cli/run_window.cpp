#include <cstdio>
#include <memory>

#include "cli/run.h"
#include "cli/user_folder.h"
#if VELOMI_HAVE_SDL
#include "platform/sdl_front_end.h"
#endif

namespace velomi::cli {

int RunWindow(const Options& o) {
#if VELOMI_HAVE_SDL
  if (const int code = EnterWorkFolder(o); code != 0) return code;
  // The window's status strip is to show this line; until it does, it goes to standard error.
  if (!CurrentFolderHasPalette())
    std::fprintf(stderr, "velomi: %s\n", ShippedPalettesHint(InstalledShippedFolder()).c_str());
  WindowOptions options;
  options.scale = o.scale.value_or(0);
  options.fullscreen = o.fullscreen;
  std::unique_ptr<FrontEnd> frontEnd = MakeWindowFrontEnd(options);
  if (!frontEnd) {
    std::fprintf(stderr, "velomi: no window could be opened (velomi --headless runs without one)\n");
    return 1;
  }
  Platform io(*frontEnd, ClockSeed());
  ProgramState s;
  return RunProgram(io, s);
#else
  (void)o;
  std::fprintf(stderr, "velomi: this build has no window (built without SDL2); use velomi --headless\n");
  return 1;
#endif
}

}  // namespace velomi::cli
