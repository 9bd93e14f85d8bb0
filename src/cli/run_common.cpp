#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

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
  return 0;  // StartUp never returns
}

bool EnterWorkFolder(const Options& o) {
  if (o.dir && ::chdir(o.dir->c_str()) != 0) {
    std::fprintf(stderr, "velomi: cannot work in \"%s\": %s\n", o.dir->c_str(), std::strerror(errno));
    return false;
  }
  if (o.threads) SetRenderThreads(*o.threads);
  return true;
}

std::uint64_t ClockSeed() {
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace velomi::cli
