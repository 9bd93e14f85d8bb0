/*
 * Holds what the program and its subcommands share on the command line: parsing and checking the
 * global options, choosing the language, laying out help lines and entering the working folder.
 * Globals may stand before a subcommand's name; AfterLeadingGlobals finds that name and
 * SubcommandCommandLine then moves the globals behind it, so the subcommand can parse one list.
 * Bad values are thrown as UsageError, while folder trouble is returned as a message with an exit
 * code.
 */
#include "cli/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cli/user_folder.h"

namespace velomi::cli {

// Each entry is the English and the Swedish text, and entry i belongs with entry i of kGlobalHelp,
// so the two arrays must keep the same order.
const Words kGlobalValues[4] = {{"", ""}, {"DIR", "MAPP"}, {"sv|en", "sv|en"}, {"N", "N"}};

const Words kGlobalHelp[4] = {
    {"work in $XDG_DATA_HOME/velomi (default ~/.local/share/velomi); the first\n"
     "start makes it with a copy of the shipped palettes and velomi.mem",
     "arbeta i $XDG_DATA_HOME/velomi (förval ~/.local/share/velomi); första\n"
     "starten skapar den med en kopia av de medföljande paletterna och velomi.mem"},
    {"work in DIR (palettes, saved views and velomi.mem are found there)",
     "arbeta i MAPP (där finns paletter, sparade vyer och velomi.mem)"},
    {"the language of the screens and messages: sv, Swedish, or en, English\n"
     "(default: the environment variable VELOMI_LANG, else the locale's:\n"
     "sv for a Swedish locale or none, else en)",
     "skärmarnas och meddelandenas språk: sv, svenska, eller en, engelska\n"
     "(förval: miljövariabeln VELOMI_LANG, annars lokalens:\n"
     "sv för en svensk lokal eller ingen, annars en)"},
    {"threads for drawing (1: one thread; 0: one per CPU the program may use)",
     "trådar som ritar (1: en tråd; 0: en per processor programmet får använda)"},
};

// Splits at the first x or X and needs a whole number on both sides. "640x480" gives {640, 480};
// "640x" and "64x48x2" fail on form, since the second part is empty or not fully consumed; "0x480"
// fails on the width's range.
std::pair<int, int> ParseSides(const std::string& option, const std::string& text, int largest) {
  const std::size_t x = text.find_first_of("xX");
  const std::string limit = std::to_string(largest);
  if (x == std::string::npos) throw UsageError(CliMessage::kSizeNeedsForm, {option, limit, text});
  const auto side = [&](const std::string& part, CliMessage outOfRange) {
    long long v = 0;
    const char* end = part.data() + part.size();
    auto [ptr, ec] = std::from_chars(part.data(), end, v);
    if (part.empty() || ec != std::errc() || ptr != end)
      throw UsageError(CliMessage::kSizeNeedsForm, {option, limit, text});
    if (v < 1 || v > largest) throw UsageError(outOfRange, {option, part, limit});
    return static_cast<int>(v);
  };
  const int width = side(text.substr(0, x), CliMessage::kSizeWidthOutOfRange);
  return {width, side(text.substr(x + 1), CliMessage::kSizeHeightOutOfRange)};
}

void ApplyGlobalDir(GlobalOptions& g, const std::string& option, const std::string& value) {
  if (value.empty()) throw UsageError(CliMessage::kNeedsFolder, {option});
  g.dir = value;
}

void ApplyGlobalLanguage(GlobalOptions& g, const std::string& option, const std::string& value) {
  g.lang = LanguageByName(value);
  if (!g.lang) throw UsageError(CliMessage::kNeedsLanguage, {option, value});
}

void ApplyGlobalThreads(GlobalOptions& g, const std::string& option, const std::string& value) {
  g.threads = ParseNumber<int>(option, value, 0, 1024);
}

void CheckGlobals(const GlobalOptions& g) {
  if (g.userFolder && g.dir) throw UsageError(CliMessage::kUserFolderOrDir);
}

// An option beats the environment variable, which beats the locale. An empty variable counts as
// unset, but an unknown name in it is an error and does not fall through to the locale.
Language ChooseLanguage(const GlobalOptions& o, const char* env) {
  if (o.lang) return *o.lang;
  if (!env || !*env) return LanguageOfEnvironment();
  if (auto language = LanguageByName(env)) return *language;
  throw UsageError(CliMessage::kNeedsLanguage, {"VELOMI_LANG", env});
}

// Help starts at column 21: a head of 12 characters gets 7 spaces, and one of 19 or more gets a
// single space and pushes its first line right. Later lines of the help are indented to the same
// column.
std::string OptionListLine(std::string_view name, std::string_view value, std::string_view help) {
  constexpr std::size_t kColumn = 19;  // after the two spaces of the indent
  std::string head(name);
  if (!value.empty()) head += " " + std::string(value);
  std::string text = "  " + head + std::string(head.size() < kColumn ? kColumn - head.size() : 1, ' ');
  for (char c : help) {
    text += c;
    if (c == '\n') text += std::string(kColumn + 2, ' ');
  }
  return text + "\n";
}

// Returns the index of the first word that is not a global option, or argc if there is none. An
// option with a separate value skips two words, one written --name=value skips one.
int AfterLeadingGlobals(int argc, char** argv) {
  const auto globals = GlobalRows<GlobalOptions>();
  int i = 1;
  while (i < argc) {
    std::string arg = argv[i];
    const bool inlineValue = arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos;
    if (inlineValue) arg.resize(arg.find('='));
    const OptionRow<GlobalOptions>* row = FindRow({globals}, arg);
    if (!row) break;
    i += row->takesValue && !inlineValue ? 2 : 1;
  }
  // A last option lacking its value steps i to argc + 1, so the result is clamped.
  return i < argc ? i : argc;
}

// Puts the name and up to leadingWords action words first, then the globals, then the rest. With
// at = 3 and one action word, "velomi --dir d palette import x" becomes "palette import --dir d
// x". The pointers are those of argv, so argv must outlive the result.
std::vector<char*> SubcommandCommandLine(int argc, char** argv, int at, int leadingWords) {
  int words = at + 1;
  while (leadingWords-- > 0 && words < argc && argv[words][0] != '-') ++words;
  std::vector<char*> out(argv + at, argv + words);
  out.insert(out.end(), argv + 1, argv + at);
  out.insert(out.end(), argv + words, argv + argc);
  out.push_back(nullptr);
  return out;
}

// Changes the current folder of the whole process, so relative paths mean something else
// afterwards. An empty problem means success, including when no folder was asked for and nothing
// changed.
FolderProblem EnterFolderOf(const GlobalOptions& g, Language language) {
  std::string folder;
  if (g.userFolder) {
    const std::filesystem::path user = UserFolderPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (user.empty()) return {CliText(language, CliMessage::kUserFolderNeedsHome), kExitTrouble};
    const std::vector<std::filesystem::path> candidates = ShippedFolderCandidates();
    const std::optional<std::filesystem::path> shipped = FindShippedFolder(candidates);
    std::string error = PrepareUserFolder(user, shipped, language);
    if (!error.empty()) {
      // Only when no shipped folder was found does the message also list the places tried.
      if (!shipped) {
        std::string folders;
        for (std::size_t i = 0; i < candidates.size(); ++i)
          folders += (i ? ", \"" : "\"") + candidates[i].string() + "\"";
        error = CliText(language, CliMessage::kLookedIn, {error, folders});
      }
      return {error, kExitTrouble};
    }
    folder = user.string();
  } else if (g.dir) {
    folder = *g.dir;
  }
  if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
    // errno is turned into text at once, before building the message can overwrite it. A folder
    // named by the user counts as a mistake, the user folder as trouble.
    const std::string why = std::strerror(errno);
    return {CliText(language, CliMessage::kCannotWorkIn, {folder, why}), g.userFolder ? kExitTrouble : kExitMistake};
  }
  return {};
}

}  // namespace velomi::cli
