// The 6-byte real of the IFS coefficient table: exponent byte biased by 129 (0 means zero), a
// 39-bit fraction stored low byte first, and the sign in the top bit of the last byte.
#pragma once

#include <array>
#include <cstdint>

#include "core/arith.h"

namespace velomi {

struct Real48 {
  std::array<std::uint8_t, 6> bytes{};
  friend bool operator==(const Real48&, const Real48&) = default;
};

// Rounds to 40 significant bits, halves upward in magnitude; too small for the exponent gives 0.
Real48 ToReal48(Ext v);
// The exact value of a 6-byte real.
Ext FromReal48(const Real48& r);

}  // namespace velomi
