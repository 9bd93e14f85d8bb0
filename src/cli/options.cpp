#include "cli/options.h"

namespace velomi::cli {
namespace {

// The names of the options of one scope, in table order.
std::vector<std::string> NamesOf(std::span<const OptionSpec> table, OptionScope scope) {
  std::vector<std::string> names;
  for (const OptionSpec& row : table)
    if (row.scope == scope) names.emplace_back(row.name);
  return names;
}

const OptionSpec* Find(std::span<const OptionSpec> table, const std::string& arg) {
  for (const OptionSpec& row : table)
    if (arg == row.name || (!row.alias.empty() && arg == row.alias)) return &row;
  return nullptr;
}

}  // namespace

Language ChooseLanguage(const Options& o, const char* env) {
  if (o.lang) return *o.lang;
  if (!env || !*env) return Language::kSwedish;
  if (auto language = LanguageByName(env)) return *language;
  throw UsageError(CliMessage::kNeedsLanguage, {"VELOMI_LANG", env});
}

Options ParseOptions(std::span<const OptionSpec> table, int argc, char** argv) {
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
    const OptionSpec* row = Find(table, arg);
    if (!row) throw UsageError(CliMessage::kUnknownOption, {argv[i]});
    std::string value;
    if (row->takesValue) {
      if (row->given && row->given(o)) throw UsageError(CliMessage::kGivenTwice, {arg});
      if (inlineValue)
        value = *inlineValue;
      else if (i + 1 >= argc)
        throw UsageError(CliMessage::kNeedsValue, {arg});
      else
        value = argv[++i];
    } else if (inlineValue) {
      throw UsageError(CliMessage::kTakesNoValue, {arg});
    }
    row->apply(o, arg, value);
    windowOption = windowOption || row->scope == OptionScope::Window;
    headlessOption = headlessOption || row->scope == OptionScope::Headless;
  }
  if (o.help || o.version) return o;
  if (o.userFolder && o.dir) throw UsageError(CliMessage::kUserFolderOrDir);
  if (o.headless) {
    if (windowOption) throw UsageError(CliMessage::kWindowOnly, NamesOf(table, OptionScope::Window));
    if (o.keys && o.keysFile) throw UsageError(CliMessage::kKeysOrKeysFile);
    if (!o.keys && !o.keysFile) throw UsageError(CliMessage::kHeadlessNeedsKeys);
  } else if (headlessOption) {
    throw UsageError(CliMessage::kHeadlessOnly, NamesOf(table, OptionScope::Headless));
  }
  return o;
}

}  // namespace velomi::cli
