// The escape-time step z <- z^2 + c of the lanes in double arithmetic, for the software extended
// type: the same results as the 64-bit-significand operations, much faster than them.
//
// The step is   t1 = Store(x*x - y*y), t2 = Store(y*x + y*x), zRe = Store(t1 + cRe),
// zIm = Store(t2 + cIm), each operation rounded to 64 bits and each Store to 53. Every value here
// is formed exactly as a double pair (an error-free product or sum: hi = the double nearest the
// exact value, lo = the exact rest), and then:
//
// - Store(R64(v)) for v = hi + lo is hi, except where the 64-bit rounding lands on the midpoint
//   between hi and its neighbour toward lo and the midpoint then goes to the even neighbour: that
//   is when |lo| >= ulp(hi) (1/2 - 2^-12) and hi is odd; then it is the neighbour. (A hi that is a
//   power of two is even, so the finer grid below it never matters.)
// - R64(x*x) = p + k u, with p = fl(x*x), e the rest, u = ulp(p) / 2^11 and k = e / u rounded to
//   the nearest integer, ties to even (the 64-bit significand is p's 53 bits then k's 11, so its
//   parity is k's); below a power of two p the 64-bit grid is u / 2.
// - R64(x*x) - R64(y*y) = (p1 - p2) + (k1 u1 - k2 u2): the first part as an error-free sum s + g,
//   the second and g + (k1 u1 - k2 u2) exact as long as p1 and p2 lie within 2^38 of each other.
//
// It applies when x, y, cRe, cIm are all non-zero with magnitudes from 2^-400 to 2^400 and p1, p2
// within 2^38: then no value leaves the normal range of doubles. Otherwise it returns false and
// the caller takes the generic operations. The tool velomi_ext_check compares it with them.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/soft_ext.h"

namespace velomi::soft_quadratic {

inline std::uint64_t Bits(double v) { return __builtin_bit_cast(std::uint64_t, v); }
inline double FromBits(std::uint64_t b) { return __builtin_bit_cast(double, b); }
inline int Field(double v) { return static_cast<int>((Bits(v) >> 52) & 0x7FF); }
inline unsigned Ordinary(double v) { return static_cast<unsigned>(Field(v) - (1023 - 400)) < 800u ? 1u : 0u; }

// A double in two halves of 26 bits or fewer, whose products are exact (Dekker's split).
struct Halves {
  double hi, lo;
};
inline Halves Split(double a) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double c = kSplit * a;
  const double hi = c - (c - a);
  return {hi, a - hi};
}

// Whether every build for the target has fused multiply-add (ARM64 always; x86-64 only when the
// build asks for it, otherwise the lanes choose at run time).
#if defined(__FMA__) || defined(__ARM_FEATURE_FMA)
constexpr bool kFmaBuilt = true;
#else
constexpr bool kFmaBuilt = false;
#endif

// hi + lo = a * b exactly (sa, sb: a and b split, used without fused multiply-add). With it the
// rest is one fused operation, exact as well; the kFma form must be compiled for a processor that
// has the instruction (or it becomes a slow library call).
template <bool kFma>
inline void TwoProduct(double a, double b, const Halves& sa, const Halves& sb, double& hi, double& lo) {
  hi = a * b;
  if constexpr (kFma) {
    (void)sa;
    (void)sb;
    lo = __builtin_fma(a, b, -hi);
  } else {
    lo = ((sa.hi * sb.hi - hi) + sa.hi * sb.lo + sa.lo * sb.hi) + sa.lo * sb.lo;
  }
}

// hi + lo = a + b exactly.
inline void TwoSum(double a, double b, double& hi, double& lo) {
  hi = a + b;
  const double bb = hi - a;
  lo = (a - (hi - bb)) + (b - bb);
}

// Store(R64(hi + lo)) for hi the double nearest hi + lo.
inline double Stored(double hi, double lo) {
  const std::uint64_t b = Bits(hi);
  const double ulp = FromBits(static_cast<std::uint64_t>(Field(hi) - 52) << 52);
  const bool near = std::fabs(lo) >= ulp * (0.5 - 0x1p-12);
  const bool away = (Bits(lo) >> 63) == (b >> 63);  // toward a larger magnitude
  const std::uint64_t move = (near & ((b & 1) != 0)) ? (away ? 1 : ~0ULL) : 0;
  return FromBits(b + move);
}

// R64(p + e) - p, for p the double nearest p + e.
inline double Correction(double p, double e) {
  const std::uint64_t b = Bits(p);
  const bool finer = (b & ((1ULL << 52) - 1)) == 0 && e < 0;  // below a power of two
  const int f = Field(p) - 63 - (finer ? 1 : 0);
  const double u = FromBits(static_cast<std::uint64_t>(f) << 52);
  // 1 / u, a power of two as well (in range: p lies within 2^-800 to 2^800), so e * (1 / u) = e / u
  // exactly and without a division.
  const double inverse = FromBits(static_cast<std::uint64_t>(2046 - f) << 52);
  constexpr double kRound = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer
  const double k = (e * inverse + kRound) - kRound;
  return k * u;
}

template <bool kFma = kFmaBuilt>
inline bool Step(double& zRe, double& zIm, double cRe, double cIm, double& t1, double& t2) {
#if FLT_EVAL_METHOD != 0
  return false;  // doubles evaluated wider (the x87 without SSE2): the error-free forms fail
#endif
  const double x = zRe, y = zIm;
  if (!(Ordinary(x) & Ordinary(y) & Ordinary(cRe) & Ordinary(cIm))) return false;
  const Halves sx = kFma ? Halves{} : Split(x), sy = kFma ? Halves{} : Split(y);
  double p1, e1, p2, e2, p3, e3;
  TwoProduct<kFma>(x, x, sx, sx, p1, e1);
  TwoProduct<kFma>(y, y, sy, sy, p2, e2);
  const int apart = Field(p1) - Field(p2);
  if (static_cast<unsigned>(apart + 38) > 76u) return false;
  TwoProduct<kFma>(y, x, sy, sx, p3, e3);
  const double tIm = 2 * Stored(p3, e3);  // R64(yx) + R64(yx), stored: twice the stored R64(yx)
  double s, g;
  TwoSum(p1, -p2, s, g);
  const double w = g + (Correction(p1, e1) - Correction(p2, e2));  // both exact
  double d, r;
  TwoSum(s, w, d, r);
  const double tRe = d == 0 ? 0.0 : Stored(d, r);  // an exact zero difference is +0
  double a, b;
  TwoSum(tRe, cRe, a, b);
  zRe = a == 0 ? 0.0 : Stored(a, b);
  TwoSum(tIm, cIm, a, b);
  zIm = a == 0 ? 0.0 : Stored(a, b);
  t1 = tRe;
  t2 = tIm;
  return true;
}

}  // namespace velomi::soft_quadratic
