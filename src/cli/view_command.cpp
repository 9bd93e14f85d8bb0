// velomi view VIEW [-o OUT] [--round]: a view from one of its files into another (.velomi or .fid).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "cli/tool_args.h"
#include "cli/tools.h"
#include "cli/view_tools.h"
#include "core/arith.h"
#include "storage/definition_file.h"
#include "storage/save_counter.h"
#include "view/view.h"

namespace velomi::cli {

namespace {

using V = const std::string&;
constexpr OptionRow<ViewArgs> kViewRows[] = {
    kHelpRow<ViewArgs>,
    {"--output", "-o", true, OptionScope::Any, nullptr, [](ViewArgs& a, V, V v) { a.output = v; }, {"OUT", "UT"}},
    {"--round", "", false, OptionScope::Any, nullptr, [](ViewArgs& a, V, V) { a.round = true; }},
};

bool EndsWith(std::string name, const char* ending) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string e = ending;
  return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
}

// The numbers of the view a .fid would round, in words.
std::string LossList(const std::vector<view::DigitLoss>& losses) {
  std::string list;
  for (const view::DigitLoss& loss : losses) {
    if (!list.empty()) list += ", ";
    const std::string name = loss.field == "paramRe"   ? "parameter re"
                             : loss.field == "paramIm" ? "parameter im"
                                                       : loss.field;
    list += loss.field == "ifs" ? Say(CliMessage::kViewLossIfs)
                                : Say(CliMessage::kViewLossDigits, {name, std::to_string(loss.digits)});
  }
  return list;
}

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
    const std::string& input = a.input;
    const std::string& output = a.output;
    const bool velomi = !output.empty() && EndsWith(output, ".velomi");
    const view::ViewFile file = view::ReadViewFile(input);
    std::string text;
    if (velomi) {
      text = view::VelomiText(file.view);
    } else {
      // The lines of a .fid or a PNG as they stand; a view from .velomi text as the program writes it.
      if (file.lines.empty()) {
        if (view::LimitBeyondField(file.view))
          throw Fail(CliMessage::kFidLimit,
                     {"\"" + input + "\"", std::to_string(file.view.maxIter), std::to_string(view::kFieldLimit)});
        const std::vector<view::DigitLoss> losses = view::DefinitionLosses(file.view);
        if (!losses.empty() && !a.round)
          throw Fail(CliMessage::kViewLosesDigits, {"\"" + input + "\"", LossList(losses)});
      }
      std::vector<std::string> lines = file.lines.empty() ? view::DefinitionLines(file.view) : file.lines;
      lines.resize(13);
      for (const std::string& line : lines) text += line + "\r\n";
    }
    std::string written = output;
    if (output.empty()) {
      // The number a save would take: after the counter of velomi.mem, past the names taken; a
      // number another program takes meanwhile moves it on. The counter is left as it is.
      const std::optional<i16> number = WriteSavedView(Low16(static_cast<std::int64_t>(ReadSaveCounter()) + 1),
                                                       std::vector<std::uint8_t>(text.begin(), text.end()));
      if (!number) throw Fail(CliMessage::kNoFreeNumber, {}, kExitTrouble);
      written = DefinitionFileName(*number);
    } else {
      view::WriteText(text, output);
    }
    std::printf("%s\n", written.c_str());
    return kExitDone;
  });
}

}  // namespace velomi::cli
