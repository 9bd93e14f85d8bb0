// velomi render VIEW -o OUT.png: a saved view as a picture of any size.
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>

#include "cli/engine_choice.h"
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
// "--limit auto" is stored as 0. A typed number starts at 1, so 0 cannot come from one, and an
// option not given leaves the limit unset; PlanDeepPicture tells the three cases apart.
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
    {"--deep", "", false, OptionScope::Any, nullptr, [](RenderArgs& a, V, V) { a.deep = true; }},
    {"--limit",
     "",
     true,
     OptionScope::Any,
     nullptr,
     [](RenderArgs& a, V o, V v) { a.limit = v == "auto" ? 0 : ParseNumber<std::int64_t>(o, v, 1, view::kMostLimit); },
     {"N|auto", "N|auto"}},
    {"--check", "", false, OptionScope::Any, nullptr, [](RenderArgs& a, V, V) { a.check = true; }},
    kPointsRow<RenderArgs>,
    kSeedRow<RenderArgs>,
    kQuietRow<RenderArgs>,
    {"--force", "", false, OptionScope::Any, nullptr, [](RenderArgs& a, V, V) { a.force = true; }},
};

// The deep engine's view of a picture to draw.
struct DeepPlan {
#if VELOMI_HAVE_DEEP
  // Without the deep engine the struct is empty but still exists, so the functions that take a
  // plan keep one signature in both builds.
  deep::DeepView view;
  bool check = false;
#endif
};

// Whether the deep engine draws the picture, and its view: `source` and `asRead` the view as read,
// `s` as drawn (resized).
std::optional<DeepPlan> PlanDeepPicture(const view::View& source, const ProgramState& asRead, const ProgramState& s,
                                        const RenderArgs& a) {
#if VELOMI_HAVE_DEEP
  const std::string quoted = "\"" + a.view + "\"";
  // For kinds the deep engine cannot draw, its options are refused instead of ignored, --deep
  // first. No plan then means that DrawPicture does the work.
  if (!deep::DeepKindOf(asRead.fractalType)) {
    if (a.deep) throw Fail(CliMessage::kDeepKindOnly, {quoted});
    if (a.limit) throw Fail(CliMessage::kLimitNeedsDeep);
    if (a.check) throw Fail(CliMessage::kCheckNeedsDeep);
    RefuseBeyondField(source, a.view);
    return std::nullopt;
  }
  try {
    // --limit and --check do not call in the deep engine by themselves: they need --deep or a view
    // for which DeepEngineDraws chooses it.
    if (!a.deep && !DeepEngineDraws(source, asRead, a.view)) {
      if (a.limit) throw Fail(CliMessage::kLimitNeedsDeep);
      if (a.check) throw Fail(CliMessage::kCheckNeedsDeep);
      return std::nullopt;
    }
    // Built from the view as read and resized afterwards, so the new size is worked out from the
    // source numbers and not from the already resized state.
    DeepPlan plan{deep::DeepViewOf(source, asRead), a.check};
    if (s.width != asRead.width || s.height != asRead.height)
      plan.view = deep::ResizedView(plan.view, s.width, s.height);
    // Comes after the resizing, so an automatic limit suits the view really drawn. CheckView
    // follows last and sees the final size and limit.
    if (a.limit) plan.view.maxIter = *a.limit > 0 ? *a.limit : deep::AutomaticLimit(plan.view);
    deep::CheckView(plan.view);
    return plan;
  } catch (const deep::DeepViewError& e) {
    throw deep::DeepViewFailure(a.view, e);
  }
#else
  (void)source;
  (void)asRead;
  (void)s;
  if (a.deep || a.limit || a.check) throw Fail(CliMessage::kNoDeepEngine);
  RefuseBeyondField(source, a.view);
  return std::nullopt;
#endif
}

void DrawPlannedDeepPicture(const DeepPlan& plan, const ProgramState& s, int threads,
                            const std::function<void(int, const std::uint8_t*)>& row,
                            const std::function<void(int)>& done) {
#if VELOMI_HAVE_DEEP
  // Only the two colouring methods come from the state; place, size and limit are in the plan.
  deep::DrawDeepPicture(plan.view, s.insideMethod, s.outsideMethod, threads, row, done, plan.check);
#else
  (void)plan;
  (void)s;
  (void)threads;
  (void)row;
  (void)done;
#endif
}

}  // namespace

