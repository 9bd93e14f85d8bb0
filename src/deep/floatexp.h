// Numbers with a double's significand and an exponent of their own, for the differences of deep
// views, which lie far below the smallest double (about 10^-308).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace velomi::deep {

// 2^k as a double, for k from -1022 to 1023.
inline double Pow2(std::int64_t k) {
  const std::uint64_t bits = static_cast<std::uint64_t>(k + 1023) << 52;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// v * 2^k for any k (0 where the result is below the doubles' range).
inline double Scale(double v, std::int64_t k) {
  if (k >= -1022 && k <= 1023) return v * Pow2(k);
  return std::ldexp(v, static_cast<int>(k < -4000 ? -4000 : (k > 4000 ? 4000 : k)));
}

// The binary exponent of a finite non-zero double: floor(log2 |v|).
inline std::int64_t ExponentOf(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const std::int64_t biased = static_cast<std::int64_t>((bits >> 52) & 0x7FF);
  if (biased != 0) return biased - 1023;
  return std::ilogb(v);  // a subnormal
}

// Exponents are held within +-2^40: a number below 2^-(2^40), far smaller than any view's pixel
// (a Julia orbit squared again and again gets there), is 0, and one above 2^(2^40), far past any
// escape, stays there. Sums and differences of two exponents, and twice one, then never overflow.
inline constexpr std::int64_t kExponentBound = std::int64_t{1} << 40;

// A real m * 2^e with 1 <= |m| < 2, or m = 0 (then e = 0).
struct Fe {
  double m = 0;
  std::int64_t e = 0;

  static Fe Of(double v) {
    if (v == 0 || !std::isfinite(v)) return {v, 0};
    const std::int64_t k = ExponentOf(v);
    return {Scale(v, -k), k};
  }
  static Fe Of(double m, std::int64_t e) {
    Fe f = Of(m);
    if (f.m == 0) return f;
    f.e += e;
    if (f.e < -kExponentBound) return {};
    if (f.e > kExponentBound) f.e = kExponentBound;
    return f;
  }
  double ToDouble() const { return m == 0 ? 0.0 : Scale(m, e); }
  bool IsZero() const { return m == 0; }
};

inline Fe operator*(Fe a, Fe b) { return Fe::Of(a.m * b.m, a.e + b.e); }
inline Fe operator/(Fe a, Fe b) { return Fe::Of(a.m / b.m, a.e - b.e); }
inline Fe operator+(Fe a, Fe b) {
  if (a.m == 0) return b;
  if (b.m == 0) return a;
  if (a.e < b.e) std::swap(a, b);
  const std::int64_t d = b.e - a.e;
  if (d < -64) return a;
  return Fe::Of(a.m + b.m * Pow2(d), a.e);
}
inline Fe operator-(Fe a) { return {-a.m, a.e}; }
inline Fe operator-(Fe a, Fe b) { return a + (-b); }
inline Fe Abs(Fe a) { return {std::fabs(a.m), a.e}; }
// a < b for a, b >= 0.
inline bool Less(Fe a, Fe b) {
  if (a.m == 0) return b.m > 0;
  if (b.m == 0) return false;
  if (a.e != b.e) return a.e < b.e;
  return a.m < b.m;
}
inline Fe Max(Fe a, Fe b) { return Less(a, b) ? b : a; }
inline Fe Min(Fe a, Fe b) { return Less(a, b) ? a : b; }

// A complex (re + i im) * 2^e sharing one exponent, with 1 <= max(|re|, |im|) < 2, or 0.
struct Cfe {
  double re = 0, im = 0;
  std::int64_t e = 0;

  // Brings the larger part into [1, 2).
  void Normalise() {
    const double big = std::fmax(std::fabs(re), std::fabs(im));
    if (big == 0) {
      re = im = 0;
      e = 0;
      return;
    }
    const std::int64_t k = ExponentOf(big);
    if (k != 0) {
      if (k >= -1022 && k <= 1023) {
        const double s = Pow2(-k);
        re *= s;
        im *= s;
      } else {
        re = std::ldexp(re, static_cast<int>(-k));
        im = std::ldexp(im, static_cast<int>(-k));
      }
      e += k;
    }
    if (e < -kExponentBound) {
      re = im = 0;
      e = 0;
    } else if (e > kExponentBound) {
      e = kExponentBound;
    }
  }
  static Cfe Of(double re, double im, std::int64_t e = 0) {
    Cfe c{re, im, e};
    c.Normalise();
    return c;
  }
  static Cfe Of(Fe re, Fe im) {
    if (re.m == 0 && im.m == 0) return {};
    const std::int64_t e = re.m == 0 ? im.e : (im.m == 0 ? re.e : std::max(re.e, im.e));
    return Of(re.m == 0 ? 0.0 : Scale(re.m, re.e - e), im.m == 0 ? 0.0 : Scale(im.m, im.e - e), e);
  }
  bool IsZero() const { return re == 0 && im == 0; }
  double Re() const { return IsZero() ? 0.0 : Scale(re, e); }
  double Im() const { return IsZero() ? 0.0 : Scale(im, e); }
  // floor(log2 max(|re|, |im|)) of the value; a very small number for 0.
  std::int64_t Exponent() const { return IsZero() ? INT64_MIN / 4 : e; }
  // |z| as a real.
  Fe Magnitude() const { return IsZero() ? Fe{} : Fe::Of(std::hypot(re, im), e); }
  // |z|^2 as a real.
  Fe Norm() const { return IsZero() ? Fe{} : Fe::Of(re * re + im * im, 2 * e); }
};

inline Cfe operator+(Cfe a, Cfe b) {
  if (a.IsZero()) return b;
  if (b.IsZero()) return a;
  if (a.e < b.e) std::swap(a, b);
  const std::int64_t d = b.e - a.e;
  if (d < -64) return a;
  const double s = Pow2(d);
  return Cfe::Of(a.re + b.re * s, a.im + b.im * s, a.e);
}
inline Cfe operator*(Cfe a, Cfe b) {
  if (a.IsZero() || b.IsZero()) return {};
  return Cfe::Of(a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re, a.e + b.e);
}
// A complex with a real factor.
inline Cfe operator*(Cfe a, Fe b) {
  if (a.IsZero() || b.IsZero()) return {};
  return Cfe::Of(a.re * b.m, a.im * b.m, a.e + b.e);
}

}  // namespace velomi::deep
