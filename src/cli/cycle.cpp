// velomi cycle VIEW -o OUT.gif: the palette rotation of a picture as an animated GIF.
#include <gif_lib.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "cli/picture.h"
#include "cli/tool_args.h"
#include "cli/tools.h"
#include "cli/view_tools.h"
#include "colour/rotation.h"
#include "core/kinds.h"
#include "platform/screenshot.h"

namespace velomi::cli {

namespace {

// The frame delay in hundredths of a second: the pause per step of the speed, at least one (a step
// also waits for the next display frame).
int FrameDelay(std::optional<int> speed) {
  // The key character is '0' plus the speed, so a speed must be a single digit; the --speed row
  // lets only 0 to 9 through. Without a speed the start delay holds.
  const i16 delay =
      speed ? RotationDelayOfKey(static_cast<u8>('0' + *speed), kStartRotationDelay) : kStartRotationDelay;
  const int pauseMs = 2 * delay;
  // Adding 5 before dividing by 10 rounds milliseconds to the nearest hundredth: a delay of 13
  // gives 26 ms and so 3, a delay of 12 gives 24 ms and so 2. A delay of 0 would give 0, which the
  // lower bound lifts to 1.
  return std::max(1, (pauseMs + 5) / 10);
}

// The map belongs to the caller, who frees it with GifFreeMapObject; it is null when giflib has no
// memory for it. giflib copies the local array, so that may go out of scope.
ColorMapObject* MapOf(const PaletteStore& p) {
  GifColorType colours[256];
  for (std::size_t i = 0; i < 256; ++i) colours[i] = {DacTo8Bit(p.red[i]), DacTo8Bit(p.green[i]), DacTo8Bit(p.blue[i])};
  return GifMakeMapObject(256, colours);
}

}  // namespace

int CycleFrameDelay(std::optional<int> speed) { return FrameDelay(speed); }

// Writes the same pixels for every frame and animates only the colour tables. `colours` is taken
// by value because the loop rotates it; `framesDone` must hold a function, since it is called
// without a check.
bool WriteCycleGif(const std::string& path, int width, int height, const std::vector<std::uint8_t>& pixels,
                   PaletteStore colours, int frames, int delay, const std::function<void(int)>& framesDone) {
  int error = 0;
  // With false an existing file is overwritten instead of refused.
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  // Extensions belong to GIF89a, and the version is written with the screen descriptor, so this
  // must come before it.
  EGifSetGifVersion(gif, true);
  bool ok = true;
  ColorMapObject* global = MapOf(colours);
  ok = ok && global && EGifPutScreenDesc(gif, width, height, 8, 0, global) == GIF_OK;
  // giflib keeps its own copy of the map, and freeing null does nothing, so this is right on
  // success and on failure.
  GifFreeMapObject(global);
  // Endless repetition (the application extension browsers read).
  static const GifByteType kLoopName[] = "NETSCAPE2.0";
  // Sub-block number 1, then the repeat count as two bytes, low byte first; a count of 0 means
  // without end.
  static const GifByteType kLoopForever[] = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, 11, kLoopName) == GIF_OK && EGifPutExtensionBlock(gif, 3, kLoopForever) == GIF_OK &&
       EGifPutExtensionTrailer(gif) == GIF_OK;
  for (int k = 0; ok && k < frames; ++k) {
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, delay, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    // Frame k shows the colours rotated k times, so the first frame has the picture's own colours.
    ColorMapObject* local = MapOf(colours);
    ok = local && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, width, height, false, local) == GIF_OK;
    GifFreeMapObject(local);
    // The map has 256 entries, so pixels are 8 bits deep and each palette index passes unchanged.
    for (int y = 0; ok && y < height; ++y)
      ok = EGifPutLine(gif, const_cast<GifPixelType*>(pixels.data() + static_cast<std::size_t>(y) * width), width) ==
           GIF_OK;
    RotateColoursOnce(colours);
    framesDone(k + 1);
  }
  // The close stands first in the condition so that it also runs after an earlier failure: it ends
  // the file and frees `gif`.
  return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

