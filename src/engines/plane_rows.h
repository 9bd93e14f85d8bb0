// Rows of a finished plane picture (escape-time or Newton), computed in parallel.
//
// A still picture needs no scan order: every pixel is the pure per-pixel function of the view and
// its scan position, so rows are computed in bands, each band split into runs that the threads of
// the shared pool take in turn, each run through the lane batches. Picture row r, column c is scan
// position (c + 2, r + 2), the first position the scan computes; its colour number is the low
// 8 bits the surface keeps of the colour put, and 0 (the cleared screen) where no pixel is put.
#pragma once

#include <cstdint>

#include "core/program_state.h"
#include "engines/escape_pixel.h"
#include "engines/newton_pixel.h"

namespace velomi {

class PlaneRows {
 public:
  // The picture of the view in `s` (an escape-time type or Newton), `width` pixels wide, on
  // `threads` threads (1: the calling thread alone). Widths up to 32766.
  PlaneRows(const ProgramState& s, int width, int threads);

  // Rows first .. first + count - 1 into out (count x width colour numbers).
  void Compute(int first, int count, std::uint8_t* out);

  // The colour number of one picture pixel, computed on its own (for checks).
  std::uint8_t Pixel(int column, int row) const;

 private:
  static void Run(void* context);
  void Work();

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
};

}  // namespace velomi
