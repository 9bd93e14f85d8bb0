// velomi palette import|export|show: palettes to and from the formats of other programs, and as a
// strip picture.
#include "cli/palette.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "cli/palette_formats.h"
#include "cli/tool_args.h"
#include "platform/screenshot.h"

namespace velomi::cli {
namespace {

namespace fs = std::filesystem;

// The two formulas undo each other: a 6-bit 10 is exported as 40 (40.47 rounded down), and 40
// comes back as 9.88, so 10. The strip's size and the 768 bytes repeat what the code below uses,
// so a change there belongs in both usage texts.
constexpr const char* kPaletteUsageEnglish =
    "Usage:\n"
    "  velomi palette import FILE.map|FILE.gpl -o NAME.PAL [--force]\n"
    "  velomi palette export NAME.PAL -o FILE.map|FILE.gpl [--force]\n"
    "  velomi palette show NAME.PAL -o STRIP.png [--force]\n"
    "\n"
    "import  converts a .map or GIMP .gpl palette (told apart by the name's ending) to a velomi\n"
    "        palette: 768 bytes, 256 red-green-blue triples of 6-bit values. Each 8-bit value v\n"
    "        becomes the nearest whole number to v * 63 / 255; colours the file does not give\n"
    "        are black.\n"
    "export  writes a velomi palette as a .map or .gpl file (by the output's ending), each 6-bit\n"
    "        value v as v * 255 / 63 rounded down; importing it gives the same palette back.\n"
    "show    draws the palette as a 1024 x 64 strip, colour 0 at the left, 4 pixels a colour.\n"
    "\n"
    "  -o, --output FILE  the file to write; it is written whole or not at all\n"
    "  --force            replace FILE when it exists\n"
    "  --lang sv|en       the language of the messages (default: VELOMI_LANG, else the locale's)\n"
    "\n"
    "Exit codes: 0 done; 1 a file cannot be read or written; 2 a malformed input file or a\n"
    "command-line mistake (nothing is written then).\n";

// The same in Swedish, line for line.
constexpr const char* kPaletteUsageSwedish =
    "Användning:\n"
    "  velomi palette import FIL.map|FIL.gpl -o NAMN.PAL [--force]\n"
    "  velomi palette export NAMN.PAL -o FIL.map|FIL.gpl [--force]\n"
    "  velomi palette show NAMN.PAL -o REMSA.png [--force]\n"
    "\n"
    "import  gör om en .map- eller GIMP .gpl-palett (känns igen på namnets slut) till en\n"
    "        velomi-palett: 768 byte, 256 tripplar rött-grönt-blått med 6-bitarsvärden. Varje\n"
    "        8-bitarsvärde v blir heltalet närmast v * 63 / 255; färger som filen inte anger\n"
    "        blir svarta.\n"
    "export  skriver en velomi-palett som .map- eller .gpl-fil (efter utfilens slut), varje\n"
    "        6-bitarsvärde v som v * 255 / 63 avrundat nedåt; importeras den blir paletten densamma.\n"
    "show    ritar paletten som en remsa på 1024 x 64, färg 0 till vänster, 4 bildpunkter per färg.\n"
    "\n"
    "  -o, --output FIL   filen som skrivs; den skrivs hel eller inte alls\n"
    "  --force            ersätt FIL om den finns\n"
    "  --lang sv|en       meddelandenas språk (förval: VELOMI_LANG, annars lokalens)\n"
    "\n"
    "Slutkoder: 0 klart; 1 en fil kan inte läsas eller skrivas; 2 en felaktig infil eller ett\n"
    "fel på kommandoraden (då skrivs ingenting).\n";

// Files larger than this are no palette text.
constexpr std::size_t kMaxTextBytes = 1 << 20;
// 1024 pixels over 256 colours gives each colour 4 columns; a width that is no multiple of 256
// would make them uneven.
constexpr int kStripWidth = 1024, kStripHeight = 64;

using Failure = PaletteFailure;
using Request = PaletteRequest;

// The language of this run's messages: set once by RunPalette from its arguments and VELOMI_LANG.
Language gLanguage = Language::kSwedish;
// Reads gLanguage at the moment of the call. A Failure carries finished text, so the language has
// to be settled before anything is thrown.
std::string Say(CliMessage message, const std::vector<std::string>& args = {}) {
  return CliText(gLanguage, message, args);
}
// A mistake on the command line, as opposed to one in a file: the last field is the usage flag, on
// which RunPalette adds the line that points to the help.
Failure Mistake(CliMessage message, const std::vector<std::string>& args = {}) {
  return Failure{kExitMistake, Say(message, args), true};
}

}  // namespace

namespace {

using V = const std::string&;
// The setters put r.action into their messages, so the action must be stored in the request before
// the reader runs.
constexpr OptionRow<PaletteRequest> kPaletteRows[] = {
    {"--output",
     "-o",
     true,
     OptionScope::Any,
     nullptr,
     [](PaletteRequest& r, V option, V v) {
       // An empty output means "not given yet". That holds because the next check refuses an empty
       // value, so a second -o is caught whatever the first one was.
       if (!r.output.empty()) throw Mistake(CliMessage::kPaletteOutputTwice, {r.action});
       if (v.empty()) throw Mistake(CliMessage::kPaletteNeedsFile, {r.action, option});
       r.output = v;
     },
     {"FILE", "FIL"}},
    {"--force", "", false, OptionScope::Any, nullptr, [](PaletteRequest& r, V, V) { r.force = true; }},
};

// The reader's mistakes in the words of the palette tool.
Failure PaletteMistake(const PaletteRequest& r, const UsageError& e) {
  // The general messages for these two cases do not name the action, so they are swapped for ones
  // that do; the reader's first argument is the option as it complains of it.
  if (e.what == CliMessage::kUnknownOption) return Mistake(CliMessage::kPaletteUnknownOption, {r.action, e.args[0]});
  // Only the output option is reworded here. A missing value for another option falls through and
  // keeps the reader's own message.
  if (e.what == CliMessage::kNeedsValue && (e.args[0] == "-o" || e.args[0] == "--output"))
    return Mistake(CliMessage::kPaletteNeedsFile, {r.action, e.args[0]});
  return Mistake(e.what, e.args);
}

}  // namespace

std::span<const OptionRow<PaletteRequest>> PaletteRows() { return kPaletteRows; }
// Any language but English gets the Swedish text, in line with the value gLanguage starts with.
const char* PaletteUsage(Language language) {
  return language == Language::kEnglish ? kPaletteUsageEnglish : kPaletteUsageSwedish;
}

// Expects the command's name in argv[0] and the action in argv[1]. Whatever is wrong is thrown as
// a Failure, and what must be present is checked only after all words are read, so the input and
// the options may come in any order.
PaletteRequest ParsePaletteArgs(int argc, char** argv) {
  PaletteRequest r;
  r.language = gLanguage;
  if (argc < 2) throw Mistake(CliMessage::kPaletteNeedsAction);
  r.action = argv[1];
  if (r.action != "import" && r.action != "export" && r.action != "show")
    throw Mistake(CliMessage::kPaletteUnknownAction, {r.action});
  try {
    // The action stands where the reader expects the command's name.
    ReadCommandLine<PaletteRequest>({GlobalRows<PaletteRequest>(), kPaletteRows}, argc - 1, argv + 1, r,
                                    [](PaletteRequest& r, V word) {
                                      // A flag of its own tells whether an input was given, since
                                      // an empty word is also a word: testing r.input for
                                      // emptiness would let a second one replace it unnoticed.
                                      if (r.haveInput) throw Mistake(CliMessage::kPaletteOneInput, {r.action, word});
                                      r.input = word;
                                      r.haveInput = true;
                                    });
    // Stays inside the try block, so that a bad global option is also turned into this tool's kind
    // of Failure.
    CheckGlobals(r);
    ChooseLanguage(r, std::getenv("VELOMI_LANG"));
  } catch (const UsageError& e) {
    throw PaletteMistake(r, e);
  }
  // A language held in r.lang wins; without one the request keeps what it took from gLanguage at
  // the start.
  if (r.lang) r.language = *r.lang;
  if (!r.haveInput) throw Mistake(CliMessage::kPaletteNeedsInput, {r.action});
  if (r.output.empty()) throw Mistake(CliMessage::kPaletteNeedsOutput, {r.action});
  return r;
}

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Reads at most `limit` + 1 bytes, so that a caller sees a file that is too long.
std::string ReadInput(const std::string& path, std::size_t limit) {
  std::error_code ec;
  // Asked before opening, because on POSIX systems a folder can often be opened and then fails
  // only at the read, with a less helpful reason. The error code keeps a missing path from
  // throwing here; the open below reports it.
  if (fs::is_directory(path, ec)) throw Failure{kExitTrouble, Say(CliMessage::kIsAFolder, {Quoted(path)})};
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw Failure{kExitTrouble, Say(CliMessage::kCannotReadFileWhy, {Quoted(path), ErrorReason(gLanguage, errno)})};
  // The extra byte is how a caller tells "too long" from "just fits": with a limit of 768, a file
  // of 1000 bytes comes back as 769.
  std::string bytes(limit + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer sets the end and fail bits, which is the normal case; only the
  // bad bit means a read error. The count of bytes read then cuts the buffer to the real length, 0
  // for an empty file.
  if (in.bad()) throw Failure{kExitTrouble, Say(CliMessage::kCannotReadFile, {Quoted(path)})};
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// Checks the length only: 767 bytes are refused, while bytes beyond the palette's end are ignored.
// The range of the values is not looked at here.
PaletteBytes ReadPal(const std::string& path) {
  const std::string bytes = ReadInput(path, 768);
  if (bytes.size() < 768)
    throw Failure{kExitMistake, Say(CliMessage::kPaletteTooShort, {Quoted(path), std::to_string(bytes.size())})};
  PaletteBytes palette;
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(bytes[i]);
  return palette;
}

// The early check and the final write both take their rule from here, so they cannot disagree on
// what --force allows.
Replace ReplaceOf(const Request& r) { return r.force ? Replace::kRegularFile : Replace::kNever; }

// The refusal of an output that cannot be put in place.
Failure OutputFailure(const Request& r, const OutputOutcome& outcome) {
  // Names the user has to change end with kExitMistake. The rest, a missing folder at the write
  // included, leave the switch and end with kExitTrouble and the system's reason.
  switch (outcome.problem) {
    case OutputProblem::kExists: return Failure{kExitMistake, Say(CliMessage::kOutputExists, {Quoted(r.output)})};
    case OutputProblem::kNoName: return Failure{kExitMistake, Say(CliMessage::kIsAFolder, {Quoted(r.output)})};
    case OutputProblem::kNotAFile: {
      std::error_code ec;
      // Does not follow links: a link that leads to a folder is reported as no file, not as a
      // folder. If the status cannot be read, the answer is also "no file".
      if (fs::is_directory(fs::symlink_status(r.output, ec)))
        return Failure{kExitMistake, Say(CliMessage::kIsAFolder, {Quoted(r.output)})};
      return Failure{kExitMistake, Say(CliMessage::kOutputNotAFile, {Quoted(r.output)})};
    }
    default: break;
  }
  return Failure{kExitTrouble,
                 Say(CliMessage::kCannotWriteFileWhy, {Quoted(r.output), ErrorReason(gLanguage, outcome.error)})};
}

// Refuses an existing output without --force, and anything but a regular file with it (before any
// work, and again when it is put in place).
void CheckOutput(const Request& r) {
  const OutputOutcome outcome = CheckOutputName(r.output, ReplaceOf(r));
  // A missing folder is told when the file is written, with the reason.
  if (!outcome.ok() && outcome.problem != OutputProblem::kNoFolder) throw OutputFailure(r, outcome);
}

// Writes `bytes` whole (platform/safe_output.h): over a regular file with --force, else never over
// anything, also not over a file that appeared meanwhile.
void WriteOutput(const Request& r, const std::string& bytes) {
  const OutputOutcome outcome = WriteWholeFile(r.output, bytes, ReplaceOf(r));
  if (!outcome.ok()) throw OutputFailure(r, outcome);
}

// Builds an indexed picture: each pixel is a colour number and the palette itself becomes the
// colour map. Column x shows colour x * 256 / 1024, so columns 0 to 3 show colour 0 and column
// 1023 shows colour 255.
std::string StripPng(const PaletteBytes& palette) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kStripWidth) * kStripHeight);
  for (int y = 0; y < kStripHeight; ++y)
    for (int x = 0; x < kStripWidth; ++x)
      pixels[static_cast<std::size_t>(y) * kStripWidth + x] = static_cast<std::uint8_t>(x * 256 / kStripWidth);
  // The map has the palette's own layout, three bytes a colour in red, green, blue order, so the
  // values can be converted one by one without regrouping.
  std::vector<std::uint8_t> colourMap(palette.size());
  for (std::size_t i = 0; i < palette.size(); ++i) colourMap[i] = DacTo8Bit(palette[i]);
  png_image image;
  // libpng's simplified interface wants the structure zeroed and its version set before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kStripWidth;
  image.height = kStripHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;
  png_alloc_size_t size = 0;
  std::string png;
  // Given no buffer, libpng only works out how many bytes the picture takes. The second call fills
  // a string of that length, so both need the same picture and settings.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), kStripWidth, colourMap.data())) {
    png.resize(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), kStripWidth, colourMap.data()))
      png.clear();
    png.resize(size);
  }
  png_image_free(&image);
  if (png.empty()) throw Failure{kExitTrouble, Say(CliMessage::kCannotMakePicture)};
  return png;
}

