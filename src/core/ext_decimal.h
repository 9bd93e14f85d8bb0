// Decimal text to the software extended type, correctly rounded (to nearest, ties to even), with
// exact big-integer arithmetic. It also runs at compile time, for the `_x` literals.
#pragma once

#include <cstdint>

#include "core/soft_ext.h"

namespace velomi::ext_decimal {

// A non-negative integer of up to kLimbs 32-bit limbs, lowest first.
class Big {
 public:
  static constexpr int kLimbs = 660;

  constexpr void Set(std::uint32_t v) {
    n_ = v != 0 ? 1 : 0;
    limb_[0] = v;
  }
  constexpr bool IsZero() const { return n_ == 0; }
  constexpr void MulAdd(std::uint32_t mul, std::uint32_t add) {
    std::uint64_t carry = add;
    for (int i = 0; i < n_; ++i) {
      const std::uint64_t t = std::uint64_t{limb_[i]} * mul + carry;
      limb_[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limb_[n_++] = static_cast<std::uint32_t>(carry);
  }
  constexpr void ShiftLeft(int bits) {
    if (n_ == 0 || bits == 0) return;
    const int words = bits / 32, rest = bits % 32;
    if (rest != 0) {
      std::uint32_t carry = 0;
      for (int i = 0; i < n_; ++i) {
        const std::uint32_t v = limb_[i];
        limb_[i] = (v << rest) | carry;
        carry = v >> (32 - rest);
      }
      if (carry != 0) limb_[n_++] = carry;
    }
    if (words != 0) {
      for (int i = n_ - 1; i >= 0; --i) limb_[i + words] = limb_[i];
      for (int i = 0; i < words; ++i) limb_[i] = 0;
      n_ += words;
    }
  }
  constexpr void ShiftRight1() {
    for (int i = 0; i < n_; ++i) {
      limb_[i] = (limb_[i] >> 1) | (i + 1 < n_ ? limb_[i + 1] << 31 : 0);
    }
    Trim();
  }
  constexpr int BitLength() const {
    if (n_ == 0) return 0;
    return 32 * (n_ - 1) + (32 - __builtin_clz(limb_[n_ - 1]));
  }
  constexpr bool Less(const Big& o) const {
    if (n_ != o.n_) return n_ < o.n_;
    for (int i = n_ - 1; i >= 0; --i) {
      if (limb_[i] != o.limb_[i]) return limb_[i] < o.limb_[i];
    }
    return false;
  }
  constexpr void Subtract(const Big& o) {  // requires o <= *this
    std::int64_t borrow = 0;
    for (int i = 0; i < n_; ++i) {
      std::int64_t t = std::int64_t{limb_[i]} - (i < o.n_ ? std::int64_t{o.limb_[i]} : 0) - borrow;
      borrow = t < 0 ? 1 : 0;
      if (t < 0) t += std::int64_t{1} << 32;
      limb_[i] = static_cast<std::uint32_t>(t);
    }
    Trim();
  }

 private:
  constexpr void Trim() {
    while (n_ > 0 && limb_[n_ - 1] == 0) --n_;
  }
  std::uint32_t limb_[kLimbs]{};
  int n_ = 0;
};

// Significant digits taken exactly; a longer text keeps a sticky last digit for the rest.
constexpr int kMaxDigits = 800;

constexpr std::uint32_t Pow10(long n) {
  std::uint32_t p = 1;
  for (long i = 0; i < n; ++i) p *= 10;
  return p;
}

// The value of digits d (no leading zeros, `count` of them) times 10^exp10, with the sign.
constexpr SoftExt FromDigits(bool negative, const char* d, int count, long exp10) {
  if (count == 0) return SoftExt::Zero(negative);
  const long magnitude = exp10 + count;  // the value lies in [10^(magnitude-1), 10^magnitude)
  if (magnitude > 4934) return SoftExt::Infinity(negative);
  if (magnitude < -4952) return SoftExt::Zero(negative);
  Big num;
  num.Set(0);
  for (int i = 0; i < count; ++i) num.MulAdd(10, static_cast<std::uint32_t>(d[i] - '0'));
  Big den;
  den.Set(1);
  for (long i = 0; i < exp10; i += 9) num.MulAdd(exp10 - i >= 9 ? 1000000000u : Pow10(exp10 - i), 0);
  for (long i = 0; i < -exp10; i += 9) den.MulAdd(-exp10 - i >= 9 ? 1000000000u : Pow10(-exp10 - i), 0);
  // Scale so that the quotient has 66 or 67 bits: value = (num / den) * 2^-shift.
  const int shift = 66 - (num.BitLength() - den.BitLength());
  if (shift > 0) num.ShiftLeft(shift);
  if (shift < 0) den.ShiftLeft(-shift);
  Big d2 = den;
  d2.ShiftLeft(67);
  SoftU128 q = 0;
  for (int i = 0; i < 67; ++i) {
    d2.ShiftRight1();
    q <<= 1;
    if (!num.Less(d2)) {
      num.Subtract(d2);
      q |= 1;
    }
  }
  const int len =
      128 - (static_cast<std::uint64_t>(q >> 64) != 0 ? __builtin_clzll(static_cast<std::uint64_t>(q >> 64))
                                                      : 64 + __builtin_clzll(static_cast<std::uint64_t>(q)));
  SoftU128 sig = q << (128 - len);
  if (!num.IsZero()) sig |= 1;
  // value = q * 2^-shift, and q = sig * 2^(len - 128).
  return SoftExt::Pack(negative, len - 1 - shift + SoftExt::kBias, sig);
}

// Reads [sign] digits [. digits] [e|E [sign] digits] from [begin, end); the text must have that
// form (the caller checks it). Returns the correctly rounded value.
constexpr SoftExt Parse(const char* begin, const char* end) {
  const char* p = begin;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  char digits[kMaxDigits + 1]{};
  int count = 0;
  long exp10 = 0;
  bool rest = false;  // non-zero digits beyond kMaxDigits
  bool point = false;
  for (; p != end && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '.') {
      point = true;
      continue;
    }
    if (count == 0 && *p == '0') {
      if (point) --exp10;
      continue;
    }
    if (count < kMaxDigits) {
      digits[count++] = *p;
      if (point) --exp10;
    } else {
      if (*p != '0') rest = true;
      if (!point) ++exp10;
    }
  }
  if (p != end) {
    ++p;
    bool expNegative = false;
    if (p != end && (*p == '+' || *p == '-')) expNegative = *p++ == '-';
    long e = 0;
    for (; p != end; ++p) {
      if (e < 100000000) e = e * 10 + (*p - '0');
    }
    exp10 += expNegative ? -e : e;
  }
  if (rest) {  // a digit below the kept ones stands for the rest
    digits[count++] = '1';
    --exp10;
  }
  // Trailing zeros only lengthen the integers.
  while (count > 0 && digits[count - 1] == '0') {
    --count;
    ++exp10;
  }
  return FromDigits(negative, digits, count, exp10);
}

}  // namespace velomi::ext_decimal
