/*
 * Replaces walking the interlaced scan by arithmetic. The constructor measures the four passes and
 * numbers the first pixel of each; the lookups use that table to turn numbers into positions and
 * back. A pass has at least one row and one column, so dividing by its rows is always defined.
 */
#include "engines/scan_order.h"

#include <algorithm>

namespace velomi {

// The positions run from start + 2 by steps of 2; the line takes at least one position, then one
// more for every position from which ScanGoesOn steps.
std::int64_t ScanLineLength(i16 start, i16 limit) {
  const std::int64_t first = static_cast<std::int64_t>(start) + 2;
  // One past the last position that steps: below the limit and not beyond kLastSteppingPosition.
  const std::int64_t end = std::min<std::int64_t>(limit, std::int64_t{kLastSteppingPosition} + 1);
  // Start 0 and limit 5 give first 2, end 5 and (5 - 2 + 1) / 2 + 1 = 3: positions 2, 4 and 6, the
  // last one past the limit.
  return first >= end ? 1 : (end - first + 1) / 2 + 1;
}

ScanOrder::ScanOrder(i16 width, i16 height) : width_(width), height_(height) {
  for (int p = 0; p < 4; ++p) {
    Pass& pass = passes_[p];
    EnterScanPass(static_cast<i16>(p), pass.firstX, pass.firstY);
    pass.columns = ScanLineLength(PassColumnStart(p), width);
    pass.rows = ScanLineLength(PassRowStart(p), height);
    pass.offset = size_;
    size_ += pass.columns * pass.rows;
  }
}

ScanPoint ScanOrder::At(std::int64_t k) const {
  int p = 3;
  while (p > 0 && k < passes_[p].offset) --p;
  const Pass& pass = passes_[p];
  const std::int64_t i = k - pass.offset;
  ScanPoint pt;
  pt.x = Low16(pass.firstX + 2 * (i / pass.rows));
  pt.y = Low16(pass.firstY + 2 * (i % pass.rows));
  return pt;
}

void ScanOrder::Fill(std::int64_t k, std::int64_t n, ScanPoint* out) const {
  if (n <= 0) return;
  int p = 3;
  while (p > 0 && k < passes_[p].offset) --p;
  std::int64_t column = (k - passes_[p].offset) / passes_[p].rows;
  std::int64_t row = (k - passes_[p].offset) % passes_[p].rows;
  for (std::int64_t i = 0; i < n; ++i) {
    const Pass& pass = passes_[p];
    out[i].x = Low16(pass.firstX + 2 * column);
    out[i].y = Low16(pass.firstY + 2 * row);
    if (++row == pass.rows) {
      row = 0;
      if (++column == pass.columns) {
        column = 0;
        // This reaches 4 after the scan's last pixel, but the loop has then ended if k + n <=
        // Size().
        ++p;
      }
    }
  }
}

std::int64_t ScanOrder::IndexOf(i16 pass, i16 x, i16 y) const {
  if (pass < 0 || pass > 3) return -1;
  const Pass& p = passes_[pass];
  const std::int64_t dx = static_cast<std::int64_t>(x) - p.firstX;
  const std::int64_t dy = static_cast<std::int64_t>(y) - p.firstY;
  // An odd distance means the position belongs to another pass.
  if (dx < 0 || dy < 0 || dx % 2 != 0 || dy % 2 != 0) return -1;
  if (dx / 2 >= p.columns || dy / 2 >= p.rows) return -1;
  // For a 5 x 5 picture, (5, 3) in pass 1 is 9 + 1 * 2 + 0 = 11.
  return p.offset + (dx / 2) * p.rows + dy / 2;
}

}  // namespace velomi
