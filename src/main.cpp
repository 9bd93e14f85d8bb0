// velomi: command line, front-end choice and the program's start.
//
//   velomi [--dir DIR] [--threads N] [--scale N] [--fullscreen]
//   velomi --headless [--dir DIR] (--keys SCRIPT | --keys-file FILE) [--screenshot F.png]
//          [--text-dump F.txt] [--state-dump F.json] [--seed N] [--patience N] [--threads N]
//   velomi --help | --version
//
// Exit codes: the program's own (0 after Q on the setup screen or the end of a script, N after
// "Runtime error N"); 1 when no window can be opened or an output file cannot be written; 2 for
// a command-line or script error (nothing is run then).
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/arith.h"
#include "core/startup.h"
#include "core/state_dump.h"
#include "engines/render_threads.h"
#include "platform/screenshot.h"
#include "platform/script.h"
#include "platform/scripted_front_end.h"
#include "platform/text_dump.h"
#if VELOMI_HAVE_SDL
#include "platform/sdl_front_end.h"
#endif

#ifndef VELOMI_VERSION
#define VELOMI_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  velomi [--dir DIR] [--threads N] [--scale N] [--fullscreen]\n"
    "  velomi --headless [--dir DIR] (--keys SCRIPT | --keys-file FILE) [--screenshot F.png]\n"
    "         [--text-dump F.txt] [--state-dump F.json] [--seed N] [--patience N] [--threads N]\n"
    "  velomi --help | --version\n"
    "\n"
    "Options:\n"
    "  --dir DIR          work in DIR (palettes, saved views and velomi.mem are found there)\n"
    "  --threads N        threads for drawing (1: one thread; 0: all cores)\n"
    "  --scale N          first window size: N times 640 x 480 (default: the largest that fits)\n"
    "  --fullscreen       start in full-screen mode\n"
    "  --headless         replay a key script without a window\n"
    "  --keys SCRIPT      the key script: characters are keys; {enter} {esc} {bs} {tab} {space},\n"
    "                     {up} {down} {left} {right} {home} {end} {pgup} {pgdn} {ins} {del},\n"
    "                     {f1}..{f12}, {shift+KEY}, {code:N}, {poll:N}, {shot:NAME}; {{ is {\n"
    "  --keys-file FILE   read the key script from FILE\n"
    "  --screenshot F     write the screen at the end as a PNG\n"
    "  --text-dump F      write the text screen at the end as text\n"
    "  --state-dump F     write the program state at the end as JSON\n"
    "  --seed N           seed of the random numbers (default: from the clock)\n"
    "  --patience N       key-pressed tests that see no key before the next key arrives\n"
    "                     (default 1000000)\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "\n"
    "Output files and the names of {shot:NAME} (NAME.png, NAME.json and, in text mode, NAME.txt)\n"
    "are relative to the folder velomi was started in. The outputs are written at the end of a\n"
    "headless run, also after a run-time error.\n";

struct Options {
  bool headless = false;
  bool help = false;
  bool version = false;
  std::optional<std::string> dir;
  std::optional<int> threads;
  std::optional<int> scale;
  bool fullscreen = false;
  std::optional<std::string> keys;
  std::optional<std::string> keysFile;
  std::optional<std::string> screenshot;
  std::optional<std::string> textDump;
  std::optional<std::string> stateDump;
  std::optional<std::uint64_t> seed;
  std::optional<std::int64_t> patience;
};

struct UsageError {
  std::string message;
};

template <typename T>
T ParseNumber(const std::string& option, const std::string& text, T low, T high) {
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high)
    throw UsageError{option + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                     ", not \"" + text + "\""};
  return value;
}

Options ParseCommandLine(int argc, char** argv) {
  Options o;
  bool windowOption = false, headlessOption = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      const auto eq = arg.find('=');
      if (eq != std::string::npos) {
        inlineValue = arg.substr(eq + 1);
        arg.resize(eq);
      }
    }
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= argc) throw UsageError{arg + " needs a value"};
      return argv[++i];
    };
    auto noValue = [&] {
      if (inlineValue) throw UsageError{arg + " takes no value"};
    };
    auto once = [&](bool given) {
      if (given) throw UsageError{arg + " is given twice"};
    };
    if (arg == "--headless") {
      noValue();
      o.headless = true;
    } else if (arg == "--help" || arg == "-h") {
      noValue();
      o.help = true;
    } else if (arg == "--version") {
      noValue();
      o.version = true;
    } else if (arg == "--dir") {
      once(o.dir.has_value());
      o.dir = value();
      if (o.dir->empty()) throw UsageError{"--dir needs a folder"};
    } else if (arg == "--threads") {
      once(o.threads.has_value());
      o.threads = ParseNumber<int>(arg, value(), 0, 1024);
    } else if (arg == "--scale") {
      once(o.scale.has_value());
      o.scale = ParseNumber<int>(arg, value(), 1, 16);
      windowOption = true;
    } else if (arg == "--fullscreen") {
      noValue();
      o.fullscreen = true;
      windowOption = true;
    } else if (arg == "--keys") {
      once(o.keys.has_value());
      o.keys = value();
      headlessOption = true;
    } else if (arg == "--keys-file") {
      once(o.keysFile.has_value());
      o.keysFile = value();
      headlessOption = true;
    } else if (arg == "--screenshot") {
      once(o.screenshot.has_value());
      o.screenshot = value();
      headlessOption = true;
    } else if (arg == "--text-dump") {
      once(o.textDump.has_value());
      o.textDump = value();
      headlessOption = true;
    } else if (arg == "--state-dump") {
      once(o.stateDump.has_value());
      o.stateDump = value();
      headlessOption = true;
    } else if (arg == "--seed") {
      once(o.seed.has_value());
      o.seed = ParseNumber<std::uint64_t>(arg, value(), 0, UINT64_MAX);
      headlessOption = true;
    } else if (arg == "--patience") {
      once(o.patience.has_value());
      o.patience = ParseNumber<std::int64_t>(arg, value(), 0, INT64_C(1000000000000));
      headlessOption = true;
    } else {
      throw UsageError{"unknown option \"" + std::string(argv[i]) + "\""};
    }
  }
  if (o.help || o.version) return o;
  if (o.headless) {
    if (windowOption) throw UsageError{"--scale and --fullscreen are for the window, not --headless"};
    if (o.keys && o.keysFile) throw UsageError{"give either --keys or --keys-file, not both"};
    if (!o.keys && !o.keysFile) throw UsageError{"--headless needs --keys SCRIPT or --keys-file FILE"};
  } else if (headlessOption) {
    throw UsageError{
        "--keys, --keys-file, --screenshot, --text-dump, --state-dump, --seed and --patience need "
        "--headless"};
  }
  return o;
}

