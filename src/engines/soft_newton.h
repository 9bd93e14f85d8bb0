// The Newton step of the lanes for the software extended type, on unpacked values: the same
// operations as NewtonStep (newton_pixel.h) with the same 64-bit roundings, without the general
// type's packing, special-value tests and range handling between them.
//
// A value is held as sign, exponent and a 64-bit significand with its top bit set; each operation
// forms the exact result (or the 64-bit quotient and its remainder) in 128 bits and rounds it to
// 64 bits, nearest with ties to even, just as SoftExt does in its normal range. The identities
// used besides: 2 R(a) = R(2 a), R(-a) = -R(a), and a division by 3 formed from the dividend's
// remainder modulo 3.
//
// It applies when zRe and zIm are finite and non-zero (zIm may be a zero too, the real axis): their
// magnitudes lie from 2^-1074 to 2^1024, so every intermediate lies from 2^-6400 to 2^6200, far
// inside the extended normal range. Otherwise it returns false and leaves the fields as they were;
// the caller then takes the general operations. The tool velomi_ext_check compares it with them and
// with the x87.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/soft_ext.h"

namespace velomi::soft_newton {

struct Unpacked {
  std::uint64_t m;  // top bit set
  int e;            // the value is m * 2^(e - 63)
  std::uint64_t s;  // sign: 0 or 1
};

// Rounds hi * 2^64 + lo (hi with its top bit set; a low bit of lo may stand for any non-zero rest)
// to 64 bits: the value is then hi * 2^(e - 63).
VELOMI_SOFT_HOT inline Unpacked Round(std::uint64_t s, int e, std::uint64_t hi, std::uint64_t lo) {
  const std::uint64_t up = (lo >> 63) & static_cast<std::uint64_t>(((lo << 1) | (hi & 1)) != 0);
  hi += up;
  const std::uint64_t carry = hi == 0 ? 1 : 0;  // the rounding carried out of the significand
  return {hi | (carry << 63), e + static_cast<int>(carry), s};
}

VELOMI_SOFT_HOT inline Unpacked Round(std::uint64_t s, int e, SoftU128 p) {
  return Round(s, e, static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p));
}

VELOMI_SOFT_HOT inline Unpacked Mul(Unpacked a, Unpacked b) {
  const SoftU128 p = SoftU128{a.m} * b.m;
  const auto ph = static_cast<std::uint64_t>(p >> 64);
  const auto pl = static_cast<std::uint64_t>(p);
  const std::uint64_t top = ph >> 63;
  const std::uint64_t hi = top != 0 ? ph : (ph << 1) | (pl >> 63);
  const std::uint64_t lo = top != 0 ? pl : pl << 1;
  return Round(a.s ^ b.s, a.e + b.e + static_cast<int>(top), hi, lo);
}

VELOMI_SOFT_HOT inline int Clz128(SoftU128 v) {  // v != 0
  const auto hi = static_cast<std::uint64_t>(v >> 64);
  const auto lo = static_cast<std::uint64_t>(v);
  const int h = __builtin_clzll(hi | 1), l = 64 + __builtin_clzll(lo | 1);
  return h + ((l - h) & -static_cast<int>(hi == 0));
}

// a + b; false for an exact zero sum (which is +0). The smaller significand moves right by the exponent
// difference n below the larger one's, both shifted left by 63 places in 128 bits; up to n = 63 no
// bit is lost, beyond it the lost bits leave a sticky low bit.
VELOMI_SOFT_HOT inline bool Add(Unpacked a, Unpacked b, Unpacked& r) {
  // The selects are left to the compiler (measured: its branches run faster here than masks).
  const bool swap = b.e > a.e || (b.e == a.e && b.m > a.m);
  const std::uint64_t hm = swap ? b.m : a.m, lm = swap ? a.m : b.m;
  const int he = swap ? b.e : a.e, le = swap ? a.e : b.e;
  const std::uint64_t hs = swap ? b.s : a.s;
  const SoftU128 big = SoftU128{hm} << 63;
  const int n = he - le;
  const int near = std::min(n, 63);
  const std::uint64_t exactHi = (lm >> 1) >> near, exactLo = lm << (63 - near);
  const int far = std::clamp(n - 63, 1, 64);
  const std::uint64_t sticky = (lm >> 1) >> (far - 1) | static_cast<std::uint64_t>((lm << (64 - far)) != 0);
  const SoftU128 small = n < 64 ? (SoftU128{exactHi} << 64) | exactLo : n < 128 ? SoftU128{sticky} : SoftU128{1};
  const SoftU128 sum = a.s == b.s ? big + small : big - small;
  if (sum == 0) [[unlikely]]
    return false;
  const int lz = Clz128(sum);
  r = Round(hs, he + 1 - lz, sum << lz);
  return true;
}

