// velomi view FILE.png [-o N.fid]: the view a PNG carries, back as a saved-view file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cli/tool_args.h"
#include "cli/tools.h"
#include "cli/view_tools.h"

namespace velomi::cli {

namespace {

// The name a save would take in the current folder: the number after the save counter of
// velomi.mem (0 when there is none), stepping past numbers whose file exists (letter case ignored).
std::string NextFreeName() {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto lower = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  std::vector<std::string> taken;
  int counter = 0;
  for (const auto& e : fs::directory_iterator(".", ec)) {
    const std::string name = lower(e.path().filename().string());
    taken.push_back(name);
    if (name == "velomi.mem") {
      std::ifstream in(e.path(), std::ios::binary);
      unsigned char bytes[2] = {0, 0};
      if (in.read(reinterpret_cast<char*>(bytes), 2)) counter = static_cast<std::int16_t>(bytes[0] | bytes[1] << 8);
    }
  }
  for (int tries = 0, n = counter; tries < 65536; ++tries) {
    n = n == 32767 ? -32768 : n + 1;
    const std::string name = std::to_string(n) + ".fid";
    if (std::find(taken.begin(), taken.end(), name) == taken.end()) return name;
  }
  throw Fail(CliMessage::kNoFreeNumber);
}

}  // namespace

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
    const std::string& input = a.input;
    std::string output = a.output;
    const std::vector<std::string> lines = ReadViewLines(input);
    if (output.empty()) output = NextFreeName();
    std::error_code ec;
    if (std::filesystem::exists(output, ec)) throw Fail(CliMessage::kExistsNeverReplaced, {"\"" + output + "\""});
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    OutputFile out(output);
    std::FILE* f = std::fopen(out.TempPath().c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f) ok = (std::fclose(f) == 0) && ok;
    if (!ok) throw Fail(CliMessage::kCannotBeWritten, {"\"" + output + "\""}, kExitTrouble);
    if (!out.Commit(false)) throw Fail(CliMessage::kExistsOrCannotWrite, {"\"" + output + "\""});
    std::printf("%s\n", output.c_str());
    return kExitDone;
  });
}

}  // namespace velomi::cli
