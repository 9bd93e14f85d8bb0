/*
 * Computes rows of a fractal picture as 8-bit colour numbers, splitting each row into runs that
 * threads claim from a shared counter. Compute fills a caller's buffer and returns when the whole
 * band is done; Stream hands rows over in order from a ring while helpers work ahead. Both set up
 * the member state before starting pool helpers, join in the work on the calling thread and wait
 * for the helpers before returning. That state belongs to one call, so calls on the same object
 * must not overlap.
 */
#include "engines/plane_rows.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

#include "core/kinds.h"
#include "engines/escape_batch.h"
#include "engines/newton_batch.h"
#include "engines/render_threads.h"

namespace velomi {

namespace {

constexpr int kRun = 512;  // pixels a thread takes at a time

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
  // The scan position must fit in 16 bits: at the greatest width, 32766, the last column 32765
  // becomes 32767.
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
  // The calling thread works too, so one helper fewer is needed, and never more helpers than runs.
  const int helpers = static_cast<int>(std::min<std::int64_t>(threads_ - 1, runs_));
  RenderPool& pool = RenderPool::Shared();
  if (helpers > 0) pool.Start(helpers, &PlaneRows::Run, this);
  Work();
  if (helpers > 0) pool.Wait();
}

void PlaneRows::Run(void* context) { static_cast<PlaneRows*>(context)->Work(); }

void PlaneRows::ComputeRun(int row, int column, int n, std::uint8_t* dst) const {
  ScanPoint points[kRun];
  for (int i = 0; i < n; ++i) points[i] = ScanPoint{static_cast<i16>(column + i + 2), static_cast<i16>(row + 2)};
  if (newton_) {
    NewtonPixel newton[kRun];
    ComputeNewtonBatch(step_, left_, top_, points, static_cast<std::size_t>(n), newton);
    for (int i = 0; i < n; ++i) dst[i] = ColourNumber(newton[i]);
  } else {
    ComputeEscapeColours(escape_, points, static_cast<std::size_t>(n), dst);
  }
}

void PlaneRows::Work() {
  const std::int64_t runsPerRow = (width_ + kRun - 1) / kRun;
  for (;;) {
    // Each fetch_add gives a run to exactly one thread. With width 1000 there are 2 runs per row,
    // so run 5 is row 2, column 512, with 488 pixels left.
    const std::int64_t run = std::atomic_ref<std::int64_t>(nextRun_).fetch_add(1);
    if (run >= runs_) return;
    const int row = static_cast<int>(run / runsPerRow);
    const int column = static_cast<int>(run % runsPerRow) * kRun;
    const int n = std::min(kRun, width_ - column);
    ComputeRun(first_ + row, column, n,
               out_ + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) + column);
  }
}

bool PlaneRows::Stream(int first, int count, const std::function<void(int, const std::uint8_t*)>& row,
                       const std::atomic<bool>* cancel, int window) {
  // Also keeps window_ from becoming 0, which would break the modulo that picks a slot.
  if (count <= 0) return true;
  // A thread held up (by the system, or by a slow run) stops the others only once the rows after
  // its own fill the window, so the window is large: 4 MiB of rows.
  if (window <= 0) window = std::max(2, (4 << 20) / std::max(1, width_));
  window_ = std::min(window, count);
  streamFirst_ = first;
  const std::int64_t runsPerRow = (width_ + kRun - 1) / kRun;
  streamRuns_ = runsPerRow * count;
  ring_.assign(static_cast<std::size_t>(window_) * static_cast<std::size_t>(width_), 0);
  ready_ = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(window_));
  for (int i = 0; i < window_; ++i) ready_[i].store(0);
  nextStreamRun_.store(0);
  handed_.store(0);
  stop_.store(false);
  const int helpers = static_cast<int>(std::min<std::int64_t>(threads_ - 1, streamRuns_));
  RenderPool& pool = RenderPool::Shared();
  if (helpers > 0) pool.Start(helpers, &PlaneRows::StreamRun, this);
  auto end = [&] {
    stop_.store(true);
    // A new value, so that a thread about to wait for the old one does not.
    handed_.store(std::numeric_limits<std::int64_t>::max() / 2);
    handed_.notify_all();
    if (helpers > 0) pool.Wait();
  };
  try {
    for (int q = 0; q < count; ++q) {
      const int slot = q % window_;
      // Until row q is ready: compute runs within the window, else wait for the threads.
      for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
          end();
          return false;
        }
        const int done = ready_[slot].load(std::memory_order_acquire);
        if (done == runsPerRow) break;
        // Runs are claimed in order and row q is always within the window, so a failed take means
        // its remaining runs are already with helpers. Waiting therefore cannot stall, and a lone
        // calling thread never gets here.
        if (!TakeStreamRun()) ready_[slot].wait(done, std::memory_order_acquire);
      }
      row(first + q, ring_.data() + static_cast<std::size_t>(slot) * static_cast<std::size_t>(width_));
      // The count must be cleared before handed_ advances: the release store lets a thread claim
      // row q + window_, which reuses this slot and counts from 0.
      ready_[slot].store(0, std::memory_order_relaxed);
      handed_.store(q + 1, std::memory_order_release);
      handed_.notify_all();
    }
  } catch (...) {
    // Helpers use this object and its ring, so they must finish before the exception leaves.
    end();
    throw;
  }
  end();
  return true;
}

void PlaneRows::StreamRun(void* context) { static_cast<PlaneRows*>(context)->StreamWork(); }

bool PlaneRows::TakeStreamRun() {
  const std::int64_t runsPerRow = (width_ + kRun - 1) / kRun;
  std::int64_t run = nextStreamRun_.load(std::memory_order_relaxed);
  for (;;) {
    if (run >= streamRuns_) return false;
    const std::int64_t q = run / runsPerRow;
    if (q >= handed_.load(std::memory_order_acquire) + window_) return false;
    // The claim succeeds only if the counter still holds the run just checked against the window;
    // on failure `run` is reloaded and checked again. A plain fetch_add could not give back a run
    // beyond the window.
    if (nextStreamRun_.compare_exchange_weak(run, run + 1, std::memory_order_relaxed)) break;
  }
  const std::int64_t q = run / runsPerRow;
  const int column = static_cast<int>(run % runsPerRow) * kRun;
  const int n = std::min(kRun, width_ - column);
  const auto slot = static_cast<std::size_t>(q % window_);
  ComputeRun(streamFirst_ + static_cast<int>(q), column, n,
             ring_.data() + slot * static_cast<std::size_t>(width_) + column);
  // The release half publishes the pixels to the calling thread's acquire load; only the run that
  // completes the row wakes it.
  if (ready_[slot].fetch_add(1, std::memory_order_acq_rel) + 1 == runsPerRow) ready_[slot].notify_all();
  return true;
}

void PlaneRows::StreamWork() {
  const std::int64_t runsPerRow = (width_ + kRun - 1) / kRun;
  while (!stop_.load(std::memory_order_acquire)) {
    if (TakeStreamRun()) continue;
    const std::int64_t run = nextStreamRun_.load(std::memory_order_relaxed);
    if (run >= streamRuns_) return;
    // The window is full: wait for the calling thread to hand out a row.
    const std::int64_t handed = handed_.load(std::memory_order_acquire);
    // The window is tested again because a row may have been handed out since the failed take. If
    // handed_ changes after being read, wait returns at once.
    if (run / runsPerRow >= handed + window_ && !stop_.load(std::memory_order_acquire)) handed_.wait(handed);
  }
}

}  // namespace velomi
