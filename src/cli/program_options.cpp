// The options of the program and its usage text.
#include <cstdint>

#include "cli/options.h"

namespace velomi::cli {

const char* const kUsage =
    "Usage:\n"
    "  velomi [--user-folder | --dir DIR] [--threads N] [--scale N] [--fullscreen]\n"
    "  velomi --headless [--user-folder | --dir DIR] (--keys SCRIPT | --keys-file FILE)\n"
    "         [--screenshot F.png] [--text-dump F.txt] [--state-dump F.json] [--seed N]\n"
    "         [--patience N] [--threads N]\n"
    "  velomi palette import FILE.map|FILE.gpl -o NAME.PAL [--force]\n"
    "  velomi palette export NAME.PAL -o FILE.map|FILE.gpl [--force]\n"
    "  velomi palette show NAME.PAL -o STRIP.png [--force]\n"
    "  velomi --help | --version\n"
    "\n"
    "Options:\n"
    "  --user-folder      work in $XDG_DATA_HOME/velomi (default ~/.local/share/velomi); the first\n"
    "                     start makes it with a copy of the shipped palettes and velomi.mem\n"
    "  --dir DIR          work in DIR (palettes, saved views and velomi.mem are found there)\n"
    "  --threads N        threads for drawing (1: one thread; 0: one per CPU the program may use)\n"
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
    "headless run, also after a run-time error.\n"
    "\n"
    "Tools (\"velomi palette --help\" tells more):\n"
    "  palette import     a .map or GIMP .gpl palette as a velomi palette (6-bit values)\n"
    "  palette export     a velomi palette as a .map or .gpl file\n"
    "  palette show       a velomi palette as a strip picture (PNG)\n"
    "\n"
    "The manual page velomi(1) tells everything.\n";

namespace {

using S = OptionScope;
using Value = const std::string&;

// Headless options are listed in this order in the message for a run without --headless, window
// options in the message for a run with it.
constexpr OptionSpec kTable[] = {
    {"--headless", "", false, S::Any, nullptr, [](Options& o, Value, Value) { o.headless = true; }},
    {"--help", "-h", false, S::Any, nullptr, [](Options& o, Value, Value) { o.help = true; }},
    {"--version", "", false, S::Any, nullptr, [](Options& o, Value, Value) { o.version = true; }},
    {"--user-folder", "", false, S::Any, nullptr, [](Options& o, Value, Value) { o.userFolder = true; }},
    {"--dir", "", true, S::Any, [](const Options& o) { return o.dir.has_value(); },
     [](Options& o, Value, Value v) {
       if (v.empty()) throw UsageError{"--dir needs a folder"};
       o.dir = v;
     }},
    {"--threads", "", true, S::Any, [](const Options& o) { return o.threads.has_value(); },
     [](Options& o, Value arg, Value v) { o.threads = ParseNumber<int>(arg, v, 0, 1024); }},
    {"--scale", "", true, S::Window, [](const Options& o) { return o.scale.has_value(); },
     [](Options& o, Value arg, Value v) { o.scale = ParseNumber<int>(arg, v, 1, 16); }},
    {"--fullscreen", "", false, S::Window, nullptr, [](Options& o, Value, Value) { o.fullscreen = true; }},
    {"--keys", "", true, S::Headless, [](const Options& o) { return o.keys.has_value(); },
     [](Options& o, Value, Value v) { o.keys = v; }},
    {"--keys-file", "", true, S::Headless, [](const Options& o) { return o.keysFile.has_value(); },
     [](Options& o, Value, Value v) { o.keysFile = v; }},
    {"--screenshot", "", true, S::Headless, [](const Options& o) { return o.screenshot.has_value(); },
     [](Options& o, Value, Value v) { o.screenshot = v; }},
    {"--text-dump", "", true, S::Headless, [](const Options& o) { return o.textDump.has_value(); },
     [](Options& o, Value, Value v) { o.textDump = v; }},
    {"--state-dump", "", true, S::Headless, [](const Options& o) { return o.stateDump.has_value(); },
     [](Options& o, Value, Value v) { o.stateDump = v; }},
    {"--seed", "", true, S::Headless, [](const Options& o) { return o.seed.has_value(); },
     [](Options& o, Value arg, Value v) { o.seed = ParseNumber<std::uint64_t>(arg, v, 0, UINT64_MAX); }},
    {"--patience", "", true, S::Headless, [](const Options& o) { return o.patience.has_value(); },
     [](Options& o, Value arg, Value v) { o.patience = ParseNumber<std::int64_t>(arg, v, 0, INT64_C(1000000000000)); }},
};

}  // namespace

std::span<const OptionSpec> ProgramOptions() { return kTable; }

}  // namespace velomi::cli
