#include "engines/plane_rows.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "core/kinds.h"
#include "engines/escape_batch.h"
#include "engines/newton_batch.h"
#include "engines/render_threads.h"

namespace velomi {

namespace {

constexpr int kRun = 512;  // pixels a thread takes at a time

std::uint8_t ColourNumber(const EscapePixel& p) { return p.colour ? static_cast<std::uint8_t>(*p.colour & 0xFF) : 0; }
std::uint8_t ColourNumber(const NewtonPixel& p) { return p.drawn ? static_cast<std::uint8_t>(p.colour & 0xFF) : 0; }

}  // namespace

PlaneRows::PlaneRows(const ProgramState& s, int width, int threads)
    : newton_(KindOf(s.fractalType).renderer == Renderer::kNewton),
      escape_(EscapeViewOf(s)),
      step_(s.step),
      left_(s.left),
      top_(s.top),
      width_(width),
      threads_(std::max(1, threads)) {}

std::uint8_t PlaneRows::Pixel(int column, int row) const {
  const auto x = static_cast<i16>(column + 2), y = static_cast<i16>(row + 2);
  if (newton_) return ColourNumber(ComputeNewtonPixel(step_, left_, top_, x, y));
  return ColourNumber(ComputeEscapePixel(escape_, x, y));
}

void PlaneRows::Compute(int first, int count, std::uint8_t* out) {
  first_ = first;
  out_ = out;
  const std::int64_t runsPerRow = (width_ + kRun - 1) / kRun;
  runs_ = runsPerRow * count;
  std::atomic_ref<std::int64_t>(nextRun_).store(0);
  const int helpers = static_cast<int>(std::min<std::int64_t>(threads_ - 1, runs_));
  RenderPool& pool = RenderPool::Shared();
  if (helpers > 0) pool.Start(helpers, &PlaneRows::Run, this);
  Work();
  if (helpers > 0) pool.Wait();
}

void PlaneRows::Run(void* context) { static_cast<PlaneRows*>(context)->Work(); }

void PlaneRows::Work() {
  const std::int64_t runsPerRow = (width_ + kRun - 1) / kRun;
  ScanPoint points[kRun];
  EscapePixel escape[kRun];
  NewtonPixel newton[kRun];
  for (;;) {
    const std::int64_t run = std::atomic_ref<std::int64_t>(nextRun_).fetch_add(1);
    if (run >= runs_) return;
    const int row = static_cast<int>(run / runsPerRow);
    const int column = static_cast<int>(run % runsPerRow) * kRun;
    const int n = std::min(kRun, width_ - column);
    for (int i = 0; i < n; ++i)
      points[i] = ScanPoint{static_cast<i16>(column + i + 2), static_cast<i16>(first_ + row + 2)};
    std::uint8_t* dst = out_ + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) + column;
    if (newton_) {
      ComputeNewtonBatch(step_, left_, top_, points, static_cast<std::size_t>(n), newton);
      for (int i = 0; i < n; ++i) dst[i] = ColourNumber(newton[i]);
    } else {
      ComputeEscapeBatch(escape_, points, static_cast<std::size_t>(n), escape);
      for (int i = 0; i < n; ++i) dst[i] = ColourNumber(escape[i]);
    }
  }
}

}  // namespace velomi
