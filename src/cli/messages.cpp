#include "cli/messages.h"

#include <array>
#include <string_view>

namespace velomi::cli {
namespace {

using Patterns = std::array<const char*, static_cast<std::size_t>(CliMessage::kCount)>;

struct Table {
  Patterns patterns;
  const char* listAnd;  // before the last name of a list
};

// In the order of CliMessage.
constexpr Table kEnglish = {
    {
        "Try \"velomi --help\".",
        "unknown option \"{0}\"",
        "{0} is given twice",
        "{0} needs a value",
        "{0} takes no value",
        "{0} needs a whole number from {1} to {2}, not \"{3}\"",
        "{0} needs a folder",
        "{0} needs sv or en, not \"{1}\"",
        "{list} are for the window, not --headless",
        "{list} need --headless",
        "give either --keys or --keys-file, not both",
        "give either --user-folder or --dir, not both",
        "--headless needs --keys SCRIPT or --keys-file FILE",
        "cannot work in \"{0}\": {1}",
        "--user-folder needs HOME or XDG_DATA_HOME to be set",
        "cannot read the key script \"{0}\"",
        "cannot write \"{0}\"",
        "no window could be opened (velomi --headless runs without one)",
        "this build has no window (built without SDL2); use velomi --headless",
        "cannot read {0}",
        "cannot read {0}: {1}",
        "cannot write in {0}: {1}",
        "cannot write {0}: {1}",
        "no shipped palettes in {0}",
        "{0} is not a folder",
        "{0} is a folder",
        "cannot read the folder {0}: {1}",
        "the folder {0} is empty and no shipped palettes were found",
        "cannot make {0}: no shipped palettes were found to put in it",
        "cannot create the folder {0}: {1}",
        "cannot create a folder in {0}: {1}",
        "{0} (looked in {1})",
        "No palette (*.pal) in this folder, and no shipped palettes were found.",
        "No palette (*.pal) in this folder; the shipped palettes are in {0} (velomi --user-folder works in a copy of "
        "them).",
        "Try \"velomi palette --help\".",
        "palette needs import, export or show",
        "palette: unknown action \"{0}\" (import, export or show)",
        "palette {0}: -o is given twice",
        "palette {0}: {1} needs a file",
        "palette {0}: unknown option \"{1}\"",
        "palette {0}: one input file only, not \"{1}\" too",
        "palette {0} needs an input file",
        "palette {0} needs -o FILE",
        "{0}: {1} bytes long; a palette has 768 (256 red-green-blue triples)",
        "{0} exists (--force replaces it)",
        "cannot make the picture",
        "{0}: not a palette to import (the name must end in .map or .gpl)",
        "{0}: larger than 1 MiB, not a palette",
        "{0}, line {1}: {2}",
        "{0}: {1}",
        "{0}: the output must end in .map or .gpl",
        "{0} is not a whole number",
        "{0} is out of range: {1} runs from {2} to {3}",
        "a colour value",
        "a column count",
        "not a GIMP palette: the first line must be \"GIMP Palette\"",
        "\"Columns:\" needs a whole number from 0 to 256",
        "expected three numbers (red green blue), found {0}",
        "more than 256 colours",
        "holds no colours",
        "colour {0} has {1} {2}, above 63 (a palette holds 6-bit values)",
        "red",
        "green",
        "blue",
    },
    " and ",
};

constexpr Table kSwedish = {
    {
        "Prova \"velomi --help\".",
        "okänd flagga \"{0}\"",
        "{0} är angiven två gånger",
        "{0} behöver ett värde",
        "{0} tar inget värde",
        "{0} behöver ett heltal från {1} till {2}, inte \"{3}\"",
        "{0} behöver en mapp",
        "{0} ska vara sv eller en, inte \"{1}\"",
        "{list} gäller fönstret, inte --headless",
        "{list} kräver --headless",
        "ange antingen --keys eller --keys-file, inte båda",
        "ange antingen --user-folder eller --dir, inte båda",
        "--headless behöver --keys SKRIPT eller --keys-file FIL",
        "kan inte arbeta i \"{0}\": {1}",
        "--user-folder behöver HOME eller XDG_DATA_HOME",
        "kan inte läsa tangentskriptet \"{0}\"",
        "kan inte skriva \"{0}\"",
        "inget fönster kunde öppnas (velomi --headless körs utan fönster)",
        "den här versionen har inget fönster (byggd utan SDL2); använd velomi --headless",
        "kan inte läsa {0}",
        "kan inte läsa {0}: {1}",
        "kan inte skriva i {0}: {1}",
        "kan inte skriva {0}: {1}",
        "inga medföljande paletter i {0}",
        "{0} är ingen mapp",
        "{0} är en mapp",
        "kan inte läsa mappen {0}: {1}",
        "mappen {0} är tom och inga medföljande paletter hittades",
        "kan inte skapa {0}: inga medföljande paletter hittades att lägga i den",
        "kan inte skapa mappen {0}: {1}",
        "kan inte skapa en mapp i {0}: {1}",
        "{0} (letade i {1})",
        "Ingen palett (*.pal) i den här mappen, och inga medföljande paletter hittades.",
        "Ingen palett (*.pal) i den här mappen; de medföljande paletterna finns i {0} (velomi --user-folder arbetar i "
        "en kopia av dem).",
        "Prova \"velomi palette --help\".",
        "palette behöver import, export eller show",
        "palette: okänd åtgärd \"{0}\" (import, export eller show)",
        "palette {0}: -o är angiven två gånger",
        "palette {0}: {1} behöver en fil",
        "palette {0}: okänd flagga \"{1}\"",
        "palette {0}: bara en infil, inte \"{1}\" också",
        "palette {0} behöver en infil",
        "palette {0} behöver -o FIL",
        "{0}: {1} byte lång; en palett har 768 (256 tripplar rött-grönt-blått)",
        "{0} finns redan (--force ersätter den)",
        "kan inte göra bilden",
        "{0}: ingen palett att importera (namnet måste sluta på .map eller .gpl)",
        "{0}: större än 1 MiB, ingen palett",
        "{0}, rad {1}: {2}",
        "{0}: {1}",
        "{0}: utfilen måste sluta på .map eller .gpl",
        "{0} är inget heltal",
        "{0} ligger utanför: {1} går från {2} till {3}",
        "ett färgvärde",
        "ett antal kolumner",
        "ingen GIMP-palett: första raden måste vara \"GIMP Palette\"",
        "\"Columns:\" behöver ett heltal från 0 till 256",
        "väntade tre tal (rött grönt blått), fann {0}",
        "fler än 256 färger",
        "innehåller inga färger",
        "färg {0} har {1} {2}, över 63 (en palett har 6-bitarsvärden)",
        "rött",
        "grönt",
        "blått",
    },
    " och ",
};

constexpr bool Complete(const Table& table) {
  for (const char* pattern : table.patterns)
    if (!pattern) return false;
  return true;
}
static_assert(Complete(kEnglish) && Complete(kSwedish), "a message without its text");

// "a, b and c".
std::string List(const std::vector<std::string>& names, const char* listAnd) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? listAnd : ", ";
    list += names[i];
  }
  return list;
}

