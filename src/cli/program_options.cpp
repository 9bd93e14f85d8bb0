// The options of the program and its usage text.
#include <cstdint>

#include "cli/options.h"

namespace velomi::cli {

namespace {

const char* const kUsageEnglish =
    "Usage:\n"
    "  velomi [--user-folder | --dir DIR] [--lang sv|en] [--threads N] [--scale N] [--fullscreen]\n"
    "         [--no-mouse] [--no-status] [--state-dump F.json]\n"
    "  velomi --headless [--user-folder | --dir DIR] [--lang sv|en]\n"
    "         (--keys SCRIPT | --keys-file FILE) [--screenshot F.png] [--text-dump F.txt]\n"
    "         [--state-dump F.json] [--seed N] [--patience N] [--threads N] [--no-mouse]\n"
    "         [--status-dump F.txt]\n"
    "  velomi palette import FILE.map|FILE.gpl -o NAME.PAL [--force]\n"
    "  velomi palette export NAME.PAL -o FILE.map|FILE.gpl [--force]\n"
    "  velomi palette show NAME.PAL -o STRIP.png [--force]\n"
    "  velomi render VIEW -o OUT.png [--size WxH] [--palette FILE] [--rgb] [--threads N]\n"
    "                [--points N] [--seed N] [--quiet]\n"
    "  velomi cycle VIEW -o OUT.gif [--size WxH] [--speed 0..9] [--frames N]\n"
    "  velomi view FILE.png [-o N.fid]\n"
    "  velomi info VIEW\n"
    "  velomi --help | --version\n"
    "\n"
    "Options:\n"
    "  --user-folder      work in $XDG_DATA_HOME/velomi (default ~/.local/share/velomi); the first\n"
    "                     start makes it with a copy of the shipped palettes and velomi.mem\n"
    "  --dir DIR          work in DIR (palettes, saved views and velomi.mem are found there)\n"
    "  --lang sv|en       the language of the screens and messages: sv, Swedish, or en, English\n"
    "                     (default: the environment variable VELOMI_LANG, else sv)\n"
    "  --threads N        threads for drawing (1: one thread; 0: one per CPU the program may use)\n"
    "  --scale N          first window size: N times 640 x 480 (default: the largest that fits)\n"
    "  --fullscreen       start in full-screen mode\n"
    "  --headless         replay a key script without a window\n"
    "  --keys SCRIPT      the key script: characters are keys; {enter} {esc} {bs} {tab} {space},\n"
    "                     {up} {down} {left} {right} {home} {end} {pgup} {pgdn} {ins} {del},\n"
    "                     {f1}..{f12}, {shift+KEY}, {code:N}, {poll:N}, {shot:NAME}; {{ is {;\n"
    "                     gestures (screen pixels): {click:X,Y} {rclick:X,Y} {dclick:X,Y}\n"
    "                     {move:X,Y} {drag:X1,Y1,X2,Y2} {wheel:N@X,Y} {ctrl+s} {alt+left}\n"
    "                     {alt+right}\n"
    "  --keys-file FILE   read the key script from FILE\n"
    "  --screenshot F     write the screen at the end as a PNG\n"
    "  --text-dump F      write the text screen at the end as text\n"
    "  --state-dump F     write the program state at the end as JSON (also in the window)\n"
    "  --no-mouse         the mouse does nothing (keys only)\n"
    "  --no-status        no status strip under the window's picture\n"
    "  --status-dump F    write the status line at the end (and NAME.status at {shot:NAME})\n"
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
    "Picture tools (VIEW is a saved view .fid or a PNG written by velomi; each has --help):\n"
    "  velomi render 3.fid -o big.png --size 4096x3072   the view as a picture of any size\n"
    "  velomi cycle 3.fid -o cycle.gif --size 320x240    its colour cycling as an animated GIF\n"
    "  velomi view big.png -o 7.fid                      the view a PNG carries, as a saved view\n"
    "  velomi info big.png                               the view in words, at full precision\n"
    "\n"
    "The manual page velomi(1) tells everything.\n";

// The same in Swedish, line for line.
const char* const kUsageSwedish =
    "Användning:\n"
    "  velomi [--user-folder | --dir MAPP] [--lang sv|en] [--threads N] [--scale N] [--fullscreen]\n"
    "         [--no-mouse] [--no-status] [--state-dump F.json]\n"
    "  velomi --headless [--user-folder | --dir MAPP] [--lang sv|en]\n"
    "         (--keys SKRIPT | --keys-file FIL) [--screenshot F.png] [--text-dump F.txt]\n"
    "         [--state-dump F.json] [--seed N] [--patience N] [--threads N] [--no-mouse]\n"
    "         [--status-dump F.txt]\n"
    "  velomi palette import FIL.map|FIL.gpl -o NAMN.PAL [--force]\n"
    "  velomi palette export NAMN.PAL -o FIL.map|FIL.gpl [--force]\n"
    "  velomi palette show NAMN.PAL -o REMSA.png [--force]\n"
    "  velomi render VY -o UT.png [--size BxH] [--palette FIL] [--rgb] [--threads N]\n"
    "                [--points N] [--seed N] [--quiet]\n"
    "  velomi cycle VY -o UT.gif [--size BxH] [--speed 0..9] [--frames N]\n"
    "  velomi view FIL.png [-o N.fid]\n"
    "  velomi info VY\n"
    "  velomi --help | --version\n"
    "\n"
    "Flaggor:\n"
    "  --user-folder      arbeta i $XDG_DATA_HOME/velomi (förval ~/.local/share/velomi); första\n"
    "                     starten skapar den med en kopia av de medföljande paletterna och velomi.mem\n"
    "  --dir MAPP         arbeta i MAPP (där finns paletter, sparade vyer och velomi.mem)\n"
    "  --lang sv|en       skärmarnas och meddelandenas språk: sv, svenska, eller en, engelska\n"
    "                     (förval: miljövariabeln VELOMI_LANG, annars sv)\n"
    "  --threads N        trådar som ritar (1: en tråd; 0: en per processor programmet får använda)\n"
    "  --scale N          fönstrets första storlek: N gånger 640 x 480 (förval: största som ryms)\n"
    "  --fullscreen       starta i helskärmsläge\n"
    "  --headless         spela upp ett tangentskript utan fönster\n"
    "  --keys SKRIPT      tangentskriptet: tecknen är tangenter; {enter} {esc} {bs} {tab} {space},\n"
    "                     {up} {down} {left} {right} {home} {end} {pgup} {pgdn} {ins} {del},\n"
    "                     {f1}..{f12}, {shift+KEY}, {code:N}, {poll:N}, {shot:NAMN}; {{ är {;\n"
    "                     gester (skärmens bildpunkter): {click:X,Y} {rclick:X,Y} {dclick:X,Y}\n"
    "                     {move:X,Y} {drag:X1,Y1,X2,Y2} {wheel:N@X,Y} {ctrl+s} {alt+left}\n"
    "                     {alt+right}\n"
    "  --keys-file FIL    läs tangentskriptet ur FIL\n"
    "  --screenshot F     skriv skärmen vid slutet som PNG\n"
    "  --text-dump F      skriv textskärmen vid slutet som text\n"
    "  --state-dump F     skriv programmets tillstånd vid slutet som JSON (även i fönstret)\n"
    "  --no-mouse         musen gör ingenting (bara tangenter)\n"
    "  --no-status        ingen statusrad under fönstrets bild\n"
    "  --status-dump F    skriv statusraden vid slutet (och NAMN.status vid {shot:NAMN})\n"
    "  --seed N           slumptalens frö (förval: från klockan)\n"
    "  --patience N       tester av tangentbordet utan tangent innan nästa tangent kommer\n"
    "                     (förval 1000000)\n"
    "  --help             visa den här texten\n"
    "  --version          visa versionen\n"
    "\n"
    "Utfilerna och namnen i {shot:NAMN} (NAMN.png, NAMN.json och, i textläge, NAMN.txt) räknas\n"
    "från mappen där velomi startades. Utfilerna skrivs när en körning utan fönster slutar,\n"
    "också efter ett körfel.\n"
    "\n"
    "Verktyg (\"velomi palette --help\" berättar mer):\n"
    "  palette import     en .map- eller GIMP .gpl-palett som velomi-palett (6-bitarsvärden)\n"
    "  palette export     en velomi-palett som .map- eller .gpl-fil\n"
    "  palette show       en velomi-palett som en remsa (PNG)\n"
    "\n"
    "Bildverktyg (VY är en sparad vy .fid eller en PNG som velomi skrivit; alla har --help):\n"
    "  velomi render 3.fid -o stor.png --size 4096x3072  vyn som bild i valfri storlek\n"
    "  velomi cycle 3.fid -o cykel.gif --size 320x240    dess färgcykling som animerad GIF\n"
    "  velomi view stor.png -o 7.fid                     vyn som en PNG bär, som sparad vy\n"
    "  velomi info stor.png                              vyn i ord, med full precision\n"
    "\n"
    "Manualsidan velomi(1) berättar allt.\n";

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
       if (v.empty()) throw UsageError(CliMessage::kNeedsFolder, {"--dir"});
       o.dir = v;
     }},
    {"--lang", "", true, S::Any, [](const Options& o) { return o.lang.has_value(); },
     [](Options& o, Value arg, Value v) {
       o.lang = LanguageByName(v);
       if (!o.lang) throw UsageError(CliMessage::kNeedsLanguage, {arg, v});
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
    {"--state-dump", "", true, S::Any, [](const Options& o) { return o.stateDump.has_value(); },
     [](Options& o, Value, Value v) { o.stateDump = v; }},
    {"--seed", "", true, S::Headless, [](const Options& o) { return o.seed.has_value(); },
     [](Options& o, Value arg, Value v) { o.seed = ParseNumber<std::uint64_t>(arg, v, 0, UINT64_MAX); }},
    {"--patience", "", true, S::Headless, [](const Options& o) { return o.patience.has_value(); },
     [](Options& o, Value arg, Value v) { o.patience = ParseNumber<std::int64_t>(arg, v, 0, INT64_C(1000000000000)); }},
    {"--no-mouse", "", false, S::Any, nullptr, [](Options& o, Value, Value) { o.noMouse = true; }},
    {"--no-status", "", false, S::Any, nullptr, [](Options& o, Value, Value) { o.noStatus = true; }},
    {"--status-dump", "", true, S::Headless, [](const Options& o) { return o.statusDump.has_value(); },
     [](Options& o, Value, Value v) { o.statusDump = v; }},
};

}  // namespace

std::span<const OptionSpec> ProgramOptions() { return kTable; }

const char* UsageText(Language language) { return language == Language::kEnglish ? kUsageEnglish : kUsageSwedish; }

}  // namespace velomi::cli
