#include "core/real48.h"

#include <cmath>

namespace velomi {

Real48 ToReal48(Ext v) {
  Real48 r;
  if (v == 0 || std::isnan(v)) return r;
  const bool negative = std::signbit(v);
  Ext magnitude = std::fabs(v);
  int k = 0;
  Ext m = std::frexp(magnitude, &k);  // magnitude = m * 2^k, 0.5 <= m < 1
  int exponent = k - 1 + 129;         // magnitude = (2m) * 2^(k-1)
  Ext q = std::floor(std::ldexp(m, 40) + 0.5L);
  if (q >= 1099511627776.0L) {  // rounding carried into a new bit
    q = 549755813888.0L;
    ++exponent;
  }
  if (exponent <= 0) return r;  // below the smallest exponent: stored as zero
  std::uint64_t fraction = static_cast<std::uint64_t>(q) - (1ULL << 39);
  if (exponent > 255) {  // beyond the largest exponent: the largest magnitude
    exponent = 255;
    fraction = (1ULL << 39) - 1;
  }
  r.bytes[0] = static_cast<std::uint8_t>(exponent);
  for (int i = 0; i < 4; ++i) r.bytes[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  r.bytes[5] = static_cast<std::uint8_t>(((fraction >> 32) & 0x7F) | (negative ? 0x80 : 0));
  return r;
}

Ext FromReal48(const Real48& r) {
  if (r.bytes[0] == 0) return 0.0L;
  std::uint64_t fraction = 0;
  for (int i = 0; i < 4; ++i) fraction |= static_cast<std::uint64_t>(r.bytes[1 + i]) << (8 * i);
  fraction |= static_cast<std::uint64_t>(r.bytes[5] & 0x7F) << 32;
  Ext value = std::ldexp(static_cast<Ext>(fraction | (1ULL << 39)), r.bytes[0] - 129 - 39);
  return (r.bytes[5] & 0x80) ? -value : value;
}

}  // namespace velomi