ToolRows<RenderArgs> RenderRows() { return kRenderRows; }

RenderArgs ParseRenderArgs(int argc, char** argv, bool& help) {
  RenderArgs a;
  // The callback receives the words that are not options: the first is the view, a second one is
  // an error.
  ReadToolArgs<RenderArgs>(kRenderRows, argc, argv, a, [](RenderArgs& a, V word) {
    if (!a.view.empty()) throw Fail(CliMessage::kOneViewOnly, {a.view, word});
    a.view = word;
  });
  // Help returns before the checks for missing arguments, so "render --help" works without a view
  // or an output.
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
    // Copied before ResizeView changes the state in place; PlanDeepPicture compares the two sizes
    // to see whether to resize its own view.
    const ProgramState asRead = s;
    // Must precede PictureSize, since for an IFS view it also sets the screen that PictureSize
    // reads.
    if (a.size) ResizeView(s, a.view, a.size->first, a.size->second, a.picture);
    // The deep engine draws a Mandelbrot, Julia or Dubbelhelix view with --deep, and by itself one whose numbers
    // have more digits than doubles hold and need them (BeyondDoubles).
    const std::optional<DeepPlan> deep = PlanDeepPicture(view.view, asRead, s, a);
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
    // Three bytes for each colour number, used as the PNG's palette or, with --rgb, to expand the
    // rows below.
    const auto table = EightBitColours(colours);
    if (!png.Open(out.TempPath(), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                  a.rgb ? PngWriter::Format::kRgb : PngWriter::Format::kIndexed, table.data(),
                  view::PictureTexts(s, view.whole ? std::optional(view.view) : std::nullopt),
                  PngPieces{.threads = PictureThreads(a.picture)}))
      throw out.WriteFailed(errno);
    // Plane pictures count pixels; point pictures the points drawn, all told when the picture is done.
    const bool plane = kind == Renderer::kEscapeTime || kind == Renderer::kNewton;
    const std::int64_t points = a.picture.points > 0 ? a.picture.points : DefaultPoints(width, height);
    // A 640 x 480 plane picture totals 307200, and 100 finished rows report 64000. Point pictures
    // report once, with the full total.
    const std::int64_t total = plane ? static_cast<std::int64_t>(width) * height : points;
    Progress progress("render", plane ? CliMessage::kUnitPixels : CliMessage::kUnitPoints, total, a.quiet);
    // One buffer serves all rows, and it stays empty without --rgb.
    std::vector<std::uint8_t> rgbRow(a.rgb ? static_cast<std::size_t>(width) * 3 : 0);
    const auto draw = [&](const std::function<void(int, const std::uint8_t*)>& row,
                          const std::function<void(int)>& done) {
      if (deep) return DrawPlannedDeepPicture(*deep, s, a.picture.threads, row, done);
      DrawPicture(s, a.picture, row, done);
    };
    draw(
        [&](int, const std::uint8_t* row) {
          if (a.rgb) {
            // Colour number 5 at x = 2 copies table bytes 15..17 to row bytes 6..8.
            for (int x = 0; x < width; ++x)
              for (int c = 0; c < 3; ++c) rgbRow[3 * static_cast<std::size_t>(x) + c] = table[3 * row[x] + c];
            row = rgbRow.data();
          }
          // A row that cannot be written ends the work at once: no further row is computed.
          if (!png.WriteRow(row)) throw out.WriteFailed(errno);
        },
        [&](int rows) { progress.Advance(plane ? static_cast<std::int64_t>(rows) * width : total); });
    // The output is committed only after the PNG is complete; a failure up to here throws past the
    // commit.
    if (!png.Finish()) throw out.WriteFailed(errno);
    out.CommitOrFail();
    progress.Finish(a.output + ", " + std::to_string(width) + " x " + std::to_string(height));
    return kExitDone;
  });
}

}  // namespace velomi::cli
