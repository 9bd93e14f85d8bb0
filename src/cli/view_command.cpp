// velomi view FILE.png [-o N.fid]: the view a PNG carries, back as a saved-view file.
#include <cstdint>
#include <cstdio>
#include <optional>

#include "cli/tool_args.h"
#include "cli/tools.h"
#include "cli/view_tools.h"
#include "core/arith.h"
#include "storage/definition_file.h"
#include "storage/save_counter.h"

namespace velomi::cli {

namespace {

using V = const std::string&;
constexpr OptionRow<ViewArgs> kViewRows[] = {
    kHelpRow<ViewArgs>,
    {"--output", "-o", true, OptionScope::Any, nullptr, [](ViewArgs& a, V, V v) { a.output = v; }, {"N.fid", "N.fid"}},
};

}  // namespace

ToolRows<ViewArgs> ViewRows() { return kViewRows; }

ViewArgs ParseViewArgs(int argc, char** argv, bool& help) {
  ViewArgs a;
  ReadToolArgs<ViewArgs>(kViewRows, argc, argv, a, [](ViewArgs& a, V word) {
    if (!a.input.empty()) throw Fail(CliMessage::kOneFileOnly, {a.input, word});
    a.input = word;
  });
  help = a.help;
  if (help) return a;
  if (a.input.empty()) throw Fail(CliMessage::kWhichFile);
  return a;
}

int RunViewTool(int argc, char** argv) {
  return RunTool("view", argc, argv, [&]() {
    bool help = false;
    const ViewArgs a = ParseViewArgs(argc, argv, help);
    if (help) {
      std::fputs(Say(CliMessage::kViewUsage).c_str(), stdout);
      return kExitDone;
    }
    EnterToolFolder(a);
    const std::vector<std::string> lines = ReadViewLines(a.input);
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    std::string written = a.output;
    if (a.output.empty()) {
      // The number a save would take: after the counter of velomi.mem, past the names taken; a
      // number another program takes meanwhile moves it on. The counter is left as it is.
      const std::optional<i16> number = WriteSavedView(Low16(static_cast<std::int64_t>(ReadSaveCounter()) + 1),
                                                       std::vector<std::uint8_t>(text.begin(), text.end()));
      if (!number) throw Fail(CliMessage::kNoFreeNumber, {}, kExitTrouble);
      written = DefinitionFileName(*number);
    } else {
      const OutputOutcome outcome = WriteWholeFile(a.output, text, Replace::kNever);
      if (outcome.problem == OutputProblem::kExists)
        throw Fail(CliMessage::kExistsNeverReplaced, {"\"" + a.output + "\""});
      if (!outcome.ok()) throw OutputError(a.output, outcome);
    }
    std::printf("%s\n", written.c_str());
    return kExitDone;
  });
}

}  // namespace velomi::cli
