// The Dubbelhelix step of the lanes in double arithmetic, for the software extended type: the same
// results as the 64-bit-significand operations, much faster than them.
//
// The step is
//   a = Store((1 - x) * x - y * y),      b = Store((1 - x) * y + y * x) = y (see below),
//   zRe = Store(a * cRe - b * cIm),      zIm = Store(b * cRe + cIm * a),
// every operation rounded to 64 bits (R below) and every Store to 53. Beside the tools of
// soft_quadratic.h (error-free products and sums; R(p + e) = p + Correction; Store(R(hi + lo)) =
// Stored) it needs one more: the 64-bit rounding of a sum of three doubles.
//
// - 1 - x is exact in 64 bits when 2^-11 <= |x| < 2^62. Below 1 its last bit is x's (at least
//   2^-63) and it lies below 2, so it needs at most 64 bits; from 1 up to 2^52 it is a multiple
//   of x's last bit below 2^(e+2), 54 bits; above, an integer below 2^63. So R(1 - x) = 1 - x and
//   R(R(1 - x) x) = R(x - x x): x x is an error-free product p + e, so this is the 64-bit rounding
//   of a sum of three doubles v = a - p - e (a = x, |e| <= ulp(p)/2).
//   For |x| < 2^-11, R(1 - x) = 1 - x' for x' the double OneLess(x): 1 - x lies in (1 - 2^-11, 1)
//   or (1, 1 + 2^-11), where the 64-bit values are the multiples of 2^-64 or 2^-63, so x' is x
//   rounded to those multiples with ties to even (1 is an even multiple) and at most 2^-11, a
//   double. It is formed as 1 - R(1 - x): (u, t) = 1 - x exactly (|1| > |x|), R(1 - x) = u + K
//   with K = R(u + t) - u (the grid at u, finer below u = 1), and x' = (1 - u) - K, whose exact
//   value is a double, with 1 - u exact. Then R(R(1 - x) x) = R(x - x' x), the same three-term
//   sum with p + e = x' x.
// - Four TwoSums make that sum h + m + l exactly with |m| barely above ulp(h)/2 at most and
//   |l| <= ulp(m)/2: (s, t) = a - p, (t', e') = t - e, (h, m0) = s + t', (m, l) = m0 + e'.
//   (Either a - p is exact, t = 0 and e' = 0, or |s| > max(|a|, |p|)/2, so |t'| <= 1.5 ulp(s),
//   e' is below ulp(s) 2^-51 and ulp(h) >= ulp(s)/2.) The step also tests |m| < ulp(h) and
//   2^-800 <= |h| < 2^800, so v lies in h's binade (or the one below when h is a power of two
//   and m points toward zero) and R(v) = h + k g for g that binade's 64-bit spacing and k the
//   nearest integer to (m + l)/g.
//   m/g is exact and below 2^13, where every half-integer is a double; l/g is at most half the
//   spacing of the doubles at m/g, so it cannot reach a half-integer that m/g is not on. So k is
//   m/g rounded with ties to even, except where m/g is exactly a half-integer and l is not zero:
//   then l decides.
// - The sums of two 64-bit values h1 + K1 and h2 + K2 (K = k g) are formed as in soft_quadratic.h:
//   (s, g) = h1 + h2 exactly, w = g + (K1 + K2) exact since every term is a multiple of the
//   smaller of the two spacings g1, g2 and their magnitudes stay below 3 max(ulp(h1), ulp(h2)),
//   which with h1, h2 within 2^37 of each other is below 2^52 times that spacing; then
//   Store(R(s + w)) = Stored(TwoSum(s, w)), an exact zero being +0. The same holds for products
//   of doubles (K = Correction, |K| <= ulp(p)/2).
//
// - b needs none of that: the exact value of (1 - x) y + y x is y, and the x87's roundings move
//   it little. R(1 - x), R(R(1 - x) y), R(y x) and the rounding of their sum each err by at most
//   2^-64 of what they round, so the sum before the store lies within 2^-64 (3 + 3|x|) |y| (and a
//   hair) of y: below 2^-58 |y| for |x| < 16. y's neighbours among the doubles lie more than
//   2^-54 |y| away (half its last place, for the one below a power of two; 2^-1074 where y is
//   subnormal), so the sum is nearer to y than to either, and the store gives y itself. (Not so
//   for a zero y, whose sign the sum may change; it is out of range anyway.)
//
// It applies when, besides |x| < 16, every product and three-term sum lies from 2^-800
// to 2^800 (so every spacing is a normal double), the two terms of each of the three sums are
// within 2^37 of each other and the three-term test holds. Otherwise it returns false and the
// caller takes the generic operations. The tool velomi_ext_check compares it with them.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "engines/soft_quadratic.h"

