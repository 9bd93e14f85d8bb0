// The one command-line reader of the program and of every tool.
//
// A command's options are rows of a table (`OptionRow<Args>`: name, another spelling, whether it
// takes a value, what it sets, and its words for the usage text in both languages); the reader
// walks the arguments against the rows of the global options (`GlobalRows`, taken by every
// command) and of the command's own. "--name VALUE", "--name=VALUE" and flags are read; a word
// that starts with '-' and names no row is an unknown option, any other word goes to the command.
// No option takes an empty value. Mistakes are thrown as UsageError, worded by the command in its
// language.
//
// The global options (--lang, --dir, --user-folder, --threads) may also stand before a tool's
// name: `velomi --lang en info 1.fid` runs `info 1.fid --lang en` (see SubcommandCommandLine).
#pragma once

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/messages.h"
#include "platform/language.h"

namespace velomi::cli {

// The exit codes of the program and of every tool.
enum ExitCode : int {
  kExitDone = 0,     // done (the program also ends with the code of a run-time error)
  kExitTrouble = 1,  // a file cannot be read or written, no window, no user folder
  kExitMistake = 2,  // a command-line mistake, a malformed input, an output that may not be replaced
};

// A command-line mistake: the message is printed in the language of the run, after "velomi: "
// (the program, palette) or "velomi NAME: " (the picture tools); exit code kExitMistake.
struct UsageError {
  UsageError(CliMessage what, std::vector<std::string> args = {}) : what(what), args(std::move(args)) {}
  std::string Text(Language language) const { return CliText(language, what, args); }
  CliMessage what;
  std::vector<std::string> args;
};

// What every command takes: the language, the folder to work in, the drawing threads.
struct GlobalOptions {
  std::optional<Language> lang;
  std::optional<std::string> dir;
  bool userFolder = false;
  std::optional<int> threads;
};

// Which runs of the program an option belongs to; giving a window option to --headless, or a
// headless option without it, is a usage error. Tools' options are all Any.
enum class OptionScope { Any, Window, Headless };

// A text of the usage in both languages.
struct Words {
  std::string_view english, swedish;
  std::string_view In(Language language) const { return language == Language::kEnglish ? english : swedish; }
};

template <typename Args>
struct OptionRow {
  std::string_view name;   // "--dir"
  std::string_view alias;  // another spelling ("-h", "-o"), or empty
  bool takesValue;
  OptionScope scope;
  // Whether the option was given already ("--dir is given twice"); null when it may repeat.
  bool (*given)(const Args& a);
  // Stores the option; `value` is empty for an option without a value. Throws UsageError.
  void (*apply)(Args& a, const std::string& option, const std::string& value);
  // The name of the value ("DIR" / "MAPP") and what the option does, as the usage text lists it
  // (its lines split by '\n'). Empty for rows no usage text lists.
  Words value = {};
  Words help = {};
  // Reading stops after this option (--help of a tool: nothing after it is looked at).
  bool stops = false;
};

// A whole number from `low` to `high`, or a UsageError naming the option.
template <typename T>
T ParseNumber(const std::string& option, const std::string& text, T low, T high) {
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high)
    throw UsageError(CliMessage::kNeedsWholeNumber, {option, std::to_string(low), std::to_string(high), text});
  return value;
}

// "WxH" (or "WXH"), each side a whole number from 1 to `largest`, or a UsageError naming the option.
std::pair<int, int> ParseSides(const std::string& option, const std::string& text, int largest);

// The rows of the global options, for any command whose arguments derive from GlobalOptions.
void ApplyGlobalDir(GlobalOptions& g, const std::string& option, const std::string& value);
void ApplyGlobalLanguage(GlobalOptions& g, const std::string& option, const std::string& value);
void ApplyGlobalThreads(GlobalOptions& g, const std::string& option, const std::string& value);
// The usage words of --user-folder, --dir, --lang and --threads, in that order.
extern const Words kGlobalValues[4];
extern const Words kGlobalHelp[4];
template <typename Args>
std::span<const OptionRow<Args>> GlobalRows() {
  using S = OptionScope;
  using V = const std::string&;
  static const OptionRow<Args> rows[] = {
      {"--user-folder", "", false, S::Any, nullptr,
       [](Args& a, V, V) { static_cast<GlobalOptions&>(a).userFolder = true; }, kGlobalValues[0], kGlobalHelp[0]},
      {"--dir", "", true, S::Any, [](const Args& a) { return static_cast<const GlobalOptions&>(a).dir.has_value(); },
       [](Args& a, V o, V v) { ApplyGlobalDir(a, o, v); }, kGlobalValues[1], kGlobalHelp[1]},
      {"--lang", "", true, S::Any, [](const Args& a) { return static_cast<const GlobalOptions&>(a).lang.has_value(); },
       [](Args& a, V o, V v) { ApplyGlobalLanguage(a, o, v); }, kGlobalValues[2], kGlobalHelp[2]},
      {"--threads", "", true, S::Any,
       [](const Args& a) { return static_cast<const GlobalOptions&>(a).threads.has_value(); },
       [](Args& a, V o, V v) { ApplyGlobalThreads(a, o, v); }, kGlobalValues[3], kGlobalHelp[3]},
  };
  return rows;
}

