// velomi render VIEW -o OUT.png: a saved view as a picture of any size.
#include <cerrno>
#include <cstdio>

#include "cli/picture.h"
#include "cli/tool_args.h"
#include "cli/tools.h"
#include "cli/view_tools.h"
#include "core/kinds.h"
#include "platform/png_writer.h"
#include "storage/view_record.h"

namespace velomi::cli {

namespace {

using V = const std::string&;
constexpr OptionRow<RenderArgs> kRenderRows[] = {
    kHelpRow<RenderArgs>,
    {"--output",
     "-o",
     true,
     OptionScope::Any,
     nullptr,
     [](RenderArgs& a, V, V v) { a.output = v; },
     {"OUT.png", "UT.png"}},
    kSizeRow<RenderArgs>,
    kPaletteRow<RenderArgs>,
    {"--rgb", "", false, OptionScope::Any, nullptr, [](RenderArgs& a, V, V) { a.rgb = true; }},
    kPointsRow<RenderArgs>,
    kSeedRow<RenderArgs>,
    kQuietRow<RenderArgs>,
    {"--force", "", false, OptionScope::Any, nullptr, [](RenderArgs& a, V, V) { a.force = true; }},
};

}  // namespace

ToolRows<RenderArgs> RenderRows() { return kRenderRows; }

RenderArgs ParseRenderArgs(int argc, char** argv, bool& help) {
  RenderArgs a;
  ReadToolArgs<RenderArgs>(kRenderRows, argc, argv, a, [](RenderArgs& a, V word) {
    if (!a.view.empty()) throw Fail(CliMessage::kOneViewOnly, {a.view, word});
    a.view = word;
  });
  help = a.help;
  if (help) return a;
  a.picture.threads = a.threads.value_or(0);
  if (a.view.empty()) throw Fail(CliMessage::kWhichView);
  if (a.output.empty()) throw Fail(CliMessage::kPngOutputMissing);
  return a;
}

int RunRender(int argc, char** argv) {
  return RunTool("render", argc, argv, [&]() {
    bool help = false;
    RenderArgs a = ParseRenderArgs(argc, argv, help);
    if (help) {
      std::fputs(Say(CliMessage::kRenderUsage).c_str(), stdout);
      return kExitDone;
    }
    EnterToolFolder(a);
    LoadedView view = ReadView(a.view);
    ProgramState& s = view.state;
    const Renderer kind = KindOf(s.fractalType).renderer;
    if (a.size) ResizeView(s, a.view, a.size->first, a.size->second, a.picture);
    std::string paletteName, note;
    const PaletteStore colours = ChooseColours(view, a.palette, paletteName, note);
    SetPaletteName(s, paletteName);
    if (!note.empty() && !a.quiet) std::fprintf(stderr, "velomi render: %s\n", note.c_str());

    int width = 0, height = 0;
    PictureSize(s, a.picture, width, height);
    // Never anything but a regular file, and an existing one only with --force.
    if (!a.force) RefuseExistingOutput(a.output);
    OutputFile out(a.output, a.force ? Replace::kRegularFile : Replace::kNever);
    PngWriter png;
    const auto table = EightBitColours(colours);
    if (!png.Open(out.TempPath(), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                  a.rgb ? PngWriter::Format::kRgb : PngWriter::Format::kIndexed, table.data(),
                  view::PictureTexts(s, view.whole ? std::optional(view.view) : std::nullopt)))
      throw out.WriteFailed(errno);
    // Plane pictures count pixels; point pictures the points drawn, all told when the picture is done.
    const bool plane = kind == Renderer::kEscapeTime || kind == Renderer::kNewton;
    const std::int64_t points = a.picture.points > 0 ? a.picture.points : DefaultPoints(width, height);
    const std::int64_t total = plane ? static_cast<std::int64_t>(width) * height : points;
    Progress progress("render", plane ? CliMessage::kUnitPixels : CliMessage::kUnitPoints, total, a.quiet);
    std::vector<std::uint8_t> rgbRow(a.rgb ? static_cast<std::size_t>(width) * 3 : 0);
    DrawPicture(
        s, a.picture,
        [&](int, const std::uint8_t* row) {
          if (a.rgb) {
            for (int x = 0; x < width; ++x)
              for (int c = 0; c < 3; ++c) rgbRow[3 * static_cast<std::size_t>(x) + c] = table[3 * row[x] + c];
            row = rgbRow.data();
          }
          // A row that cannot be written ends the work at once: no further row is computed.
          if (!png.WriteRow(row)) throw out.WriteFailed(errno);
        },
        [&](int rows) { progress.Advance(plane ? static_cast<std::int64_t>(rows) * width : total); });
    if (!png.Finish()) throw out.WriteFailed(errno);
    out.CommitOrFail();
    progress.Finish(a.output + ", " + std::to_string(width) + " x " + std::to_string(height));
    return kExitDone;
  });
}

}  // namespace velomi::cli
