// The 64-bit-significand extended type in software, for processors whose `long double` is not the
// x87 one (and on x86 when asked for, to test it against the hardware).
//
// A value is held as the x87 register holds it: a 64-bit significand with an explicit integer bit
// and a 15-bit biased exponent with the sign above it. Every operation gives what the x87 gives
// with its precision control at 64 bits and rounding to nearest, ties to even: gradual underflow
// to the extended denormals, overflow to infinity, signed zeros, and the x87 rules for NaN (the
// "real indefinite" negative quiet NaN for an invalid operation, a NaN operand passed on quieted,
// of two NaNs the one with the larger significand).
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <type_traits>

// The operations are small and run in long chains: the common paths are inlined, the rare ones
// (special values, denormals, overflow) are calls.
#define VELOMI_SOFT_HOT __attribute__((always_inline))
#define VELOMI_SOFT_COLD __attribute__((cold))

namespace velomi {

// The 128-bit integer of GCC and Clang (on 64-bit targets and on wasm32).
__extension__ typedef unsigned __int128 SoftU128;

class SoftExt {
 public:
  static constexpr std::uint16_t kExpMask = 0x7FFF;
  static constexpr std::uint16_t kSignBit = 0x8000;
  static constexpr int kBias = 16383;
  static constexpr std::uint64_t kIntBit = 1ULL << 63;
  static constexpr std::uint64_t kQuietBit = 1ULL << 62;

  constexpr SoftExt() = default;
  // Widening is exact for doubles and for every integer up to 64 bits.
  VELOMI_SOFT_HOT constexpr SoftExt(double v) : SoftExt(FromDouble(v)) {}  // NOLINT: implicit like the native type
  constexpr SoftExt(float v) : SoftExt(FromDouble(v)) {}                   // NOLINT
  constexpr SoftExt(int v) : SoftExt(FromInt(v)) {}                        // NOLINT
  constexpr SoftExt(long v) : SoftExt(FromInt(v)) {}                       // NOLINT
  constexpr SoftExt(long long v) : SoftExt(FromInt(v)) {}                  // NOLINT
  constexpr SoftExt(unsigned v) : SoftExt(FromInt(static_cast<long long>(v))) {}  // NOLINT
  constexpr SoftExt(short v) : SoftExt(FromInt(v)) {}                             // NOLINT

  VELOMI_SOFT_HOT static constexpr SoftExt FromBits(std::uint64_t significand, std::uint16_t signExponent) {
    SoftExt r;
    r.m_ = significand;
    r.se_ = signExponent;
    return r;
  }
  constexpr std::uint64_t Significand() const { return m_; }
  constexpr std::uint16_t SignExponent() const { return se_; }

  constexpr bool IsNan() const { return (se_ & kExpMask) == kExpMask && m_ != kIntBit; }
  constexpr bool IsInf() const { return (se_ & kExpMask) == kExpMask && m_ == kIntBit; }
  constexpr bool IsZero() const { return (se_ & kExpMask) == 0 && m_ == 0; }
  constexpr bool SignBit() const { return (se_ & kSignBit) != 0; }

  // Rounds to the nearest double, ties to even (the value stored in a field).
  VELOMI_SOFT_HOT constexpr double ToDouble() const;
  explicit constexpr operator double() const { return ToDouble(); }

  // The nearest integer, ties to even, when it lies within the 64-bit range.
  constexpr std::optional<std::int64_t> ToInt64() const;

  VELOMI_SOFT_HOT constexpr SoftExt operator-() const {
    return FromBits(m_, static_cast<std::uint16_t>(se_ ^ kSignBit));
  }
  constexpr SoftExt operator+() const { return *this; }

  VELOMI_SOFT_HOT friend constexpr SoftExt operator+(SoftExt a, SoftExt b) { return Add(a, b, false); }
  VELOMI_SOFT_HOT friend constexpr SoftExt operator-(SoftExt a, SoftExt b) { return Add(a, b, true); }
  VELOMI_SOFT_HOT friend constexpr SoftExt operator*(SoftExt a, SoftExt b) { return Mul(a, b); }
  VELOMI_SOFT_HOT friend constexpr SoftExt operator/(SoftExt a, SoftExt b) { return Div(a, b); }
  constexpr SoftExt& operator+=(SoftExt b) { return *this = *this + b; }
  constexpr SoftExt& operator-=(SoftExt b) { return *this = *this - b; }
  constexpr SoftExt& operator*=(SoftExt b) { return *this = *this * b; }
  constexpr SoftExt& operator/=(SoftExt b) { return *this = *this / b; }