// What the reader saw besides the options' own effects.
struct ReadSummary {
  bool windowOption = false, headlessOption = false;  // an option of that scope was given
  bool stopped = false;                               // a `stops` row ended the reading
};

// The row of `tables` that `arg` names (its name or alias), or null.
template <typename Args>
const OptionRow<Args>* FindRow(std::initializer_list<std::span<const OptionRow<Args>>> tables, std::string_view arg) {
  for (const auto& table : tables)
    for (const OptionRow<Args>& row : table)
      if (arg == row.name || (!row.alias.empty() && arg == row.alias)) return &row;
  return nullptr;
}

// Reads argv[1..argc) against `tables` into `a`. A word that is no option (empty, or not starting
// with '-') goes to `word` (which may throw); without `word` it is an unknown option.
template <typename Args>
ReadSummary ReadCommandLine(std::initializer_list<std::span<const OptionRow<Args>>> tables, int argc, char** argv,
                            Args& a, void (*word)(Args& a, const std::string& word) = nullptr) {
  ReadSummary seen;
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
    const OptionRow<Args>* row = FindRow(tables, arg);
    if (!row) {
      if (word && (arg.empty() || arg[0] != '-')) {
        word(a, argv[i]);
        continue;
      }
      throw UsageError(CliMessage::kUnknownOption, {argv[i]});
    }
    std::string value;
    if (row->takesValue) {
      if (row->given && row->given(a)) throw UsageError(CliMessage::kGivenTwice, {arg});
      if (inlineValue)
        value = *inlineValue;
      else if (i + 1 >= argc)
        throw UsageError(CliMessage::kNeedsValue, {arg});
      else
        value = argv[++i];
    } else if (inlineValue) {
      throw UsageError(CliMessage::kTakesNoValue, {arg});
    }
    row->apply(a, arg, value);
    // No option takes an empty value ("--state-dump=", "-o ''"): the row's own check speaks first
    // (--dir needs a folder, --threads a whole number), else it needs a value.
    if (row->takesValue && value.empty()) throw UsageError(CliMessage::kNeedsValue, {arg});
    seen.windowOption = seen.windowOption || row->scope == OptionScope::Window;
    seen.headlessOption = seen.headlessOption || row->scope == OptionScope::Headless;
    if (row->stops) {
      seen.stopped = true;
      break;
    }
  }
  return seen;
}

// The combinations of the global options: --user-folder and --dir exclude each other.
void CheckGlobals(const GlobalOptions& g);

// The language of the run: --lang, else the environment variable VELOMI_LANG (`env`, null when it
// is not set), else the locale's (LanguageOfEnvironment, platform/language.h). An unknown name in VELOMI_LANG is a
// UsageError.
Language ChooseLanguage(const GlobalOptions& o, const char* env);

// The usage text's list of options: for each row of `listed` (found in `tables` by name), the
// name and value's name in a column of 19 characters after two spaces, then its help, whose
// further lines stand under its first.
std::string OptionListLine(std::string_view name, std::string_view value, std::string_view help);

template <typename Args>
std::string OptionList(std::initializer_list<std::span<const OptionRow<Args>>> tables,
                       std::span<const std::string_view> listed, Language language) {
  std::string text;
  for (std::string_view name : listed)
    if (const OptionRow<Args>* row = FindRow(tables, name))
      text += OptionListLine(row->name, row->value.In(language), row->help.In(language));
  return text;
}

// The arguments a subcommand runs with when global options stand before its name: the subcommand's
// name (and, for `palette`, its action word) first, then the global options, then the rest. The
// index of the subcommand's name in argv is `at`.
std::vector<char*> SubcommandCommandLine(int argc, char** argv, int at, int leadingWords);
// The index of the first argument after the global options that open argv (1 when none do).
int AfterLeadingGlobals(int argc, char** argv);

// Works in --dir or the user folder (made when missing). An empty text when done, else the message
// (in `language`) and the exit code: kExitMistake for --dir, kExitTrouble for the user folder.
struct FolderProblem {
  std::string message;
  int code = kExitDone;
};
FolderProblem EnterFolderOf(const GlobalOptions& g, Language language);

}  // namespace velomi::cli
