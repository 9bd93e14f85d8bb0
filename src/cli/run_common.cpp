#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "cli/run.h"
#include "cli/user_folder.h"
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
  return 0;  // StartUp never returns
}

int EnterWorkFolder(const Options& o) {
  const Language language = o.lang.value_or(Language::kSwedish);
  std::string folder;
  if (o.userFolder) {
    const std::filesystem::path user = UserFolderPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (user.empty()) {
      std::fprintf(stderr, "velomi: %s\n", CliText(language, CliMessage::kUserFolderNeedsHome).c_str());
      return 1;
    }
    const std::vector<std::filesystem::path> candidates = ShippedFolderCandidates();
    const std::optional<std::filesystem::path> shipped = FindShippedFolder(candidates);
    std::string error = PrepareUserFolder(user, shipped, language);
    if (!error.empty()) {
      if (!shipped) {
        std::string folders;
        for (std::size_t i = 0; i < candidates.size(); ++i)
          folders += (i ? ", \"" : "\"") + candidates[i].string() + "\"";
        error = CliText(language, CliMessage::kLookedIn, {error, folders});
      }
      std::fprintf(stderr, "velomi: %s\n", error.c_str());
      return 1;
    }
    folder = user.string();
  } else if (o.dir) {
    folder = *o.dir;
  }
  if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    std::fprintf(stderr, "velomi: %s\n", CliText(language, CliMessage::kCannotWorkIn, {folder, why}).c_str());
    return o.userFolder ? 1 : 2;
  }
  if (o.threads) SetRenderThreads(*o.threads);
  return 0;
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