  VELOMI_SOFT_HOT friend constexpr bool operator==(SoftExt a, SoftExt b) {
    if (a.IsNan() || b.IsNan()) return false;
    if (a.IsZero() && b.IsZero()) return true;
    return a.m_ == b.m_ && a.se_ == b.se_;
  }
  VELOMI_SOFT_HOT friend constexpr bool operator!=(SoftExt a, SoftExt b) { return !(a == b); }
  VELOMI_SOFT_HOT friend constexpr bool operator<(SoftExt a, SoftExt b) { return Less(a, b); }
  VELOMI_SOFT_HOT friend constexpr bool operator>(SoftExt a, SoftExt b) { return Less(b, a); }
  VELOMI_SOFT_HOT friend constexpr bool operator<=(SoftExt a, SoftExt b) { return Less(a, b) || a == b; }
  VELOMI_SOFT_HOT friend constexpr bool operator>=(SoftExt a, SoftExt b) { return Less(b, a) || a == b; }

  friend constexpr SoftExt Sqrt(SoftExt a);

  // The x87's invalid-operation result.
  static constexpr SoftExt Indefinite() { return FromBits(kIntBit | kQuietBit, kSignBit | kExpMask); }
  static constexpr SoftExt Infinity(bool negative) {
    return FromBits(kIntBit, static_cast<std::uint16_t>((negative ? kSignBit : 0) | kExpMask));
  }
  VELOMI_SOFT_HOT static constexpr SoftExt Zero(bool negative) { return FromBits(0, negative ? kSignBit : 0); }

  // Rounds sig * 2^(e - kBias - 127) (sig with its top bit set; a low bit may stand for any
  // non-zero rest) to the type: denormal below the normal range, infinity above it.
  VELOMI_SOFT_HOT static constexpr SoftExt Pack(bool negative, int e, SoftU128 sig);
  VELOMI_SOFT_COLD static constexpr SoftExt PackBelow(bool negative, int e, SoftU128 sig);

 private:
  using U128 = SoftU128;

  VELOMI_SOFT_HOT static constexpr SoftExt FromDouble(double v);
  VELOMI_SOFT_COLD static constexpr SoftExt FromOddDouble(double v);
  VELOMI_SOFT_COLD constexpr double ToDoubleOdd() const;
  static constexpr SoftExt FromInt(long long v);
  VELOMI_SOFT_HOT static constexpr SoftExt Add(SoftExt a, SoftExt b, bool subtract);
  VELOMI_SOFT_COLD static constexpr SoftExt AddOdd(SoftExt a, SoftExt b, bool subtract);
  VELOMI_SOFT_HOT static constexpr SoftExt AddFinite(SoftExt a, SoftExt b);
  VELOMI_SOFT_HOT static constexpr SoftExt Mul(SoftExt a, SoftExt b);
  VELOMI_SOFT_COLD static constexpr SoftExt MulOdd(SoftExt a, SoftExt b);
  VELOMI_SOFT_HOT static constexpr SoftExt Div(SoftExt a, SoftExt b);
  VELOMI_SOFT_COLD static constexpr SoftExt DivOdd(SoftExt a, SoftExt b);
  VELOMI_SOFT_HOT static constexpr SoftExt DivFinite(SoftExt a, SoftExt b);
  VELOMI_SOFT_HOT static constexpr bool Less(SoftExt a, SoftExt b);
  static constexpr SoftExt Nan(SoftExt a, SoftExt b);
  static constexpr SoftExt Quiet(SoftExt a) { return FromBits(a.m_ | kQuietBit, a.se_); }

