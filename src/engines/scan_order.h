// The interlaced scan of the plane pictures as a numbered sequence of pixels.
//
// Four passes, each column by column, each column top to bottom. Scan pixel k of a picture can be
// found without running the scan, and a scan position can be turned back into its number, so that
// pixels can be computed ahead in the order the scan will ask for them.
#pragma once

#include <array>
#include <cstdint>

#include "core/program_state.h"

namespace velomi {

struct ScanPoint {
  i16 x = 0;
  i16 y = 0;
};

class ScanOrder {
 public:
  // The scan of a picture of `width` x `height` (any values, also 2 or less and negative). A scan
  // line goes on while its position is below the limit and can take another step in 16 bits, so
  // every scan ends.
  ScanOrder(i16 width, i16 height);

  std::int64_t Size() const { return size_; }
  // Scan pixel k, for 0 <= k < Size().
  ScanPoint At(std::int64_t k) const;
  // Scan pixels k, k + 1, ..., k + n - 1 into out, for 0 <= k and k + n <= Size().
  void Fill(std::int64_t k, std::int64_t n, ScanPoint* out) const;
  // The number of the scan pixel at (x, y) in `pass`, or -1 when the scan never visits it there.
  std::int64_t IndexOf(i16 pass, i16 x, i16 y) const;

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