// Each refusal comes before WriteOutput, so a malformed input leaves an existing output as it was,
// even with --force.
void Import(const Request& r) {
  const std::optional<PaletteFormat> format = FormatOfName(r.input);
  if (!format) throw Failure{kExitMistake, Say(CliMessage::kNotToImport, {Quoted(r.input)})};
  CheckOutput(r);
  const std::string text = ReadInput(r.input, kMaxTextBytes);
  // Exactly 1048576 bytes still pass; one more is what the extra byte of ReadInput reveals.
  if (text.size() > kMaxTextBytes) throw Failure{kExitMistake, Say(CliMessage::kTooLarge, {Quoted(r.input)})};
  const PaletteParse parsed = ParsePaletteText(*format, text, gLanguage);
  // A line number above 0 places the problem in the text; otherwise it concerns the file as a
  // whole and is told without a line.
  if (!parsed.palette)
    throw Failure{kExitMistake, parsed.line > 0 ? Say(CliMessage::kFileProblemAt,
                                                      {Quoted(r.input), std::to_string(parsed.line), parsed.error})
                                                : Say(CliMessage::kFileProblem, {Quoted(r.input), parsed.error})};
  WriteOutput(r, std::string(parsed.palette->begin(), parsed.palette->end()));
}

// Here the output's ending picks the format, the reverse of Import, and it is settled before
// either file is touched.
void Export(const Request& r) {
  const std::optional<PaletteFormat> format = FormatOfName(r.output);
  if (!format) throw Failure{kExitMistake, Say(CliMessage::kOutputNotMapOrGpl, {Quoted(r.output)})};
  CheckOutput(r);
  const PaletteBytes palette = ReadPal(r.input);
  // The name passed along is the input's without folder and ending: "old/FIRE.PAL" gives "FIRE".
  const PaletteText text = FormatPaletteText(*format, palette, fs::path(r.input).stem().string(), gLanguage);
  // The error is laid to the input, where the values came from, and is tested before anything is
  // written.
  if (!text.error.empty()) throw Failure{kExitMistake, Say(CliMessage::kFileProblem, {Quoted(r.input), text.error})};
  WriteOutput(r, text.text);
}