  static constexpr int Clz64(std::uint64_t v) { return __builtin_clzll(v); }
  // Branch-free where the data decides (the lanes' chains interleave only without mispredictions).
  VELOMI_SOFT_HOT static constexpr int Clz128(U128 v) {  // v != 0
    const auto hi = static_cast<std::uint64_t>(v >> 64);
    const auto lo = static_cast<std::uint64_t>(v);
    const int h = Clz64(hi | 1), l = 64 + Clz64(lo | 1);
    return hi != 0 ? h : l;
  }
  VELOMI_SOFT_HOT static constexpr U128 ShiftRightSticky(U128 v, int n) {  // n >= 0
    const int k = n < 127 ? n : 127;
    const U128 mask = (U128{1} << k) - 1;
    const U128 r = (v >> k) | ((v & mask) != 0 ? 1 : 0);
    return n < 128 ? r : (v != 0 ? 1 : 0);
  }
  // The exponent of a finite non-zero value with its significand normalized: the value is
  // m * 2^(e - kBias - 63), and e may fall below 1 for a denormal.
  VELOMI_SOFT_HOT static constexpr void Unpack(SoftExt a, int& e, std::uint64_t& m) {
    e = a.se_ & kExpMask;
    m = a.m_;
    if (e == 0) {
      const int lz = Clz64(m);
      m <<= lz;
      e = 1 - lz;
    }
  }

