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
#else
inline Ext ModelNearbyint(Ext v) {
  if (v.IsNan() || v.IsInf() || (v.SignExponent() & SoftExt::kExpMask) >= SoftExt::kBias + 63) return v;
  const Ext r = Ext(static_cast<long long>(*v.ToInt64()));
  return r == 0 && v.SignBit() ? -r : r;
}
inline Ext ModelFabs(Ext v) { return v.SignBit() ? -v : v; }
inline long long ModelInt(Ext v) { return *v.ToInt64(); }
#endif

using velomi::ToLongDouble;

}  // namespace velomi::test
