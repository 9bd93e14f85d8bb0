/*
 * Replays a key script through the same gesture layer and program start as the window run, with a
 * scripted front end in place of a display. The script is read and parsed first, then output paths
 * are fixed, the work folder is entered, and the layer, state and platform are wired together.
 * Files are written at each shot during the run and once more after it ends. Mistakes in the
 * script end the run before the work folder is touched.
 */
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/input_file.h"
#include "cli/messages.h"
#include "cli/run.h"
#include "cli/window_exports.h"
#include "core/state_dump.h"
#include "host/gesture_host.h"
#include "platform/screenshot.h"
#include "platform/script.h"
#include "platform/scripted_front_end.h"
#include "platform/text_dump.h"
#include "storage/view_record.h"

namespace velomi::cli {
namespace {

std::string Absolute(const std::string& path) { return std::filesystem::absolute(path).string(); }

}  // namespace

int RunHeadless(const Options& o, const std::filesystem::path& startFolder) {
  const Language language = o.lang.value_or(Language::kSwedish);
  std::string scriptText;
  if (o.keysFile) {
    if (const auto why = ReadInputFile(*o.keysFile, kKeyScriptLimit, language, scriptText)) {
      std::fprintf(stderr, "velomi: %s\n",
                   CliText(language, CliMessage::kCannotReadScript, {*o.keysFile, *why}).c_str());
      return kExitMistake;
    }
    // A script of 262144 bytes passes this check; one of 262145 is a mistake.
    if (scriptText.size() > kKeyScriptLimit) {
      std::fprintf(
          stderr, "velomi: %s\n",
          CliText(language, CliMessage::kKeyScriptTooLong, {*o.keysFile, std::to_string(kKeyScriptLimit)}).c_str());
      return kExitMistake;
    }
  } else {
    // Without a script file, o.keys must be set: it is dereferenced with no check here.
    scriptText = *o.keys;
  }
  std::vector<ScriptItem> script;
  try {
    script = ParseScript(scriptText);
  } catch (const ScriptError& e) {
    std::fprintf(stderr, "velomi: %s\n", ScriptErrorText(language, e).c_str());
    return kExitMistake;
  }

  // Relative paths are made absolute now, because EnterWorkFolder below changes the folder they
  // would be resolved against.
  const std::optional<std::string> screenshot = o.screenshot ? std::optional(Absolute(*o.screenshot)) : std::nullopt;
  const std::optional<std::string> textDump = o.textDump ? std::optional(Absolute(*o.textDump)) : std::nullopt;
  const std::optional<std::string> stateDump = o.stateDump ? std::optional(Absolute(*o.stateDump)) : std::nullopt;
  const std::optional<std::string> statusDump = o.statusDump ? std::optional(Absolute(*o.statusDump)) : std::nullopt;

  if (const int code = EnterWorkFolder(o); code != kExitDone) return code;

  ScriptedFrontEnd frontEnd(std::move(script), o.patience.value_or(ScriptedFrontEnd::kDefaultPatience));
  host::HostOptions hostOptions = HostOptionsOf(o);
  // Ctrl+P and Ctrl+G only with --poster: without a display there is no poster size to take.
  std::optional<WindowExports> exports;
  if (o.poster) {
    exports.emplace(language, o.poster->first, o.poster->second, false);
    // The callbacks hold a reference to `exports`, which is therefore declared before the layer
    // and outlives it.
    hostOptions.startExport = [&exports](bool gif, const ProgramState& view) { return exports->Start(gif, view); };
    hostOptions.exportNews = [&exports]() { return exports->News(); };
  }
  host::GestureLayer layer(frontEnd, hostOptions);
  ProgramState s;
  layer.Observe(s);
  layer.AllowLoad(s);
  Platform io(layer, o.seed.value_or(ClockSeed()));
  io.SetLanguage(language);

  bool outputsOk = true;
  // A failed write is reported and remembered but does not stop the run, so the remaining outputs
  // are still attempted.
  auto write = [&](const OutputOutcome& outcome, const std::string& path) {
    if (!outcome.ok()) {
      int code = kExitTrouble;
      std::fprintf(stderr, "velomi: %s\n", OutputProblemText(language, path, outcome, code).c_str());
      outputsOk = false;
    }
  };
  // Set before RunProgram, since shots are taken while the script plays. A shot named "a" gives
  // a.png and a.json under startFolder, a.txt only outside graphics mode, and a.status only when a
  // status dump was asked for.
  frontEnd.onShot = [&](const std::string& name) {
    const std::string base = (startFolder / name).string();
    write(WriteScreenshot(io, base + ".png", ViewPngTexts(s)), base + ".png");
    write(WriteStateDump(s, io, base + ".json"), base + ".json");
    if (!io.InGraphics()) write(WriteTextDump(io.text, base + ".txt"), base + ".txt");
    if (statusDump) write(WriteStatusLine(layer, base + ".status"), base + ".status");
  };

  int code = RunProgram(io, s);

  if (screenshot) write(WriteScreenshot(io, *screenshot, ViewPngTexts(s)), *screenshot);
  if (textDump) write(WriteTextDump(io.text, *textDump), *textDump);
  if (stateDump) write(WriteStateDump(s, io, *stateDump), *stateDump);
  if (statusDump) write(WriteStatusLine(layer, *statusDump), *statusDump);
  // A failed write changes the exit code only of a run that ended with kExitDone; another code
  // from the program is kept.
  if (!outputsOk && code == kExitDone) code = kExitTrouble;
  return code;
}

}  // namespace velomi::cli