// The output's ending is not examined: a PNG is written under whatever name was given.
void Show(const Request& r) {
  CheckOutput(r);
  WriteOutput(r, StripPng(ReadPal(r.input)));
}

}  // namespace

int RunPalette(int argc, char** argv) {
  // Needed ahead of the parser, whose messages are worded as they are thrown.
  gLanguage = CommandLineLanguage(argc, argv, std::getenv("VELOMI_LANG"));
  // Looked for among all the words before parsing, so "palette import --help" prints the usage
  // instead of complaining that the input is missing.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(PaletteUsage(gLanguage), stdout);
      return kExitDone;
    }
  }
  try {
    const Request r = ParsePaletteArgs(argc, argv);
    gLanguage = r.language;
    // Comes before any input or output name is looked at. A refusal becomes a Failure, so that it
    // is reported in the one place below.
    if (const FolderProblem problem = EnterFolderOf(r, gLanguage); problem.code != kExitDone)
      throw Failure{problem.code, problem.message};
    // The last branch can stand for "show" because ParsePaletteArgs lets only three actions
    // through; a new action needs a place in that check and here.
    if (r.action == "import")
      Import(r);
    else if (r.action == "export")
      Export(r);
    else
      Show(r);
    return kExitDone;
  } catch (const Failure& f) {
    std::fprintf(stderr, "velomi: %s\n", f.message.c_str());
    if (f.usage) std::fprintf(stderr, "%s\n", Say(CliMessage::kPaletteTryHelp).c_str());
    return f.code;
  }
}

}  // namespace velomi::cli
