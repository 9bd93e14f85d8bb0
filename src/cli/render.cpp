// velomi render VIEW -o OUT.png: a saved view as a picture of any size.
#include <cstdio>

#include "cli/picture.h"
#include "cli/tool_args.h"
#include "cli/tools.h"
#include "cli/view_tools.h"
#include "core/kinds.h"
#include "platform/png_writer.h"
#include "storage/view_record.h"
#if VELOMI_HAVE_DEEP
#include "deep/deep_picture.h"
#include "deep/program_view.h"
#endif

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
    {"--size",
     "",
     true,
     OptionScope::Any,
     nullptr,
     [](RenderArgs& a, V o, V v) {
       int w = 0, h = 0;
       ParseSize(o, v, w, h);
       a.size = {w, h};
     },
     {"WxH", "BxH"}},
    {"--palette", "", true, OptionScope::Any, nullptr, [](RenderArgs& a, V, V v) { a.palette = v; }, {"FILE", "FIL"}},
    {"--rgb", "", false, OptionScope::Any, nullptr, [](RenderArgs& a, V, V) { a.rgb = true; }},
    {"--deep", "", false, OptionScope::Any, nullptr, [](RenderArgs& a, V, V) { a.deep = true; }},
    kPointsRow<RenderArgs>,
    kSeedRow<RenderArgs>,
    {"--quiet", "", false, OptionScope::Any, nullptr, [](RenderArgs& a, V, V) { a.quiet = true; }},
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
#if VELOMI_HAVE_DEEP
    if (a.deep) {
      if (!deep::DeepKindOf(s.fractalType)) throw Fail(CliMessage::kDeepKindOnly, {"\"" + a.view + "\""});
      try {
        deep::CheckView(deep::DeepViewOf(s));
      } catch (const deep::DeepViewError& e) {
        throw deep::DeepViewFailure(a.view, e);
      }
    }
#else
    if (a.deep) throw Fail(CliMessage::kNoDeepEngine);
#endif
    std::string paletteName, note;
    const PaletteStore colours = ChooseColours(view, a.palette, paletteName, note);
    SetPaletteName(s, paletteName);
    if (!note.empty() && !a.quiet) std::fprintf(stderr, "velomi render: %s\n", note.c_str());

    int width = 0, height = 0;
    PictureSize(s, a.picture, width, height);
    OutputFile out(a.output);
    PngWriter png;
    const auto table = EightBitColours(colours);
    if (!png.Open(out.TempPath(), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                  a.rgb ? PngWriter::Format::kRgb : PngWriter::Format::kIndexed, table.data(), ViewPngTexts(s)))
      throw Fail(CliMessage::kCannotBeWritten, {"\"" + a.output + "\""}, kExitTrouble);
    // Plane pictures count pixels; point pictures the points drawn, all told when the picture is done.
    const bool plane = kind == Renderer::kEscapeTime || kind == Renderer::kNewton;
    const std::int64_t points = a.picture.points > 0 ? a.picture.points : DefaultPoints(width, height);
    const std::int64_t total = plane ? static_cast<std::int64_t>(width) * height : points;
    Progress progress("render", plane ? CliMessage::kUnitPixels : CliMessage::kUnitPoints, total, a.quiet);
    std::vector<std::uint8_t> rgbRow(a.rgb ? static_cast<std::size_t>(width) * 3 : 0);
    bool written = true;
    const auto draw = [&](const std::function<void(int, const std::uint8_t*)>& row,
                          const std::function<void(int)>& done) {
#if VELOMI_HAVE_DEEP
      if (a.deep) return deep::DrawDeepPicture(s, a.picture.threads, row, done);
#endif
      DrawPicture(s, a.picture, row, done);
    };
    draw(
        [&](int, const std::uint8_t* row) {
          if (!written) return;
          if (a.rgb) {
            for (int x = 0; x < width; ++x)
              for (int c = 0; c < 3; ++c) rgbRow[3 * static_cast<std::size_t>(x) + c] = table[3 * row[x] + c];
            row = rgbRow.data();
          }
          written = png.WriteRow(row);
        },
        [&](int rows) { progress.Advance(plane ? static_cast<std::int64_t>(rows) * width : total); });
    if (!png.Finish() || !written || !out.Commit())
      throw Fail(CliMessage::kCannotBeWritten, {"\"" + a.output + "\""}, kExitTrouble);
    progress.Finish(a.output + ", " + std::to_string(width) + " x " + std::to_string(height));
    return kExitDone;
  });
}

}  // namespace velomi::cli
