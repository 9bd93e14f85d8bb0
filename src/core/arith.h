// The picture arithmetic of the program, in one place.
//
// Every intermediate value is formed with a 64-bit significand (`Ext`) and every stored field is a
// double (`Store`). Conversions to integers take the nearest integer with halves to the even
// neighbour; 16-bit fields keep the low 16 bits of the result. Decimal constants inside formulas
// are `Ext` literals, written with the `_x` suffix (`0.85_x`).
//
// Where `long double` is the x87 extended type, `Ext` is `long double`. Elsewhere (and with
// VELOMI_PORTABLE_EXT) it is `SoftExt`, the same arithmetic in software, bit for bit.
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/ext_decimal.h"
#include "core/soft_ext.h"

#if !defined(VELOMI_PORTABLE_EXT) && (defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64
#define VELOMI_NATIVE_EXT 1
#else
#define VELOMI_NATIVE_EXT 0
#endif

namespace velomi {

#if VELOMI_NATIVE_EXT

using Ext = long double;
static_assert(std::numeric_limits<Ext>::digits == 64, "the native Ext must be the x87 64-bit-significand type");

// An extended constant: the compiler rounds the decimal text to 64 bits.
constexpr Ext operator""_x(long double v) { return v; }
constexpr Ext operator""_x(unsigned long long v) { return static_cast<Ext>(v); }

// Widens a field to the extended type (exact).
constexpr Ext X(double v) { return static_cast<Ext>(v); }

// Rounds an extended value to the double stored in a field.
inline double Store(Ext v) { return static_cast<double>(v); }

// Square root, correctly rounded; magnitude.
inline Ext Sqrt(Ext v) { return std::sqrt(v); }
inline Ext Abs(Ext v) { return std::fabs(v); }

namespace arith_detail {
inline std::int64_t RoundToInt64(Ext v) { return static_cast<std::int64_t>(std::llrint(v)); }
}  // namespace arith_detail

// The value as a long double, for printing with %Lg.
inline long double ToLongDouble(Ext v) { return v; }

#else

using Ext = SoftExt;

namespace arith_detail {
// The value of a decimal constant, fixed at compile time as a constant of its own (clang 14 leaves a
// consteval literal operator inside a template uncalled, so the operator only reads this).
template <char... Text>
struct ExtConstant {
  static constexpr char kText[] = {Text..., '\0'};
  static constexpr Ext kValue = ext_decimal::Parse(kText, kText + sizeof...(Text));
};
}  // namespace arith_detail

// An extended constant: the decimal text rounded to 64 bits at compile time.
template <char... Text>
constexpr Ext operator""_x() {
  return arith_detail::ExtConstant<Text...>::kValue;
}

VELOMI_SOFT_HOT constexpr Ext X(double v) { return SoftExt(v); }
constexpr Ext Abs(Ext v) { return v.SignBit() ? -v : v; }
VELOMI_SOFT_HOT constexpr double Store(Ext v) { return v.ToDouble(); }

namespace arith_detail {
constexpr std::int64_t RoundToInt64(Ext v) { return v.ToInt64().value_or(INT64_MIN); }
}  // namespace arith_detail

// The value as a long double, for printing with %Lg: exact where long double has 64 significant
// bits or more (binary128 on ARM64 and in WebAssembly), the nearest long double elsewhere.
inline long double ToLongDouble(Ext v) {
  if (v.IsNan()) return v.SignBit() ? -NAN : NAN;
  if (v.IsInf()) return v.SignBit() ? -INFINITY : INFINITY;
  const int e = v.SignExponent() & SoftExt::kExpMask;
  const long double m = std::ldexp(static_cast<long double>(v.Significand()), (e == 0 ? 1 : e) - SoftExt::kBias - 63);
  return v.SignBit() ? -m : m;
}

#endif

// The bits of a double (std::bit_cast is missing from some standard libraries).
constexpr std::uint64_t DoubleBits(double v) { return __builtin_bit_cast(std::uint64_t, v); }

// Sets the x87 precision control to the 64-bit significand where the processor has one (some
// systems start threads at 53 bits); elsewhere it does nothing. The program's thread and every
// render thread call it before any arithmetic.
void SetFullExtPrecision();
// Whether the x87 precision control is at 64 bits (true where there is no x87).
bool FullExtPrecision();

// Nearest integer, ties to even, as a 64-bit value. NaN and values beyond the 64-bit range give
// no result.
inline std::optional<std::int64_t> NearestChecked(Ext v) {
  if (!(v >= -9.2233720368547758e18_x && v < 9.2233720368547758e18_x)) return std::nullopt;
  return arith_detail::RoundToInt64(v);  // the rounding mode is always to nearest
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
