// Rows of a finished plane picture (escape-time or Newton), computed in parallel.
//
// A still picture needs no scan order: every pixel is the pure per-pixel function of the view and
// its scan position, so rows are computed in bands, each band split into runs that the threads of
// the shared pool take in turn, each run through the lane batches. Picture row r, column c is scan
// position (c + 2, r + 2), the first position the scan computes; its colour number is the low
// 8 bits the surface keeps of the colour put, and 0 (the cleared screen) where no pixel is put.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/program_state.h"
#include "engines/escape_pixel.h"
#include "engines/newton_pixel.h"

namespace velomi {

// The colour number a Newton pixel leaves on the screen (escape_pixel.h has the escape-time one's).
inline std::uint8_t ColourNumber(const NewtonPixel& p) {
  return p.drawn ? static_cast<std::uint8_t>(p.colour & 0xFF) : 0;
}

class PlaneRows {
 public:
  // The picture of the view in `s` (an escape-time type or Newton), `width` pixels wide, on
  // `threads` threads (1: the calling thread alone). Widths up to 32766.
  PlaneRows(const ProgramState& s, int width, int threads);

  // Rows first .. first + count - 1 into out (count x width colour numbers).
  void Compute(int first, int count, std::uint8_t* out);

  // Rows first .. first + count - 1 handed to `row` one at a time, in order, on the calling thread
  // (the row number and its width colour numbers, valid until `row` returns), while the other
  // threads go on computing the rows after it, up to `window` rows ahead of the one handed out
  // (0: 4 MiB of rows, at least 2); the calling thread computes as well whenever the
  // next row is not ready. No barrier between rows: a thread takes the next run of pixels as soon
  // as it is free. When `cancel` becomes true it stops and returns false (the rows handed out so
  // far are complete); an exception from `row` ends it as well and is passed on.
  bool Stream(int first, int count, const std::function<void(int, const std::uint8_t*)>& row,
              const std::atomic<bool>* cancel = nullptr, int window = 0);

  // The colour number of one picture pixel, computed on its own (for checks).
  std::uint8_t Pixel(int column, int row) const;

 private:
  static void Run(void* context);
  void Work();
  // Picture row `row`, columns column .. column + n - 1 (n <= kRun) into dst.
  void ComputeRun(int row, int column, int n, std::uint8_t* dst) const;
  static void StreamRun(void* context);
  // Computes one run of the stream if one is free within the window; false when none is.
  bool TakeStreamRun();
  void StreamWork();

  bool newton_;
  EscapeView escape_;
  double step_, left_, top_;
  int width_;
  int threads_;
  // The band being computed.
  int first_ = 0;
  std::int64_t runs_ = 0;
  std::uint8_t* out_ = nullptr;
  alignas(64) std::int64_t nextRun_ = 0;

  // The stream: a ring of window rows; row q sits in slot q % window, and ready_[slot] counts its
  // runs done. Runs are numbered over the rows of the stream; one is taken only while its row lies
  // within the window after the rows handed out.
  int streamFirst_ = 0;
  int window_ = 0;
  std::int64_t streamRuns_ = 0;
  std::vector<std::uint8_t> ring_;
  std::unique_ptr<std::atomic<int>[]> ready_;
  alignas(64) std::atomic<std::int64_t> nextStreamRun_{0};
  alignas(64) std::atomic<std::int64_t> handed_{0};
  std::atomic<bool> stop_{false};
};

}  // namespace velomi
