// The options of the program and its usage text.
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "storage/view_record.h"

namespace velomi::cli {

namespace {

// The usage text around its list of options, which is made from the rows.
const char* const kUsageHeadEnglish =
    "Usage:\n"
    "  velomi [--user-folder | --dir DIR] [--lang sv|en] [--threads N] [--scale N] [--fullscreen]\n"
    "         [--poster WxH] [--no-mouse] [--no-status] [--state-dump F.json]\n"
    "  velomi --headless [--user-folder | --dir DIR] [--lang sv|en]\n"
    "         (--keys SCRIPT | --keys-file FILE) [--screenshot F.png] [--text-dump F.txt]\n"
    "         [--state-dump F.json] [--seed N] [--patience N] [--threads N] [--no-mouse]\n"
    "         [--status-dump F.txt] [--poster WxH]\n"
    "  velomi palette import FILE.map|FILE.gpl -o NAME.PAL [--force]\n"
    "  velomi palette export NAME.PAL -o FILE.map|FILE.gpl [--force]\n"
    "  velomi palette show NAME.PAL -o STRIP.png [--force]\n"
    "  velomi render VIEW -o OUT.png [--size WxH] [--palette FILE] [--rgb] [--threads N]\n"
    "                [--points N] [--seed N] [--quiet]\n"
    "  velomi cycle VIEW -o OUT.gif [--size WxH] [--speed 0..9] [--frames N]\n"
    "  velomi view FILE.png [-o N.fid]\n"
    "  velomi info VIEW\n"
#if VELOMI_HAVE_EXPLORE
    "  velomi explore [VIEW] [--size WxH] [--fullscreen] [--headless --events FILE [--out DIR]]\n"
#endif
    "  velomi --help | --version\n"
    "\n"
    "Options:\n";
// UsageText puts this straight after the generated option list, so the opening newline makes the
// blank line between them. The adjacent literals join into one string, and each carries its own
// newline; leaving one out would run two lines together. Nothing here is derived from the tools'
// own tables: a changed command or example must be edited by hand, here, in the synopsis of the
// head and in both Swedish texts. Unlike the head, the tail has no conditional lines and reads the
// same with or without the explore tool. The columns are lined up with spaces.
const char* const kUsageTailEnglish =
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
const char* const kUsageHeadSwedish =
    "Användning:\n"
    "  velomi [--user-folder | --dir MAPP] [--lang sv|en] [--threads N] [--scale N] [--fullscreen]\n"
    "         [--poster WxH] [--no-mouse] [--no-status] [--state-dump F.json]\n"
    "  velomi --headless [--user-folder | --dir MAPP] [--lang sv|en]\n"
    "         (--keys SKRIPT | --keys-file FIL) [--screenshot F.png] [--text-dump F.txt]\n"
    "         [--state-dump F.json] [--seed N] [--patience N] [--threads N] [--no-mouse]\n"
    "         [--status-dump F.txt] [--poster BxH]\n"
    "  velomi palette import FIL.map|FIL.gpl -o NAMN.PAL [--force]\n"
    "  velomi palette export NAMN.PAL -o FIL.map|FIL.gpl [--force]\n"
    "  velomi palette show NAMN.PAL -o REMSA.png [--force]\n"
    "  velomi render VY -o UT.png [--size BxH] [--palette FIL] [--rgb] [--threads N]\n"
    "                [--points N] [--seed N] [--quiet]\n"
    "  velomi cycle VY -o UT.gif [--size BxH] [--speed 0..9] [--frames N]\n"
    "  velomi view FIL.png [-o N.fid]\n"
    "  velomi info VY\n"
#if VELOMI_HAVE_EXPLORE
    "  velomi explore [VY] [--size BxH] [--fullscreen] [--headless --events FIL [--out MAPP]]\n"
#endif
    "  velomi --help | --version\n"
    "\n"
    "Flaggor:\n";
// Chosen together with the Swedish head, so the two must stay a pair. Placeholders and example
// file names are translated (big.png is stor.png), but commands and option names are not: an
// option row has one spelling for both languages and translates only its value name and
// description. Keep the lines matched with the English tail, even where a sentence breaks at
// another word, so that a change in one is easy to find in the other. Line up the columns by
// characters, not bytes, since å, ä and ö can take more than one byte each.
const char* const kUsageTailSwedish =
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

// The order of the usage text's list of options.
constexpr std::string_view kListed[] = {
    "--user-folder", "--dir",         "--lang",      "--threads",    "--scale",     "--fullscreen", "--poster",
    "--headless",    "--keys",        "--keys-file", "--screenshot", "--text-dump", "--state-dump", "--no-mouse",
    "--no-status",   "--status-dump", "--seed",      "--patience",   "--help",      "--version",
};

using S = OptionScope;
using Value = const std::string&;

// Headless options are listed in this order in the message for a run without --headless, window
// options in the message for a run with it.
const OptionSpec kOwn[] = {
    {"--headless",
     "",
     false,
     S::Any,
     nullptr,
     [](Options& o, Value, Value) { o.headless = true; },
     {"", ""},
     {"replay a key script without a window", "spela upp ett tangentskript utan fönster"}},
    {"--help",
     "-h",
     false,
     S::Any,
     nullptr,
     [](Options& o, Value, Value) { o.help = true; },
     {"", ""},
     {"show this text", "visa den här texten"}},
    {"--version",
     "",
     false,
     S::Any,
     nullptr,
     [](Options& o, Value, Value) { o.version = true; },
     {"", ""},
     {"show the version", "visa versionen"}},
    {"--scale",
     "",
     true,
     S::Window,
     [](const Options& o) { return o.scale.has_value(); },
     [](Options& o, Value arg, Value v) { o.scale = ParseNumber<int>(arg, v, 1, 16); },
     {"N", "N"},
     {"first window size: N times 640 x 480 (default: the largest that fits)",
      "fönstrets första storlek: N gånger 640 x 480 (förval: största som ryms)"}},
    {"--fullscreen",
     "",
     false,
     S::Window,
     nullptr,
     [](Options& o, Value, Value) { o.fullscreen = true; },
     {"", ""},
     {"start in full-screen mode", "starta i helskärmsläge"}},
    {"--poster",
     "",
     true,
     S::Any,
     [](const Options& o) { return o.poster.has_value(); },
     [](Options& o, Value arg, Value v) { o.poster = ParseSides(arg, v, kLargestSide); },
     {"WxH", "BxH"},
     {"the size of Ctrl+P's posters (default: the display's); a headless run\n"
      "writes posters and GIFs ({ctrl+p}, {ctrl+g}) only when it is given",
      "storleken på Ctrl+P:s affischer (förval: skärmens); en körning utan\n"
      "fönster skriver affischer och GIF:ar ({ctrl+p}, {ctrl+g}) bara med den"}},
    {"--keys",
     "",
     true,
     S::Headless,
     [](const Options& o) { return o.keys.has_value(); },
     [](Options& o, Value, Value v) { o.keys = v; },
     {"SCRIPT", "SKRIPT"},
     {"the key script: characters are keys; {enter} {esc} {bs} {tab} {space},\n"
      "{up} {down} {left} {right} {home} {end} {pgup} {pgdn} {ins} {del},\n"
      "{f1}..{f12}, {shift+KEY}, {code:N}, {poll:N}, {shot:NAME}; {{ is {;\n"
      "gestures (screen pixels): {click:X,Y} {rclick:X,Y} {dclick:X,Y}\n"
      "{move:X,Y} {drag:X1,Y1,X2,Y2} {pan:X1,Y1,X2,Y2} {wheel:N@X,Y}\n"
      "{ctrl+s} {ctrl+p} {ctrl+g} {alt+left} {alt+right}",
      "tangentskriptet: tecknen är tangenter; {enter} {esc} {bs} {tab} {space},\n"
      "{up} {down} {left} {right} {home} {end} {pgup} {pgdn} {ins} {del},\n"
      "{f1}..{f12}, {shift+KEY}, {code:N}, {poll:N}, {shot:NAMN}; {{ är {;\n"
      "gester (skärmens bildpunkter): {click:X,Y} {rclick:X,Y} {dclick:X,Y}\n"
      "{move:X,Y} {drag:X1,Y1,X2,Y2} {pan:X1,Y1,X2,Y2} {wheel:N@X,Y}\n"
      "{ctrl+s} {ctrl+p} {ctrl+g} {alt+left} {alt+right}"}},
    {"--keys-file",
     "",
     true,
     S::Headless,
     [](const Options& o) { return o.keysFile.has_value(); },
     [](Options& o, Value, Value v) { o.keysFile = v; },
     {"FILE", "FIL"},
     {"read the key script from FILE", "läs tangentskriptet ur FIL"}},
    {"--screenshot",
     "",
     true,
     S::Headless,
     [](const Options& o) { return o.screenshot.has_value(); },
     [](Options& o, Value, Value v) { o.screenshot = v; },
     {"F", "F"},
     {"write the screen at the end as a PNG", "skriv skärmen vid slutet som PNG"}},
    {"--text-dump",
     "",
     true,
     S::Headless,
     [](const Options& o) { return o.textDump.has_value(); },
     [](Options& o, Value, Value v) { o.textDump = v; },
     {"F", "F"},
     {"write the text screen at the end as text", "skriv textskärmen vid slutet som text"}},
    {"--state-dump",
     "",
     true,
     S::Any,
     [](const Options& o) { return o.stateDump.has_value(); },
     [](Options& o, Value, Value v) { o.stateDump = v; },
     {"F", "F"},
     {"write the program state at the end as JSON (also in the window)",
      "skriv programmets tillstånd vid slutet som JSON (även i fönstret)"}},
    {"--seed",
     "",
     true,
     S::Headless,
     [](const Options& o) { return o.seed.has_value(); },
     [](Options& o, Value arg, Value v) { o.seed = ParseNumber<std::uint64_t>(arg, v, 0, UINT64_MAX); },
     {"N", "N"},
     {"seed of the random numbers (default: from the clock)", "slumptalens frö (förval: från klockan)"}},
    {"--patience",
     "",
     true,
     S::Headless,
     [](const Options& o) { return o.patience.has_value(); },
     [](Options& o, Value arg, Value v) { o.patience = ParseNumber<std::int64_t>(arg, v, 0, INT64_C(1000000000000)); },
     {"N", "N"},
     {"key-pressed tests that see no key before the next key arrives\n"
      "(default 1000000)",
      "tester av tangentbordet utan tangent innan nästa tangent kommer\n"
      "(förval 1000000)"}},
    {"--no-mouse",
     "",
     false,
     S::Any,
     nullptr,
     [](Options& o, Value, Value) { o.noMouse = true; },
     {"", ""},
     {"the mouse does nothing (keys only)", "musen gör ingenting (bara tangenter)"}},
    {"--no-status",
     "",
     false,
     S::Any,
     nullptr,
     [](Options& o, Value, Value) { o.noStatus = true; },
     {"", ""},
     {"no status strip under the window's picture", "ingen statusrad under fönstrets bild"}},
    {"--status-dump",
     "",
     true,
     S::Headless,
     [](const Options& o) { return o.statusDump.has_value(); },
     [](Options& o, Value, Value v) { o.statusDump = v; },
     {"F", "F"},
     {"write the status line at the end (and NAME.status at {shot:NAME})",
      "skriv statusraden vid slutet (och NAMN.status vid {shot:NAMN})"}},
};

}  // namespace

// Joins the rows shared through GlobalRows with the program's own into one table, built on the
// first call and never changed afterwards. The returned span points into that table, so callers
// may keep it while the program runs but do not own it. The order is part of the result: shared
// rows first, then kOwn as written, which the messages about headless and window options depend
// on. Four names in kListed have no row in kOwn, namely --user-folder, --dir, --lang and
// --threads; their rows have to come from the shared part.
std::span<const OptionSpec> ProgramOptions() {
  // A local static is initialised once, even when several threads make the first call together,
  // and not before someone asks for it. The lambda lets the vector be filled in steps and still be
  // const from then on.
  static const std::vector<OptionSpec> table = [] {
    // The two calls supply the begin and the end of one range, so GlobalRows must give the same
    // lasting sequence each time; iterators from two separate containers could not be paired.
    std::vector<OptionSpec> rows(GlobalRows<Options>().begin(), GlobalRows<Options>().end());
    // The rows are copied, so kOwn stays as it is. The vector may move its storage while it grows
    // here, which is harmless because no span is taken before the table is complete.
    rows.insert(rows.end(), std::begin(kOwn), std::end(kOwn));
    return rows;
  }();
  // The vector turns into a span without copying a row, which is why it has to be static: a span
  // of an ordinary local would dangle on return.
  return table;
}

// The reading order of the help text, kept apart from the table because the two orders serve
// different ends: kOwn starts with --headless, --help and --version, which stand 8th, 19th and
// 20th here. A new option therefore needs two edits, a row in kOwn and its name in kListed. The
// span may be kept, since kListed has static storage.
std::span<const std::string_view> ProgramUsageOrder() { return kListed; }

// Builds the whole text anew on each call from three parts: the fixed head, the list made from the
// option rows, and the fixed tail. The head ends with the "Options:" heading and a newline, so the
// list has to follow it directly. An option's value name and description are thus edited in its
// row alone, while the synopsis lines in the head are kept by hand.
std::string UsageText(Language language) {
  // One flag picks head and tail alike, so they cannot differ in language. The choice is two-way:
  // a language other than English gets the Swedish texts, and a third would need its own pair of
  // texts as well as a third entry in the rows.
  const bool english = language == Language::kEnglish;
  // The parentheses around each choice are needed, because + binds tighter than ?: and would
  // otherwise pull the neighbouring parts into the condition.
  return std::string(english ? kUsageHeadEnglish : kUsageHeadSwedish) +
         OptionList<Options>({ProgramOptions()}, kListed, language) + (english ? kUsageTailEnglish : kUsageTailSwedish);
}

}  // namespace velomi::cli
