// The picture arithmetic of the program, in one place.
//
// Every intermediate value is formed with a 64-bit significand (`Ext`, the x87 extended type) and
// every stored field is a double (`Store`). Conversions to integers take the nearest integer with
// halves to the even neighbour; 16-bit fields keep the low 16 bits of the result.
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace velomi {

using Ext = long double;
static_assert(std::numeric_limits<Ext>::digits == 64, "velomi needs the x87 64-bit-significand type");

// Widens a field to the extended type (exact).
constexpr Ext X(double v) { return static_cast<Ext>(v); }

// Rounds an extended value to the double stored in a field.
inline double Store(Ext v) { return static_cast<double>(v); }

// Nearest integer, ties to even, as a 64-bit value. NaN and values beyond the 64-bit range give
// no result.
inline std::optional<std::int64_t> NearestChecked(Ext v) {
  if (!(v >= -9.2233720368547758e18L && v < 9.2233720368547758e18L)) return std::nullopt;
  return static_cast<std::int64_t>(std::llrint(v));  // the rounding mode is always to nearest
}

// The x87 integer-store convention: a value that does not fit gives the "integer indefinite"
// pattern (the lowest value of the width).
inline std::int32_t Nearest32(Ext v) {
  auto r = NearestChecked(v);
  if (!r || *r < INT32_MIN || *r > INT32_MAX) return INT32_MIN;
  return static_cast<std::int32_t>(*r);
}

// Low 16 bits of an integer, as the signed 16-bit field keeps them.
constexpr std::int16_t Low16(std::int64_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFFu));
}

// Nearest integer of an extended value, stored in a 16-bit field. Out-of-range values give the
// integer-indefinite pattern -32768.
inline std::int16_t Round16(Ext v) {
  auto r = NearestChecked(v);
  if (!r) return INT16_MIN;
  return Low16(*r);
}

// Text to number, as the program's conversion routine reads it: leading blanks skipped, then an
// optional sign, digits with an optional point and fraction (a point without digits reads as 0),
// and an optional exponent. Anything else, trailing blanks included, is not a number.
std::optional<Ext> ParseReal(const std::string& text);
// A decimal integer (leading blanks skipped, optional sign), as a 32-bit value.
std::optional<std::int32_t> ParseInteger(const std::string& text);

// Fixed-point text with `decimals` digits after the point, no leading blanks, a leading "-" for
// negative values (negative zero included).
std::string FixedText(double v, int decimals);
// As FixedText, cut to at most `capacity` characters.
std::string FixedText(double v, int decimals, std::size_t capacity);

}  // namespace velomi