namespace {

using V = const std::string&;
// No row here has a `given` check, so when --output, --speed or --frames is repeated the last
// value holds.
constexpr OptionRow<CycleArgs> kCycleRows[] = {
    kHelpRow<CycleArgs>,
    {"--output",
     "-o",
     true,
     OptionScope::Any,
     nullptr,
     [](CycleArgs& a, V, V v) { a.output = v; },
     {"OUT.gif", "UT.gif"}},
    kSizeRow<CycleArgs>,
    {"--speed",
     "",
     true,
     OptionScope::Any,
     nullptr,
     [](CycleArgs& a, V o, V v) { a.speed = ParseNumber<int>(o, v, 0, 9); },
     {"0..9", "0..9"}},
    {"--frames",
     "",
     true,
     OptionScope::Any,
     nullptr,
     [](CycleArgs& a, V o, V v) { a.frames = ParseNumber<int>(o, v, 1, 10000); },
     {"N", "N"}},
    kPaletteRow<CycleArgs>,
    kPointsRow<CycleArgs>,
    kSeedRow<CycleArgs>,
    kQuietRow<CycleArgs>,
    {"--force", "", false, OptionScope::Any, nullptr, [](CycleArgs& a, V, V) { a.force = true; }},
};

}  // namespace

ToolRows<CycleArgs> CycleRows() { return kCycleRows; }

CycleArgs ParseCycleArgs(int argc, char** argv, bool& help) {
  CycleArgs a;
  ReadToolArgs<CycleArgs>(kCycleRows, argc, argv, a, [](CycleArgs& a, V word) {
    // A second word is refused by looking at whether `input` is filled, so an empty first word
    // counts as no view.
    if (!a.input.empty()) throw Fail(CliMessage::kOneViewOnly, {a.input, word});
    a.input = word;
  });
  help = a.help;
  // Help returns before the checks below, so --help works without a view or an output.
  if (help) return a;
  a.picture.threads = a.threads.value_or(0);
  if (a.input.empty()) throw Fail(CliMessage::kWhichView);
  if (a.output.empty()) throw Fail(CliMessage::kGifOutputMissing);
  return a;
}

int RunCycle(int argc, char** argv) {
  return RunTool("cycle", argc, argv, [&]() {
    bool help = false;
    CycleArgs a = ParseCycleArgs(argc, argv, help);
    if (help) {
      std::fputs(Say(CliMessage::kCycleUsage).c_str(), stdout);
      return kExitDone;
    }
    EnterToolFolder(a);
    const std::string& input = a.input;
    const std::string& output = a.output;
    const std::optional<std::pair<int, int>>& size = a.size;
    const std::optional<std::string>& palette = a.palette;
    const int frames = a.frames;
    const bool quiet = a.quiet;
    PictureOptions& picture = a.picture;
    LoadedView view = ReadView(input);
    ProgramState& s = view.state;
    static_assert(kLargestSide <= 65535, "a GIF is at most 65535 on a side");
    // Resizing changes the state, so it must come before PictureSize measures the picture.
    if (size) ResizeView(s, input, size->first, size->second, picture);
    std::string paletteName, note;
    const PaletteStore colours = ChooseColours(view, palette, paletteName, note);
    if (!note.empty() && !quiet) std::fprintf(stderr, "velomi cycle: %s\n", note.c_str());
    int width = 0, height = 0;
    PictureSize(s, picture, width, height);
    // Never anything but a regular file, and an existing one only with --force.
    if (!a.force) RefuseExistingOutput(output);
    OutputFile out(output, a.force ? Replace::kRegularFile : Replace::kNever);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    DrawPicture(
        s, picture,
        [&](int y, const std::uint8_t* row) {
          // Each row is placed by its own y, so the result does not depend on the order in which
          // rows arrive.
          std::copy(row, row + width, pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
        },
        [](int) {});
    Progress progress("cycle", CliMessage::kUnitFrames, frames, quiet);
    if (!WriteCycleGif(out.TempPath(), width, height, pixels, colours, frames, FrameDelay(a.speed),
                       [&](int done) { progress.Advance(done); }))
      throw out.WriteFailed(errno);
    // Reached only when the GIF was written and closed in full at the temporary path.
    out.CommitOrFail();
    progress.Finish(
        Say(CliMessage::kFramesMade, {output, std::to_string(frames), std::to_string(width), std::to_string(height)}));
    return kExitDone;
  });
}

}  // namespace velomi::cli
