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

ViewArgs ParseViewArgs(int argc, char** argv, bool& help) {
  ViewArgs a;
  ArgReader args(argc, argv);
  std::string arg;
  while (args.Next(arg)) {
    if (arg == "--help" || arg == "-h") {
      help = true;
      return a;
    } else if (arg == "-o" || arg == "--output") {
      a.output = args.Value(arg);
    } else if (!arg.empty() && arg[0] == '-') {
      throw Fail(CliMessage::kUnknownOption, {arg});
    } else if (a.input.empty()) {
      a.input = arg;
    } else {
      throw Fail(CliMessage::kOneFileOnly, {a.input, arg});
    }
  }
  if (a.input.empty()) throw Fail(CliMessage::kWhichFile);
  return a;
}

int RunViewTool(int argc, char** argv) {
  return RunTool("view", argc, argv, [&]() {
    bool help = false;
    const ViewArgs a = ParseViewArgs(argc, argv, help);
    if (help) {
      std::fputs(Say(CliMessage::kViewUsage).c_str(), stdout);
      return 0;
    }
    const std::vector<std::string> lines = ReadViewLines(a.input);
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    std::string written = a.output;
    if (a.output.empty()) {
      // The number a save would take: after the counter of velomi.mem, past the names taken; a
      // number another program takes meanwhile moves it on. The counter is left as it is.
      const std::optional<i16> number = WriteSavedView(Low16(static_cast<std::int64_t>(ReadSaveCounter()) + 1),
                                                       std::vector<std::uint8_t>(text.begin(), text.end()));
      if (!number) throw Fail(CliMessage::kNoFreeNumber, {}, 1);
      written = DefinitionFileName(*number);
    } else {
      const OutputOutcome outcome = WriteWholeFile(a.output, text, Replace::kNever);
      if (outcome.problem == OutputProblem::kExists)
        throw Fail(CliMessage::kExistsNeverReplaced, {"\"" + a.output + "\""});
      if (!outcome.ok()) throw OutputError(a.output, outcome);
    }
    std::printf("%s\n", written.c_str());
    return 0;
  });
}

}  // namespace velomi::cli
