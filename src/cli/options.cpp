/*
 * Fills an options record from the command line against a table of rows, then refuses combinations
 * that no single row can see: window options in a headless run, headless options outside one, and
 * a headless run with two sources of keys or none.
 */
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

}  // namespace

Options ParseOptions(std::span<const OptionSpec> table, int argc, char** argv) {
  Options o;
  const ReadSummary seen = ReadCommandLine<Options>({table}, argc, argv, o);
  const bool windowOption = seen.windowOption, headlessOption = seen.headlessOption;
  // Help or version returns before the checks, so neither fails over a bad combination beside it.
  if (o.help || o.version) return o;
  CheckGlobals(o);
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