  std::uint64_t m_ = 0;
  std::uint16_t se_ = 0;
};

// Bit equality (NaNs included), as the results are compared to the last bit.
constexpr bool SameBits(SoftExt a, SoftExt b) {
  return a.Significand() == b.Significand() && a.SignExponent() == b.SignExponent();
}

constexpr SoftExt SoftExt::Pack(bool negative, int e, U128 sig) {
  if (e < 1) [[unlikely]]
    return PackBelow(negative, e, sig);
  auto hi = static_cast<std::uint64_t>(sig >> 64);
  const auto lo = static_cast<std::uint64_t>(sig);
  const std::uint64_t up = (lo >> 63) & static_cast<std::uint64_t>(((lo << 1) | (hi & 1)) != 0);
  hi += up;
  if (hi == 0) [[unlikely]] {  // the rounding carried out of the significand
    hi = kIntBit;
    ++e;
  }
  if (e >= kExpMask) [[unlikely]]
    return Infinity(negative);
  return FromBits(hi, static_cast<std::uint16_t>((negative ? kSignBit : 0) | e));
}

// Below the normal range: the significand moves right to the smallest exponent, then rounds.
constexpr SoftExt SoftExt::PackBelow(bool negative, int e, U128 sig) {
  const U128 s = ShiftRightSticky(sig, 1 - e);
  auto hi = static_cast<std::uint64_t>(s >> 64);
  const auto lo = static_cast<std::uint64_t>(s);
  if (lo > kIntBit || (lo == kIntBit && (hi & 1) != 0)) ++hi;
  return FromBits(hi, static_cast<std::uint16_t>((negative ? kSignBit : 0) | ((hi & kIntBit) != 0 ? 1 : 0)));
}

constexpr SoftExt SoftExt::FromDouble(double v) {
  const auto bits = __builtin_bit_cast(std::uint64_t, v);
  const int e = static_cast<int>((bits >> 52) & 0x7FF);
  if (e == 0 || e == 0x7FF) [[unlikely]]
    return FromOddDouble(v);
  const std::uint16_t sign = (bits >> 63) != 0 ? kSignBit : 0;
  return FromBits(kIntBit | (bits << 11), static_cast<std::uint16_t>(sign | (e - 1023 + kBias)));
}

// Zeros, double denormals, infinities and NaNs.
constexpr SoftExt SoftExt::FromOddDouble(double v) {
  const auto bits = __builtin_bit_cast(std::uint64_t, v);
  const bool negative = (bits >> 63) != 0;
  const std::uint16_t sign = negative ? kSignBit : 0;
  const int e = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t f = bits & ((1ULL << 52) - 1);
  if (e == 0x7FF) {
    if (f == 0) return Infinity(negative);
    return FromBits(kIntBit | kQuietBit | (f << 11), static_cast<std::uint16_t>(sign | kExpMask));
  }
  if (f == 0) return Zero(negative);
  const int lz = Clz64(f);
  return FromBits(f << lz, static_cast<std::uint16_t>(sign | (kBias + 63 - 1074 - lz)));
}

constexpr SoftExt SoftExt::FromInt(long long v) {
  if (v == 0) return Zero(false);
  const bool negative = v < 0;
  const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  const int lz = Clz64(mag);
  return FromBits(mag << lz, static_cast<std::uint16_t>((negative ? kSignBit : 0) | (kBias + 63 - lz)));
}

constexpr double SoftExt::ToDouble() const {
  const int de = (se_ & kExpMask) - kBias + 1023;
  if (de < 1 || de >= 0x7FF) [[unlikely]]
    return ToDoubleOdd();
  const std::uint64_t sign = SignBit() ? 1ULL << 63 : 0;
  const std::uint64_t q = m_ >> 11;
  const std::uint64_t r = m_ & 0x7FF;
  const std::uint64_t up = (r >> 10) & static_cast<std::uint64_t>(((r & 0x3FF) | (q & 1)) != 0);
  // A carry out of the significand moves into the exponent field, as it should; from the largest
  // double it gives infinity.
  return __builtin_bit_cast(double, sign | ((static_cast<std::uint64_t>(de) << 52) + (q & ((1ULL << 52) - 1)) + up));
}

// Infinities, NaNs, and values beyond the double's normal range.
constexpr double SoftExt::ToDoubleOdd() const {
  const std::uint64_t sign = SignBit() ? 1ULL << 63 : 0;
  const int e = se_ & kExpMask;
  if (e == kExpMask) {
    if (m_ == kIntBit) return __builtin_bit_cast(double, sign | (0x7FFULL << 52));
    return __builtin_bit_cast(double, sign | (0x7FFULL << 52) | (1ULL << 51) | ((m_ >> 11) & ((1ULL << 52) - 1)));
  }
  if (e == 0) return __builtin_bit_cast(double, sign);  // zero, or a denormal far below the double range
  const int de = e - kBias + 1023;
  if (de >= 0x7FF) return __builtin_bit_cast(double, sign | (0x7FFULL << 52));
  // A double denormal: the significand moves right by 11 + (1 - de) places, then rounds.
  const int shift = 11 + 1 - de;
  if (shift > 64) return __builtin_bit_cast(double, sign);
  std::uint64_t q = shift == 64 ? 0 : m_ >> shift;
  const std::uint64_t rest = shift == 64 ? m_ : m_ & ((1ULL << shift) - 1);
  const std::uint64_t half = 1ULL << (shift - 1);
  if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  return __builtin_bit_cast(double, sign | q);
}

constexpr std::optional<std::int64_t> SoftExt::ToInt64() const {
  if (IsNan() || IsInf()) return std::nullopt;
  if (m_ == 0) return 0;
  int e = 0;
  std::uint64_t m = 0;
  Unpack(*this, e, m);
  const int k = e - kBias;  // the value is m * 2^(k - 63)
  std::uint64_t q = 0;
  if (k >= 63) {
    if (!(SignBit() && k == 63 && m == kIntBit)) return std::nullopt;
    return INT64_MIN;
  }
  if (k >= -1) {
    const int shift = 63 - k;  // 1 to 64
    q = shift == 64 ? 0 : m >> shift;
    const std::uint64_t rest = shift == 64 ? m : m & ((1ULL << shift) - 1);
    const std::uint64_t half = 1ULL << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  }
  if (SignBit()) return static_cast<std::int64_t>(0 - q);
  if (q > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<std::int64_t>(q);
}

constexpr SoftExt SoftExt::Nan(SoftExt a, SoftExt b) {
  const bool an = a.IsNan(), bn = b.IsNan();
  if (an && bn) {
    const bool aq = (a.m_ & kQuietBit) != 0, bq = (b.m_ & kQuietBit) != 0;
    if (aq != bq) return aq ? a : b;
    if (a.m_ != b.m_) return Quiet(a.m_ > b.m_ ? a : b);
    // Equal significands: the positive one.
    return Quiet(a.SignBit() ? b : a);
  }
  return Quiet(an ? a : b);
}

constexpr SoftExt SoftExt::Add(SoftExt a, SoftExt b, bool subtract) {
  const unsigned ea0 = a.se_ & kExpMask, eb0 = b.se_ & kExpMask;
  // Zeros, denormals, infinities and NaNs take the longer way.
  if (ea0 - 1 >= kExpMask - 1 || eb0 - 1 >= kExpMask - 1) [[unlikely]]
    return AddOdd(a, b, subtract);
  if (subtract) b.se_ ^= kSignBit;
  return AddFinite(a, b);
}

constexpr SoftExt SoftExt::AddOdd(SoftExt a, SoftExt b, bool subtract) {
  const int ea0 = a.se_ & kExpMask, eb0 = b.se_ & kExpMask;
  if (ea0 == kExpMask || eb0 == kExpMask) {
    if (a.IsNan() || b.IsNan()) return Nan(a, b);  // a NaN keeps its sign in a subtraction
    if (subtract) b.se_ ^= kSignBit;
    if (a.IsInf() && b.IsInf()) return a.SignBit() == b.SignBit() ? a : Indefinite();
    return a.IsInf() ? a : b;
  }
  if (subtract) b.se_ ^= kSignBit;
  if (a.m_ == 0 || b.m_ == 0) {
    if (a.m_ == 0 && b.m_ == 0) return Zero(a.SignBit() && b.SignBit());
    return a.m_ == 0 ? b : a;
  }
  return AddFinite(a, b);
}

// Two finite non-zero values.
constexpr SoftExt SoftExt::AddFinite(SoftExt a, SoftExt b) {
  int ea = 0, eb = 0;
  std::uint64_t ma = 0, mb = 0;
  Unpack(a, ea, ma);
  Unpack(b, eb, mb);
  // The larger magnitude first.
  const bool swap = eb > ea || (eb == ea && mb > ma);
  const int eHi = swap ? eb : ea, eLo = swap ? ea : eb;
  const std::uint64_t mHi = swap ? mb : ma, mLo = swap ? ma : mb;
  const bool negative = swap ? b.SignBit() : a.SignBit();
  const U128 big = U128{mHi} << 63;
  const U128 small = ShiftRightSticky(U128{mLo} << 63, eHi - eLo);
  const U128 r = a.SignBit() == b.SignBit() ? big + small : big - small;
  if (r == 0) [[unlikely]]
    return Zero(false);
  const int lz = Clz128(r);  // 0 or 1 for a sum
  return Pack(negative, eHi + 1 - lz, r << lz);
}

constexpr SoftExt SoftExt::Mul(SoftExt a, SoftExt b) {
  const unsigned ea0 = a.se_ & kExpMask, eb0 = b.se_ & kExpMask;
  if (ea0 - 1 >= kExpMask - 1 || eb0 - 1 >= kExpMask - 1) [[unlikely]]
    return MulOdd(a, b);
  const bool negative = a.SignBit() != b.SignBit();
  const U128 p = U128{a.m_} * b.m_;
  const int top = static_cast<int>(p >> 127);
  return Pack(negative, static_cast<int>(ea0 + eb0) - kBias + top, p << (1 - top));
}

constexpr SoftExt SoftExt::MulOdd(SoftExt a, SoftExt b) {
  const bool negative = a.SignBit() != b.SignBit();
  const int ea0 = a.se_ & kExpMask, eb0 = b.se_ & kExpMask;
  if (ea0 == kExpMask || eb0 == kExpMask) {
    if (a.IsNan() || b.IsNan()) return Nan(a, b);
    if (a.IsZero() || b.IsZero()) return Indefinite();
    return Infinity(negative);
  }
  if (a.m_ == 0 || b.m_ == 0) return Zero(negative);
  int ea = 0, eb = 0;
  std::uint64_t ma = 0, mb = 0;
  Unpack(a, ea, ma);
  Unpack(b, eb, mb);
  const U128 p = U128{ma} * mb;
  if ((p >> 127) != 0) return Pack(negative, ea + eb - kBias + 1, p);
  return Pack(negative, ea + eb - kBias, p << 1);
}

constexpr SoftExt SoftExt::Div(SoftExt a, SoftExt b) {
  const unsigned ea0 = a.se_ & kExpMask, eb0 = b.se_ & kExpMask;
  if (ea0 - 1 >= kExpMask - 1 || eb0 - 1 >= kExpMask - 1) [[unlikely]]
    return DivOdd(a, b);
  return DivFinite(a, b);
}

constexpr SoftExt SoftExt::DivOdd(SoftExt a, SoftExt b) {
  const bool negative = a.SignBit() != b.SignBit();
  const int ea0 = a.se_ & kExpMask, eb0 = b.se_ & kExpMask;
  if (ea0 == kExpMask || eb0 == kExpMask) {
    if (a.IsNan() || b.IsNan()) return Nan(a, b);
    if (a.IsInf() && b.IsInf()) return Indefinite();
    return a.IsInf() ? Infinity(negative) : Zero(negative);
  }
  if (a.m_ == 0 || b.m_ == 0) {
    if (a.m_ == 0 && b.m_ == 0) return Indefinite();
    return a.m_ == 0 ? Zero(negative) : Infinity(negative);
  }
  return DivFinite(a, b);
}

constexpr SoftExt SoftExt::DivFinite(SoftExt a, SoftExt b) {
  const bool negative = a.SignBit() != b.SignBit();
  int ea = 0, eb = 0;
  std::uint64_t ma = 0, mb = 0;
  Unpack(a, ea, ma);
  Unpack(b, eb, mb);
  // A 64-bit quotient and its remainder, which tells the rounding.
  int e = 0;
  U128 num = 0;
  if (ma < mb) {
    num = U128{ma} << 64;
    e = ea - eb + kBias - 1;
  } else {
    num = U128{ma} << 63;
    e = ea - eb + kBias;
  }
  const auto q = static_cast<std::uint64_t>(num / mb);
  const auto r = static_cast<std::uint64_t>(num % mb);
  std::uint64_t low = 0;
  if (r != 0) {
    const std::uint64_t other = mb - r;
    low = r > other ? kIntBit + 1 : r == other ? kIntBit : 1;
  }
  return Pack(negative, e, (U128{q} << 64) | low);
}

constexpr SoftExt Sqrt(SoftExt a) {
  using U128 = SoftU128;
  if ((a.se_ & SoftExt::kExpMask) == SoftExt::kExpMask) {
    if (a.IsNan()) return SoftExt::Quiet(a);
    return a.SignBit() ? SoftExt::Indefinite() : a;
  }
  if (a.m_ == 0) return a;
  if (a.SignBit()) return SoftExt::Indefinite();
  int e = 0;
  std::uint64_t m = 0;
  SoftExt::Unpack(a, e, m);
  // value = m * 2^t; n = m * 2^k with t - k even and n in [2^126, 2^128).
  const int t = e - SoftExt::kBias - 63;
  const int k = ((t - 64) % 2 == 0) ? 64 : 63;
  const U128 n = U128{m} << k;
  // Integer square root: a double estimate, one Newton step, then exact correction.
  U128 s = 0;
  if (std::is_constant_evaluated()) {
    for (int bit = 63; bit >= 0; --bit) {
      const U128 c = s | (U128{1} << bit);
      if (c * c <= n) s = c;
    }
  } else {
    s = static_cast<U128>(std::sqrt(static_cast<double>(n)));
    if (s == 0) s = 1;
    s = (s + n / s) / 2;
    const U128 top = (U128{1} << 64) - 1;
    if (s > top) s = top;
    while (s * s > n) --s;
    while (s < top && (s + 1) * (s + 1) <= n) ++s;
  }
  const U128 r = n - s * s;  // at most 2s
  const std::uint64_t low = r == 0 ? 0 : r > s ? SoftExt::kIntBit + 1 : 1;
  return SoftExt::Pack(false, (t - k) / 2 + SoftExt::kBias + 63, (s << 64) | low);
}

constexpr bool SoftExt::Less(SoftExt a, SoftExt b) {
  if (a.IsNan() || b.IsNan()) return false;
  const bool az = a.IsZero(), bz = b.IsZero();
  if (az && bz) return false;
  const bool an = a.SignBit() && !az, bn = b.SignBit() && !bz;
  if (an != bn) return an;
  const auto ka = (U128{static_cast<std::uint16_t>(a.se_ & kExpMask)} << 64) | a.m_;
  const auto kb = (U128{static_cast<std::uint16_t>(b.se_ & kExpMask)} << 64) | b.m_;
  return an ? kb < ka : ka < kb;
}

}  // namespace velomi
