/*
 * Holds the steps that the window run and the headless run share. A front end first enters the
 * work folder, then builds its host options, and last hands over its platform and state to run
 * until a ProgramExit is thrown, whose code becomes the exit code.
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "cli/run.h"
#include "core/startup.h"
#include "engines/render_threads.h"
#include "platform/exit.h"

namespace velomi::cli {

int RunProgram(Platform& io, ProgramState& s) {
  try {
    StartUp(s, io);
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return kExitDone;  // StartUp never returns
}

int EnterWorkFolder(const Options& o) {
  const FolderProblem problem = EnterFolderOf(o, o.lang.value_or(Language::kSwedish));
  if (problem.code != kExitDone) {
    std::fprintf(stderr, "velomi: %s\n", problem.message.c_str());
    return problem.code;
  }
  // Reached only once the folder is entered, so a refused folder leaves the thread setting as it
  // was.
  if (o.threads) SetRenderThreads(*o.threads);
  return kExitDone;
}

host::HostOptions HostOptionsOf(const Options& o) {
  host::HostOptions h;
  h.mouse = !o.noMouse;
  return h;
}

OutputOutcome WriteStatusLine(host::GestureLayer& layer, const std::string& path) {
  return WriteWholeFile(path, layer.StatusLine() + "\n", Replace::kRegularFile);
}

std::uint64_t ClockSeed() {
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace velomi::cli
