// The picture of a view as the tools write it: a plane picture (escape-time, Newton) row by row at
// any size, or an orbit or chaos-game picture drawn by the program's own renderer on its screen.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/program_state.h"

namespace velomi::cli {

struct PictureOptions {
  int threads = 0;          // 0: one per CPU the process may use
  std::int64_t points = 0;  // attractor and IFS views: points to draw (0: the default)
  std::uint64_t seed = 1;   // attractor and IFS views: the random numbers
};

// Points an attractor or IFS picture gets without --points: about three seconds of the program's
// chaos game (make bench measures some 3.4 million points a second).
inline constexpr std::int64_t kDefaultPoints = 10000000;

// The size of the picture of `s`: the view's size for a plane view, the screen of its graphics
// mode for the others (they draw at screen positions).
void PictureSize(const ProgramState& s, int& width, int& height);

// Hands the picture of `s` to `row` one row at a time, top to bottom (row number, width colour
// numbers). `progress` is told how many rows are done. Plane pictures keep only a band of rows.
void DrawPicture(const ProgramState& s, const PictureOptions& o,
                 const std::function<void(int, const std::uint8_t*)>& row, const std::function<void(int)>& progress);

}  // namespace velomi::cli
