// Decimal text and the doubles of the program's fields.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/arith.h"
#include "view/decimal_text.h"
#include "view/view.h"

namespace velomi::view {

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The text "%.*e" gives for `v` with `digits` significant digits.
std::string Scientific(double v, int digits) {
  // The first call only measures: it returns the length without the terminator. The second writes
  // its terminator onto the string's own closing null, hence size() + 1.
  const int n = std::snprintf(nullptr, 0, "%.*e", digits - 1, v);
  std::string out(static_cast<std::size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, "%.*e", digits - 1, v);
  return out;
}

}  // namespace

std::string TidyDecimal(const std::string& sci) {
  std::size_t i = 0;
  std::string sign;
  if (sci[i] == '-') sign = "-", ++i;
  std::string digits;
  // Drops the point and stops at the 'e', which the input must have: the exponent is read from the
  // character after it.
  for (; i < sci.size() && sci[i] != 'e'; ++i)
    if (Digit(sci[i])) digits.push_back(sci[i]);
  const int exponent = std::atoi(sci.c_str() + i + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // "2.500e+00" leaves digits "25" and exponent 0, so one whole digit: "2.5". "1e+03" needs four
  // whole digits and is padded to "1000".
  if (exponent >= 0 && exponent <= 20) {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) return sign + digits + std::string(whole - digits.size(), '0');
    return sign + digits.substr(0, whole) + "." + digits.substr(whole);
  }
  // "7.8125e-03" gets two zeros after the point: "0.0078125".
  if (exponent < 0 && exponent >= -7)
    return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  std::string out = sign + digits.substr(0, 1);
  if (digits.size() > 1) out += "." + digits.substr(1);
  return out + "e" + std::to_string(exponent);
}

namespace {

// Compares bits because == holds 0 and -0 equal.
bool SameBits(std::optional<double> a, double b) { return a && DoubleBits(*a) == DoubleBits(b); }

}  // namespace

bool IsDecimal(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && Digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && Digit(text[i])) ++i, ++digits;
  }
  // "5." and ".5" pass; a lone sign or point does not.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::size_t expDigits = 0;
    while (i < text.size() && Digit(text[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  // Anything left over, even a trailing blank, makes the text no decimal.
  return i == text.size();
}

std::optional<double> DecimalToDouble(std::string_view text) {
  if (!IsDecimal(text)) return std::nullopt;
  const std::optional<Ext> v = ParseReal(std::string(text));
  if (!v) return std::nullopt;
  const double d = Store(*v);
  // Checked after the store, since a number too large for a double becomes infinite only there.
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

std::string ShortestDecimal(double v) {
  // Must come before the loop: "inf" and "nan" have no exponent for TidyDecimal to read.
  if (!std::isfinite(v)) return "0";
  // Seventeen digits name every double; the program's conversion rounds twice (to 64 bits, then
  // to the field), so a value may need a few more, and its exact expansion always serves.
  for (int digits = 1; digits <= 40; ++digits) {
    const std::string text = Scientific(v, digits);
    if (SameBits(DecimalToDouble(text), v)) return TidyDecimal(text);
  }
  // No double has more than 767 significant digits, so 800 give its exact value, and TidyDecimal
  // trims the zeros.
  return TidyDecimal(Scientific(v, 800));
}

}  // namespace velomi::view