// The faults of a key script, in the order of ScriptFault; {0} is the token.
using FaultTexts = std::array<const char*, 9>;
constexpr FaultTexts kScriptFaultsEnglish = {
    "not valid UTF-8",
    "a character outside code page 437",
    "an unclosed {",
    "an unknown key in {shift+...}",
    "a code outside 0..255",
    "a malformed poll count",
    "a malformed shot name",
    "an unknown token {{0}}",
    "{poll:N} with no key after it",
};
constexpr FaultTexts kScriptFaultsSwedish = {
    "inte giltig UTF-8",
    "ett tecken utanför teckentabell 437",
    "en { utan slut",
    "en okänd tangent i {shift+...}",
    "en kod utanför 0..255",
    "ett felaktigt antal i {poll:N}",
    "ett felaktigt namn i {shot:NAMN}",
    "ett okänt ord {{0}}",
    "{poll:N} utan någon tangent efter",
};

}  // namespace

std::string ScriptErrorText(Language language, const ScriptError& error) {
  const bool english = language == Language::kEnglish;
  const FaultTexts& faults = english ? kScriptFaultsEnglish : kScriptFaultsSwedish;
  std::string fault = faults[static_cast<std::size_t>(error.fault)];
  if (const std::size_t at = fault.find("{{0}}"); at != std::string::npos) fault.replace(at + 1, 3, error.token);
  std::string text = (english ? "key script: " : "tangentskript: ") + fault;
  if (error.position > 0) text += (english ? " at character " : " vid tecken ") + std::to_string(error.position);
  return text;
}

std::string CliText(Language language, CliMessage message, const std::vector<std::string>& args) {
  const Table& table = language == Language::kEnglish ? kEnglish : kSwedish;
  const std::string_view pattern = table.patterns[static_cast<std::size_t>(message)];
  std::string text;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const std::size_t end = pattern[i] == '{' ? pattern.find('}', i) : std::string_view::npos;
    if (end == std::string_view::npos) {
      text += pattern[i];
      continue;
    }
    const std::string_view field = pattern.substr(i + 1, end - i - 1);
    if (field == "list") {
      text += List(args, table.listAnd);
    } else {
      const std::size_t n = static_cast<std::size_t>(field.empty() ? 0 : field[0] - '0');
      if (n < args.size()) text += args[n];
    }
    i = end;
  }
  return text;
}

Language CommandLineLanguage(int argc, char** argv, const char* env) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::optional<Language> language;
    if (arg == "--lang" && i + 1 < argc) language = LanguageByName(argv[i + 1]);
    if (arg.rfind("--lang=", 0) == 0) language = LanguageByName(arg.substr(7));
    if (language) return *language;
  }
  if (env)
    if (auto language = LanguageByName(env)) return *language;
  return Language::kSwedish;
}

}  // namespace velomi::cli
