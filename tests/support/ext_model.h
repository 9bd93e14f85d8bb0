// The few functions the tests' models need, for doubles and for the program's `Ext` alike.
#pragma once

#include <cmath>

#include "core/arith.h"

namespace velomi::test {

inline double ModelSqrt(double v) { return std::sqrt(v); }
inline Ext ModelSqrt(Ext v) { return Sqrt(v); }
inline double ModelNearbyint(double v) { return std::nearbyint(v); }
// An integral value as an integer.
inline long long ModelInt(double v) { return static_cast<long long>(v); }

#if VELOMI_NATIVE_EXT
inline Ext ModelNearbyint(Ext v) { return std::nearbyint(v); }
inline Ext ModelFabs(Ext v) { return std::fabs(v); }
inline long long ModelInt(Ext v) { return static_cast<long long>(v); }
// An extended value as a long double, for printing with %Lf.
inline long double ToLongDouble(Ext v) { return v; }
#else
inline Ext ModelNearbyint(Ext v) {
  if (v.IsNan() || v.IsInf() || (v.SignExponent() & SoftExt::kExpMask) >= SoftExt::kBias + 63) return v;
  const Ext r = Ext(static_cast<long long>(*v.ToInt64()));
  return r == 0 && v.SignBit() ? -r : r;
}
inline Ext ModelFabs(Ext v) { return v.SignBit() ? -v : v; }
inline long long ModelInt(Ext v) { return *v.ToInt64(); }
// Exact where long double has at least 64 significant bits (x87, binary128).
inline long double ToLongDouble(Ext v) {
  if (v.IsNan()) return NAN;
  if (v.IsInf()) return v.SignBit() ? -INFINITY : INFINITY;
  const int e = v.SignExponent() & SoftExt::kExpMask;
  const long double m = std::ldexp(static_cast<long double>(v.Significand()), (e == 0 ? 1 : e) - SoftExt::kBias - 63);
  return v.SignBit() ? -m : m;
}
#endif

}  // namespace velomi::test
