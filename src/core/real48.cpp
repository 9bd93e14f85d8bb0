#include "core/real48.h"

#include <cmath>

namespace velomi {

namespace {

// A finite non-zero extended value as sign, exponent and 64-bit significand (top bit set):
// magnitude = m * 2^(exponent - 63).
struct Parts {
  bool negative = false;
  int exponent = 0;
  std::uint64_t m = 0;
};

#if VELOMI_NATIVE_EXT
Parts Split(Ext v) {
  int k = 0;
  const Ext f = std::frexp(std::fabs(v), &k);  // |v| = f * 2^k, 0.5 <= f < 1
  return {std::signbit(v), k - 1, static_cast<std::uint64_t>(std::ldexp(f, 64))};
}
Ext Join(bool negative, int exponent, std::uint64_t m) {
  const Ext v = std::ldexp(static_cast<Ext>(m), exponent - 63);
  return negative ? -v : v;
}
bool IsInfinite(Ext v) { return std::isinf(v); }
bool IsNan(Ext v) { return std::isnan(v); }
#else
Parts Split(Ext v) {
  int e = v.SignExponent() & SoftExt::kExpMask;
  std::uint64_t m = v.Significand();
  if (e == 0) {  // a denormal
    const int lz = __builtin_clzll(m);
    m <<= lz;
    e = 1 - lz;
  }
  return {v.SignBit(), e - SoftExt::kBias, m};
}
Ext Join(bool negative, int exponent, std::uint64_t m) {
  return SoftExt::FromBits(
      m, static_cast<std::uint16_t>((negative ? SoftExt::kSignBit : 0) | (exponent + SoftExt::kBias)));
}
bool IsInfinite(Ext v) { return v.IsInf(); }
bool IsNan(Ext v) { return v.IsNan(); }
#endif

}  // namespace

Real48 ToReal48(Ext v) {
  Real48 r;
  if (v == 0 || IsNan(v)) return r;
  const Parts p = IsInfinite(v) ? Parts{v < 0, 1 << 20, ~0ULL} : Split(v);
  int exponent = p.exponent + 129;
  // The top 40 bits, a half upward in magnitude.
  std::uint64_t q = (p.m >> 24) + ((p.m >> 23) & 1);
  if (q >= (1ULL << 40)) {  // rounding carried into a new bit
    q = 1ULL << 39;
    ++exponent;
  }
  if (exponent <= 0) return r;  // below the smallest exponent: stored as zero
  std::uint64_t fraction = q - (1ULL << 39);
  if (exponent > 255) {  // beyond the largest exponent: the largest magnitude
    exponent = 255;
    fraction = (1ULL << 39) - 1;
  }
  r.bytes[0] = static_cast<std::uint8_t>(exponent);
  for (int i = 0; i < 4; ++i) r.bytes[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  r.bytes[5] = static_cast<std::uint8_t>(((fraction >> 32) & 0x7F) | (p.negative ? 0x80 : 0));
  return r;
}

Ext FromReal48(const Real48& r) {
  if (r.bytes[0] == 0) return 0;
  std::uint64_t fraction = 0;
  for (int i = 0; i < 4; ++i) fraction |= static_cast<std::uint64_t>(r.bytes[1 + i]) << (8 * i);
  fraction |= static_cast<std::uint64_t>(r.bytes[5] & 0x7F) << 32;
  return Join((r.bytes[5] & 0x80) != 0, r.bytes[0] - 129, (fraction | (1ULL << 39)) << 24);
}

}  // namespace velomi