namespace velomi::soft_helix {

using soft_quadratic::Bits;
using soft_quadratic::Field;
using soft_quadratic::FromBits;

// 2^-800 <= |v| < 2^800.
inline bool InRange(double v) { return static_cast<unsigned>(Field(v) - (1023 - 800)) < 1600u; }

// The 64-bit spacing at h on the side of r (finer below a power of two): a power of two.
inline double Spacing(double h, double r) {
  const std::uint64_t b = Bits(h);
  const bool finer = (b & ((1ULL << 52) - 1)) == 0 && r != 0 && std::signbit(r) != std::signbit(h);
  return FromBits(static_cast<std::uint64_t>(Field(h) - 63 - (finer ? 1 : 0)) << 52);
}

// R(h + m + l) - h, for |m| < ulp(h) and |l| <= ulp(m)/2 (see above).
inline double Rest(double h, double m, double l) {
  const double g = Spacing(h, m);
  const double inverse = FromBits((2046ULL << 52) - Bits(g));  // 1 / g, a power of two
  constexpr double kRound = 6755399441055744.0;                // 1.5 * 2^52: adding it rounds to an integer
  const double q = m * inverse;
  double k = (q + kRound) - kRound;
  const double over = q - k;  // exact: the part of q below its units
  k += (over == 0.5 && l > 0) ? 1.0 : (over == -0.5 && l < 0) ? -1.0 : 0.0;
  return k * g;
}

// R(R(p1 + e1) + R(p2 + e2)), stored; the rests are K1 = R(p1 + e1) - p1, K2 likewise.
inline double StoredSum(double h1, double k1, double h2, double k2) {
  double s, g, d, r;
  soft_quadratic::TwoSum(h1, h2, s, g);
  soft_quadratic::TwoSum(s, g + (k1 + k2), d, r);
  return d == 0 ? 0.0 : soft_quadratic::Stored(d, r);
}

// Whether two non-zero doubles lie within 2^37 of each other (exponent fields at most 37 apart).
inline bool Near(double a, double b) { return static_cast<unsigned>(Field(a) - Field(b) + 37) <= 74u; }

// x' with R(1 - x) = 1 - x', for |x| < 2^-11 (see above).
inline double OneLess(double x) {
  const double u = 1 - x, t = -x - (u - 1);
  return (1 - u) - Rest(u, t, 0.0);
}

// R(a - (p + e)) as h + K, for p + e an error-free product; false where the tests above fail.
inline bool Three(double a, double p, double e, double& h, double& k) {
  double s, t, t2, e2, m0, m, l;
  soft_quadratic::TwoSum(a, -p, s, t);
  soft_quadratic::TwoSum(t, -e, t2, e2);
  soft_quadratic::TwoSum(s, t2, h, m0);
  soft_quadratic::TwoSum(m0, e2, m, l);
  if (!InRange(h) || !(std::fabs(m) < FromBits(static_cast<std::uint64_t>(Field(h) - 52) << 52))) return false;
  k = Rest(h, m, l);
  return true;
}

// R(p + e) - p for a product of doubles, with the sign of p taken into account.
inline double ProductRest(double p, double e) { return Rest(p, e, 0.0); }

template <bool kFma = soft_quadratic::kFmaBuilt>
inline bool Step(double& zRe, double& zIm, double cRe, double cIm, double& prevRe, double& prevIm) {
#if FLT_EVAL_METHOD != 0
  return false;  // doubles evaluated wider (the x87 without SSE2): the error-free forms fail
#endif
  using soft_quadratic::Halves;
  using soft_quadratic::Split;
  using soft_quadratic::TwoProduct;
  const double x = zRe, y = zIm;
  const double ax = std::fabs(x);
  if (!(ax < 16 && InRange(x) && InRange(y))) return false;
  const double x1 = ax < 0x1p-11 ? OneLess(x) : x;  // R(1 - x) = 1 - x1
  const Halves sx = kFma ? Halves{} : Split(x), sy = kFma ? Halves{} : Split(y);
  double pxx, exx, pyy, eyy;
  TwoProduct<kFma>(x1, x, kFma ? Halves{} : Split(x1), sx, pxx, exx);
  TwoProduct<kFma>(y, y, sy, sy, pyy, eyy);
  double h1, k1;
  if (!Three(x, pxx, exx, h1, k1)) return false;
  if (!InRange(pyy) || !Near(h1, pyy)) return false;
  const double a = StoredSum(h1, k1, -pyy, -ProductRest(pyy, eyy));
  const double b = y;  // see above
  if (!InRange(a) || !InRange(cRe) || !InRange(cIm)) return false;
  const Halves sa = kFma ? Halves{} : Split(a), sb = kFma ? Halves{} : Split(b);
  const Halves sr = kFma ? Halves{} : Split(cRe), si = kFma ? Halves{} : Split(cIm);
  double p1, e1, p2, e2, p3, e3, p4, e4;
  TwoProduct<kFma>(a, cRe, sa, sr, p1, e1);
  TwoProduct<kFma>(b, cIm, sb, si, p2, e2);
  TwoProduct<kFma>(b, cRe, sb, sr, p3, e3);
  TwoProduct<kFma>(cIm, a, si, sa, p4, e4);
  if (!InRange(p1) || !InRange(p2) || !InRange(p3) || !InRange(p4) || !Near(p1, p2) || !Near(p3, p4)) return false;
  zRe = StoredSum(p1, ProductRest(p1, e1), -p2, -ProductRest(p2, e2));
  zIm = StoredSum(p3, ProductRest(p3, e3), p4, ProductRest(p4, e4));
  prevRe = a;
  prevIm = b;
  return true;
}

// Store(R(R(s * step) + offset)) for an integer s, the set-up of a pixel's point: a product of
// doubles (s is exact) and a double, summed as above; false where a term is zero or out of range or
// the two lie 2^37 apart or more.
template <bool kFma = soft_quadratic::kFmaBuilt>
inline bool PlanePoint(int s, double step, double offset, double& out) {
#if FLT_EVAL_METHOD != 0
  return false;
#endif
  const auto a = static_cast<double>(s);
  if (!(InRange(a) && InRange(step) && InRange(offset))) return false;
  const soft_quadratic::Halves sa = kFma ? soft_quadratic::Halves{} : soft_quadratic::Split(a);
  const soft_quadratic::Halves ss = kFma ? soft_quadratic::Halves{} : soft_quadratic::Split(step);
  double p, e;
  soft_quadratic::TwoProduct<kFma>(a, step, sa, ss, p, e);
  if (!InRange(p) || !Near(p, offset)) return false;
  out = StoredSum(p, Rest(p, e, 0.0), offset, 0.0);
  return true;
}

}  // namespace velomi::soft_helix