// The 64-bit quotient and remainder of (hi * 2^64 + lo) / d, for hi < d.
VELOMI_SOFT_HOT inline std::uint64_t Divide(std::uint64_t hi, std::uint64_t lo, std::uint64_t d, std::uint64_t& rem) {
#if defined(__x86_64__)
  std::uint64_t q = 0;
  asm("divq %[d]" : "=a"(q), "=d"(rem) : "a"(lo), "d"(hi), [d] "r"(d) : "cc");
  return q;
#else
  const SoftU128 num = (SoftU128{hi} << 64) | lo;
  rem = static_cast<std::uint64_t>(num % d);
  return static_cast<std::uint64_t>(num / d);
#endif
}

// The quotient's low word for the rounding: what the remainder r of a division by d says of the
// rest (zero, below a half, a half, above a half), as SoftExt forms it.
VELOMI_SOFT_HOT inline std::uint64_t Rest(std::uint64_t r, std::uint64_t d) {
  const std::uint64_t other = d - r;  // r >= other only for r != 0
  return static_cast<std::uint64_t>((r != 0) & (r != other)) | (static_cast<std::uint64_t>(r >= other) << 63);
}

VELOMI_SOFT_HOT inline Unpacked Div(Unpacked a, Unpacked b) {
  const std::uint64_t below = a.m < b.m ? 1 : 0;
  // a.m * 2^64 or a.m * 2^63: a quotient of 64 bits with its top bit set.
  const std::uint64_t hi = a.m >> (1 - below);
  const std::uint64_t lo = (a.m << 63) & (below - 1);
  std::uint64_t r = 0;
  const std::uint64_t q = Divide(hi, lo, b.m, r);
  return Round(a.s ^ b.s, a.e - b.e - static_cast<int>(below), q, Rest(r, b.m));
}

// a / 3. The divisor's significand is 3 * 2^62, so the quotient is floor(k a.m / 3) with k = 4
// below it and 2 otherwise, and the remainder is (k a.m mod 3) * 2^62, never half the divisor.
VELOMI_SOFT_HOT inline Unpacked DivThree(Unpacked a) {
  constexpr std::uint64_t kThree = 3ULL << 62;
  const std::uint64_t below = a.m < kThree ? 1 : 0;
  const std::uint64_t k = 2 << below;
  const std::uint64_t third = a.m / 3, rest = a.m % 3;
  const std::uint64_t t = rest * k;  // at most 8
  const SoftU128 q = SoftU128{third} * k + t / 3;
  const std::uint64_t r = t % 3;
  const std::uint64_t low = static_cast<std::uint64_t>(r != 0) | (static_cast<std::uint64_t>(r == 2) << 63);
  return Round(a.s, a.e - 1 - static_cast<int>(below), static_cast<std::uint64_t>(q), low);
}

// The double nearest the value; beyond the double normal range by the general conversion (the
// value, in the extended normal range, packs into SoftExt as it is).
VELOMI_SOFT_HOT inline double ToDouble(Unpacked a) {
  const int de = a.e + 1023;
  if (static_cast<unsigned>(de - 1) >= 0x7FEu) [[unlikely]]
    return SoftExt::FromBits(a.m, static_cast<std::uint16_t>((a.s << 15) | static_cast<unsigned>(a.e + SoftExt::kBias)))
        .ToDouble();
  const std::uint64_t q = a.m >> 11;
  const std::uint64_t r = a.m & 0x7FF;
  const std::uint64_t up = (r >> 10) & static_cast<std::uint64_t>(((r & 0x3FF) | (q & 1)) != 0);
  // A carry out of the significand moves into the exponent field, as in SoftExt::ToDouble.
  return __builtin_bit_cast(double,
                            (a.s << 63) | ((static_cast<std::uint64_t>(de) << 52) + (q & ((1ULL << 52) - 1)) + up));
}

