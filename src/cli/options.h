// The command line of the program itself (no subcommand): its options, their table and the parser.
//
// Every option is one row of the table in program_options.cpp (name, whether it takes a value,
// which front end it belongs to, what it sets). A new option gets a field in `Options`, its row
// (or its own file defining an `OptionSpec`, listed in the table by one line), and a line of the
// usage text.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/messages.h"
#include "platform/language.h"

namespace velomi::cli {

struct Options {
  bool headless = false;
  bool help = false;
  bool version = false;
  bool userFolder = false;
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
  std::optional<Language> lang;
  bool noMouse = false;
  bool noStatus = false;
  std::optional<std::string> statusDump;
};

// A command-line mistake: the message is printed after "velomi: " in the language of the run, and
// the run ends with exit code 2.
struct UsageError {
  UsageError(CliMessage what, std::vector<std::string> args = {}) : what(what), args(std::move(args)) {}
  std::string Text(Language language) const { return CliText(language, what, args); }
  CliMessage what;
  std::vector<std::string> args;
};

// Which runs an option belongs to; giving a window option to --headless, or a headless option
// without it, is a usage error.
enum class OptionScope { Any, Window, Headless };

struct OptionSpec {
  std::string_view name;   // "--dir"
  std::string_view alias;  // another spelling ("-h"), or empty
  bool takesValue;
  OptionScope scope;
  // Whether the option was given already ("--dir is given twice"); null when it may repeat.
  bool (*given)(const Options& o);
  // Stores the option; `value` is empty for an option without a value. Throws UsageError.
  void (*apply)(Options& o, const std::string& option, const std::string& value);
};

// The options of the program, in the order of the usage text.
std::span<const OptionSpec> ProgramOptions();
// The usage text of --help.
const char* UsageText(Language language);

// The language of the run: --lang, else the environment variable VELOMI_LANG (`env`, null when it
// is not set), else Swedish. An unknown name in VELOMI_LANG is a UsageError.
Language ChooseLanguage(const Options& o, const char* env);

// Reads "--name VALUE", "--name=VALUE" and flags against `table`; then checks the combinations.
Options ParseOptions(std::span<const OptionSpec> table, int argc, char** argv);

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

}  // namespace velomi::cli