std::string Absolute(const std::string& path) { return std::filesystem::absolute(path).string(); }

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return !in.bad();
}

std::uint64_t ClockSeed() {
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// Runs the program; returns its exit code.
int RunProgram(velomi::Platform& io, velomi::ProgramState& s) {
  try {
    velomi::StartUp(s, io);
  } catch (const velomi::ProgramExit& e) {
    return e.code;
  }
  return 0;  // StartUp never returns
}

int Headless(const Options& o, const std::filesystem::path& startFolder) {
  std::string scriptText;
  if (o.keysFile) {
    if (!ReadWholeFile(*o.keysFile, scriptText)) {
      std::fprintf(stderr, "velomi: cannot read the key script \"%s\"\n", o.keysFile->c_str());
      return 2;
    }
  } else {
    scriptText = *o.keys;
  }
  std::vector<velomi::ScriptItem> script;
  try {
    script = velomi::ParseScript(scriptText);
  } catch (const velomi::ScriptError& e) {
    std::fprintf(stderr, "velomi: %s\n", e.what());
    return 2;
  }

  const std::optional<std::string> screenshot = o.screenshot ? std::optional(Absolute(*o.screenshot)) : std::nullopt;
  const std::optional<std::string> textDump = o.textDump ? std::optional(Absolute(*o.textDump)) : std::nullopt;
  const std::optional<std::string> stateDump = o.stateDump ? std::optional(Absolute(*o.stateDump)) : std::nullopt;

  if (o.dir && ::chdir(o.dir->c_str()) != 0) {
    std::fprintf(stderr, "velomi: cannot work in \"%s\": %s\n", o.dir->c_str(), std::strerror(errno));
    return 2;
  }
  if (o.threads) velomi::SetRenderThreads(*o.threads);

  velomi::ScriptedFrontEnd frontEnd(std::move(script), o.patience.value_or(velomi::ScriptedFrontEnd::kDefaultPatience));
  velomi::Platform io(frontEnd, o.seed.value_or(ClockSeed()));
  velomi::ProgramState s;

  bool outputsOk = true;
  auto write = [&](bool ok, const std::string& path) {
    if (!ok) {
      std::fprintf(stderr, "velomi: cannot write \"%s\"\n", path.c_str());
      outputsOk = false;
    }
  };
  frontEnd.onShot = [&](const std::string& name) {
    const std::string base = (startFolder / name).string();
    write(velomi::WriteScreenshot(io, base + ".png"), base + ".png");
    write(velomi::WriteStateDump(s, io, base + ".json"), base + ".json");
    if (!io.InGraphics()) write(velomi::WriteTextDump(io.text, base + ".txt"), base + ".txt");
  };

  int code = RunProgram(io, s);

  if (screenshot) write(velomi::WriteScreenshot(io, *screenshot), *screenshot);
  if (textDump) write(velomi::WriteTextDump(io.text, *textDump), *textDump);
  if (stateDump) write(velomi::WriteStateDump(s, io, *stateDump), *stateDump);
  if (!outputsOk && code == 0) code = 1;
  return code;
}

int Window(const Options& o) {
#if VELOMI_HAVE_SDL
  if (o.dir && ::chdir(o.dir->c_str()) != 0) {
    std::fprintf(stderr, "velomi: cannot work in \"%s\": %s\n", o.dir->c_str(), std::strerror(errno));
    return 2;
  }
  if (o.threads) velomi::SetRenderThreads(*o.threads);
  velomi::WindowOptions options;
  options.scale = o.scale.value_or(0);
  options.fullscreen = o.fullscreen;
  std::unique_ptr<velomi::FrontEnd> frontEnd = velomi::MakeWindowFrontEnd(options);
  if (!frontEnd) {
    std::fprintf(stderr, "velomi: no window could be opened (velomi --headless runs without one)\n");
    return 1;
  }
  velomi::Platform io(*frontEnd, ClockSeed());
  velomi::ProgramState s;
  return RunProgram(io, s);
#else
  (void)o;
  std::fprintf(stderr, "velomi: this build has no window (built without SDL2); use velomi --headless\n");
  return 1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  velomi::SetFullExtPrecision();
  Options o;
  try {
    o = ParseCommandLine(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "velomi: %s\n%s", e.message.c_str(), "Try \"velomi --help\".\n");
    return 2;
  }
  if (o.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (o.version) {
    std::printf("velomi %s\n", VELOMI_VERSION);
    return 0;
  }
  try {
    const std::filesystem::path startFolder = std::filesystem::current_path();
    return o.headless ? Headless(o, startFolder) : Window(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velomi: %s\n", e.what());
    return 1;
  }
}
