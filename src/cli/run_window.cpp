/*
 * Opens a window front end, lays the gesture layer over it and runs the program on the two. The
 * work folder comes first, as the palette check looks in the current folder. Callbacks keep
 * references to the program state and the exporter, so the order of the declarations matters: what
 * is referred to must outlive its user. In a build without SDL, only a message is printed and the
 * exit code is 1.
 */
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "cli/messages.h"
#include "cli/run.h"
#include "cli/user_folder.h"
#include "cli/window_exports.h"
#include "core/state_dump.h"
#include "storage/view_record.h"
#if VELOMI_HAVE_SDL
#include "platform/sdl_front_end.h"
#endif

namespace velomi::cli {

int RunWindow(const Options& o) {
  const Language language = o.lang.value_or(Language::kSwedish);
#if VELOMI_HAVE_SDL
  // Made absolute before EnterWorkFolder, so that a relative path still counts from the folder the
  // command was started in.
  const std::optional<std::string> stateDump =
      o.stateDump ? std::optional(std::filesystem::absolute(*o.stateDump).string()) : std::nullopt;
  if (const int code = EnterWorkFolder(o); code != kExitDone) return code;
  // A folder without a palette: the strip says so, and standard error too.
  std::string hint;
  // Kept until the window is open: if opening fails, standard error gets only the line about the
  // window.
  if (!CurrentFolderHasPalette()) hint = ShippedPalettesHint(InstalledShippedFolder(), language);
  ProgramState s;
  WindowOptions options;
  // Refers to `s`, which is declared before the front end and so is destroyed after it.
  options.screenshotTexts = [&s]() { return ViewPngTexts(s); };
  options.scale = o.scale.value_or(0);
  options.fullscreen = o.fullscreen;
  options.statusStrip = !o.noStatus;
  options.screenshotFailed = [language](const std::string& name, const OutputOutcome& outcome) {
    // OutputProblemText also gives an exit code, which is dropped here: a failed screenshot does
    // not end the run.
    int ignored = kExitTrouble;
    const std::string message = name.empty() ? CliText(language, CliMessage::kNoFreeScreenshotName)
                                             : OutputProblemText(language, name, outcome, ignored);
    std::fprintf(stderr, "velomi: %s\n", message.c_str());
  };
  // No window: one line, in the run's language (SDL's own words are of no use to the user here).
  std::string why;
  std::unique_ptr<FrontEnd> frontEnd = MakeWindowFrontEnd(options, why);
  if (!frontEnd) {
    std::fprintf(stderr, "velomi: %s\n", CliText(language, CliMessage::kNoWindow).c_str());
    return kExitTrouble;
  }
  if (!hint.empty()) std::fprintf(stderr, "velomi: %s\n", hint.c_str());
  host::HostOptions hostOptions = HostOptionsOf(o);
  hostOptions.askBeforeQuit = true;
  hostOptions.clock = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  // Ctrl+P's posters: --poster, else the display's resolution, else 1920 x 1440.
  int posterWidth = 1920, posterHeight = 1440;
  if (o.poster) {
    posterWidth = o.poster->first;
    posterHeight = o.poster->second;
  } else {
    // Both sizes are passed holding 1920 and 1440, which remain in force if no resolution is
    // filled in.
    DisplayResolution(posterWidth, posterHeight);
  }
  // Declared before the layer, whose export callbacks refer to it.
  WindowExports exports(language, posterWidth, posterHeight);
  hostOptions.startExport = [&exports](bool gif, const ProgramState& view) { return exports.Start(gif, view); };
  hostOptions.exportNews = [&exports]() { return exports.News(); };
  host::GestureLayer layer(*frontEnd, hostOptions);
  if (!o.noStatus) layer.SetNotice(hint);
  layer.Observe(s);
  layer.AllowLoad(s);
  Platform io(layer, ClockSeed());
  io.SetLanguage(language);
  const int code = RunProgram(io, s);
  if (stateDump) {
    if (const OutputOutcome outcome = WriteStateDump(s, io, *stateDump); !outcome.ok()) {
      int ignored = kExitTrouble;
      std::fprintf(stderr, "velomi: %s\n", OutputProblemText(language, *stateDump, outcome, ignored).c_str());
      // A failed state dump turns 0 into 1, but a program that ended with 2 still gives 2.
      return code == 0 ? 1 : code;
    }
  }
  return code;
#else
  std::fprintf(stderr, "velomi: %s\n", CliText(language, CliMessage::kNoWindowInBuild).c_str());
  return 1;
#endif
}

}  // namespace velomi::cli
