#include "cli/options.h"

namespace velomi::cli {
namespace {

// "--a, --b and --c": the names of the options of one scope, in table order.
std::string NamesOf(std::span<const OptionSpec> table, OptionScope scope) {
  std::string names;
  std::size_t count = 0, total = 0;
  for (const OptionSpec& spec : table) total += spec.scope == scope;
  for (const OptionSpec& spec : table) {
    if (spec.scope != scope) continue;
    if (count > 0) names += count + 1 == total ? " and " : ", ";
    names += spec.name;
    ++count;
  }
  return names;
}

const OptionSpec* Find(std::span<const OptionSpec> table, const std::string& arg) {
  for (const OptionSpec& spec : table)
    if (arg == spec.name || (!spec.alias.empty() && arg == spec.alias)) return &spec;
  return nullptr;
}

}  // namespace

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
    const OptionSpec* spec = Find(table, arg);
    if (!spec) throw UsageError{"unknown option \"" + std::string(argv[i]) + "\""};
    std::string value;
    if (spec->takesValue) {
      if (spec->given && spec->given(o)) throw UsageError{arg + " is given twice"};
      if (inlineValue)
        value = *inlineValue;
      else if (i + 1 >= argc)
        throw UsageError{arg + " needs a value"};
      else
        value = argv[++i];
    } else if (inlineValue) {
      throw UsageError{arg + " takes no value"};
    }
    spec->apply(o, arg, value);
    windowOption = windowOption || spec->scope == OptionScope::Window;
    headlessOption = headlessOption || spec->scope == OptionScope::Headless;
  }
  if (o.help || o.version) return o;
  if (o.userFolder && o.dir) throw UsageError{"give either --user-folder or --dir, not both"};
  if (o.headless) {
    if (windowOption) throw UsageError{NamesOf(table, OptionScope::Window) + " are for the window, not --headless"};
    if (o.keys && o.keysFile) throw UsageError{"give either --keys or --keys-file, not both"};
    if (!o.keys && !o.keysFile) throw UsageError{"--headless needs --keys SCRIPT or --keys-file FILE"};
  } else if (headlessOption) {
    throw UsageError{NamesOf(table, OptionScope::Headless) + " need --headless"};
  }
  return o;
}

}  // namespace velomi::cli
