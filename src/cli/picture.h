// The picture of a view as the tools write it: a plane picture (escape-time, Newton) row by row at
// any size, or an orbit or chaos-game picture drawn by the program's own renderer on its screen.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/program_state.h"
#include "platform/front_end.h"
#include "platform/platform.h"

namespace velomi::cli {

struct PictureOptions {
  int threads = 0;          // 0: one per CPU the process may use
  std::int64_t points = 0;  // attractor and IFS views: points to draw (0: the default)
  std::uint64_t seed = 1;   // attractor and IFS views: the random numbers
  // IFS views: the screen they are drawn on, when not the one of their graphics mode (--size).
  std::optional<std::pair<int, int>> screen;
};

// The threads a picture is computed on: o.threads, or one per CPU the process may use.
int PictureThreads(const PictureOptions& o);

// Points an attractor or IFS picture gets without --points on the screen of 640 x 480: about three
// seconds of the program's chaos game (make bench measures some 3.4 million points a second). A
// larger screen gets as many more as it has more pixels, at most 10^9 (DefaultPoints).
inline constexpr std::int64_t kDefaultPoints = 10000000;
std::int64_t DefaultPoints(int width, int height);

// --size WxH for the view `s` read from `path`: a plane view keeps its plane width (ResizePlaneView);
// an IFS view gets that width and height, as if typed on the setup screen, and is drawn on a screen
// of that size, where the program's own placement for the type (SetIfsPlacement) places it. The
// program plots attractors at fixed screen positions, so a larger screen would hold the same
// points: for them --size is a ToolError.
void ResizeView(ProgramState& s, const std::string& path, int width, int height, PictureOptions& o);

// The size of the picture of `s`: the view's size for a plane view, the screen of its graphics
// mode for the others (they draw at screen positions), or the screen of `o`.
void PictureSize(const ProgramState& s, const PictureOptions& o, int& width, int& height);

// Draws the attractor or IFS picture of `s` by the program's renderer from the start of a run, on
// the screen PictureSize gives, over the keyboard `keys` (the renderers test it twice after every
// point and stop once a test finds a key; the key read then is 0xFF, which no tool takes).
// `screen` is called with the platform before the first point (done false) and after the last
// (done true), for the screen's pixels. DrawPicture draws its points through it.
void DrawPointPicture(const ProgramState& s, const PictureOptions& o, FrontEnd& keys,
                      const std::function<void(const Platform& io, bool done)>& screen);

// Hands the picture of `s` to `row` one row at a time, top to bottom (row number, width colour
// numbers). `progress` is told how many rows are done. Plane pictures keep only a band of rows.
void DrawPicture(const ProgramState& s, const PictureOptions& o,
                 const std::function<void(int, const std::uint8_t*)>& row, const std::function<void(int)>& progress);

// The colour cycling of a picture as an animated GIF: `frames` frames of the same colour numbers,
// each with the colours of `colours` rotated one step further, `delay` hundredths of a second
// apart, looping; `framesDone` is told how many are written. False on any failure. The delay of
// the cycle tool's --speed (the digit pressed during the rotation; none: the start speed):
int CycleFrameDelay(std::optional<int> speed);
bool WriteCycleGif(const std::string& path, int width, int height, const std::vector<std::uint8_t>& pixels,
                   PaletteStore colours, int frames, int delay, const std::function<void(int)>& framesDone);

}  // namespace velomi::cli