// A finite non-zero double, unpacked; false for zeros, infinities and NaNs.
VELOMI_SOFT_HOT inline bool FromDouble(double v, Unpacked& out) {
  const auto bits = __builtin_bit_cast(std::uint64_t, v);
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  out = {(bits << 11) | SoftExt::kIntBit, field - 1023, bits >> 63};
  if (field == 0) [[unlikely]] {  // a denormal (value frac * 2^-1074) or a zero
    const std::uint64_t frac = bits & ((1ULL << 52) - 1);
    if (frac == 0) return false;
    const int lz = __builtin_clzll(frac);
    out = {frac << lz, -1011 - lz, bits >> 63};
    return true;
  }
  return field != 0x7FF;
}

// The step for zIm = +-0 (zRe finite and non-zero): every term with y is a zero, the sums keep
// their other term, so zRe = Store((2x)/3 + R(x*x) / R(3 R(x^4))), and zIm is the sum of the
// zeros (2y)/3 and (-2xy)/d: -0 when both are negative (y = -0 and x < 0), else +0.
VELOMI_SOFT_HOT inline void StepOnAxis(Unpacked x, double& zRe, double& zIm, double& prevRe, double& prevIm) {
  const Unpacked xx = Mul(x, x);
  constexpr Unpacked kThree{3ULL << 62, 1, 0};
  const Unpacked d = Mul(Mul(Mul(xx, x), x), kThree);
  Unpacked re{};
  const double a = Add(DivThree({x.m, x.e + 1, x.s}), Div(xx, d), re) ? ToDouble(re) : 0.0;
  const bool negativeZero = std::signbit(zIm) && x.s != 0;
  prevRe = zRe;
  prevIm = zIm;
  zRe = a;
  zIm = negativeZero ? -0.0 : 0.0;
}

// NewtonStep's
//   d = ((x*x*x*x + y*y*y*y) + 2*x*x*y*y) * 3
//   zRe = Store((2*x)/3 + (x*x - y*y)/d),  zIm = Store((2*y)/3 + (-2*x*y)/d)
// with every operation rounded to 64 bits; prevRe/prevIm receive the iterate before it.
VELOMI_SOFT_HOT inline bool Step(double& zRe, double& zIm, double& prevRe, double& prevIm) {
  Unpacked x{}, y{};
  const bool xOk = FromDouble(zRe, x), yOk = FromDouble(zIm, y);
  if (!(xOk & yOk)) [[unlikely]] {
    if (!xOk || zIm != 0) return false;
    StepOnAxis(x, zRe, zIm, prevRe, prevIm);
    return true;
  }
  const Unpacked xx = Mul(x, x), yy = Mul(y, y);
  const Unpacked x4 = Mul(Mul(xx, x), x);
  const Unpacked y4 = Mul(Mul(yy, y), y);
  const Unpacked xx2{xx.m, xx.e + 1, xx.s};  // R(2x * x) = 2 R(x * x)
  const Unpacked mixed = Mul(Mul(xx2, y), y);
  Unpacked s1{}, s2{}, n{}, re{}, im{};
  // The first two sums have positive terms and are never zero.
  (void)Add(x4, y4, s1);
  (void)Add(s1, mixed, s2);
  constexpr Unpacked kThree{3ULL << 62, 1, 0};
  const Unpacked d = Mul(s2, kThree);
  const Unpacked qRe = DivThree({x.m, x.e + 1, x.s});
  const Unpacked qIm = DivThree({y.m, y.e + 1, y.s});
  // x*x - y*y is an exact zero where |x| = |y|: then (x*x - y*y)/d is +0 and zRe the stored (2x)/3.
  const bool nonZero = Add(xx, {yy.m, yy.e, yy.s ^ 1}, n);
  const Unpacked xy = Mul(x, y);
  const Unpacked m{xy.m, xy.e + 1, xy.s ^ 1};  // R(-2x * y) = -2 R(x * y)
  // An exact zero sum is +0.
  const bool reNonZero = nonZero ? Add(qRe, Div(n, d), re) : (re = qRe, true);
  const bool imNonZero = Add(qIm, Div(m, d), im);
  const double a = reNonZero ? ToDouble(re) : 0.0, b = imNonZero ? ToDouble(im) : 0.0;
  prevRe = zRe;
  prevIm = zIm;
  zRe = a;
  zIm = b;
  return true;
}

}  // namespace velomi::soft_newton
