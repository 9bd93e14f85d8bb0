// The interlaced scan of the plane pictures: the step from one scan pixel to the next, and the
// same scan as a numbered sequence of pixels.
//
// Four passes over scan columns 2, 3, ... and rows 2, 3, ...: even column and row, odd and odd,
// even column and odd row, odd column and even row; each pass column by column, each column top to
// bottom. Scan pixel k of a picture can be found without running the scan, and a scan position can
// be turned back into its number, so that pixels can be computed ahead in the order the scan will
// ask for them.
#pragma once

#include <array>
#include <cstdint>

#include "core/arith.h"
#include "core/program_state.h"

namespace velomi {

// The last position from which a scan line can take another step of 2 in 16 bits.
constexpr i16 kLastSteppingPosition = INT16_MAX - 2;

// The position before the first column (row) of a pass: the first one is 2 further on.
constexpr i16 PassColumnStart(int pass) { return (pass == 1 || pass == 3) ? 1 : 0; }
constexpr i16 PassRowStart(int pass) { return (pass == 1 || pass == 2) ? 1 : 0; }

// A scan line (a column of a pass, or the columns of a pass) goes on by 2 while its position is
// below the limit. A position that could not take another step in 16 bits ends the line as well,
// so that a limit near 32767 cannot make the scan wrap round for ever.
constexpr bool ScanGoesOn(i16 position, i16 limit) { return position < limit && position <= kLastSteppingPosition; }

// Puts (x, y) on the first pixel of `pass`; false, leaving them, when pass >= 4 (the scan is over).
constexpr bool EnterScanPass(i16 pass, i16& x, i16& y) {
  if (pass >= 4) return false;
  x = Low16(PassColumnStart(pass) + 2);
  y = Low16(PassRowStart(pass) + 2);
  return true;
}

// The one scan step: from the scan pixel (x, y) of `pass` to the next pixel of its column, the
// first of the next column, or the first of the next pass. After the last pixel it gives false,
// with pass 4 and (x, y) left on that pixel.
constexpr bool StepScan(i16& pass, i16& x, i16& y, i16 width, i16 height) {
  if (ScanGoesOn(y, height)) {
    y = Low16(y + 2);
    return true;
  }
  if (ScanGoesOn(x, width)) {
    x = Low16(x + 2);
    y = Low16(PassRowStart(pass) + 2);
    return true;
  }
  pass = Low16(pass + 1);
  return EnterScanPass(pass, x, y);
}

// The number of positions of a scan line that starts 2 after `start` and steps while ScanGoesOn.
std::int64_t ScanLineLength(i16 start, i16 limit);

struct ScanPoint {
  i16 x = 0;
  i16 y = 0;
};

class ScanOrder {
 public:
  // The scan of a picture of `width` x `height` (any values, also 2 or less and negative), in the
  // order of StepScan.
  ScanOrder(i16 width, i16 height);

  std::int64_t Size() const { return size_; }
  // Scan pixel k, for 0 <= k < Size().
  ScanPoint At(std::int64_t k) const;
  // Scan pixels k, k + 1, ..., k + n - 1 into out, for 0 <= k and k + n <= Size().
  void Fill(std::int64_t k, std::int64_t n, ScanPoint* out) const;
  // The number of the scan pixel at (x, y) in `pass`, or -1 when the scan never visits it there.
  std::int64_t IndexOf(i16 pass, i16 x, i16 y) const;
  // The pass of scan pixel k, for 0 <= k < Size().
  i16 PassOf(std::int64_t k) const {
    int p = 3;
    while (p > 0 && k < passes_[p].offset) --p;
    return static_cast<i16>(p);
  }

  i16 width() const { return width_; }
  i16 height() const { return height_; }

 private:
  struct Pass {
    i16 firstX = 0;
    std::int64_t columns = 0;
    i16 firstY = 0;
    std::int64_t rows = 0;
    std::int64_t offset = 0;  // the number of the pass's first pixel
  };
  i16 width_;
  i16 height_;
  std::int64_t size_ = 0;
  std::array<Pass, 4> passes_{};
};

}  // namespace velomi
