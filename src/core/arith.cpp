/*
 * Converts text to numbers and numbers to text, and sets the x87 precision. Both parsers skip
 * leading spaces, but not tabs, and return no value for malformed text. ParseReal checks the whole
 * form first, because the conversion step that follows it reports no errors. The precision
 * functions act on the calling thread's control word, so each thread has to set its own.
 */
#include "core/arith.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace velomi {

namespace {

std::size_t SkipBlanks(const std::string& t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  return i;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<Ext> ParseReal(const std::string& text) {
  std::size_t i = SkipBlanks(text);
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  const std::size_t mantissaEnd = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  // Rejects trailing characters and a missing mantissa, as in "e5"; a lone sign gets past here and
  // fails at the search for a point.
  if (i != text.size() || mantissaEnd == start) return std::nullopt;
  if (digits == 0) {
    // A point (with or without a sign or exponent) and no digits reads as 0.
    if (text.find('.', start) == std::string::npos) return std::nullopt;
    return (text[start] == '-') ? -0.0_x : 0.0_x;
  }
#if VELOMI_NATIVE_EXT
  std::string number = text.substr(start);
  // strtold does not take "1.e5" differently, nor ".5"; both are already well formed here.
  char* end = nullptr;
  Ext v = std::strtold(number.c_str(), &end);
  return v;
#else
  return ext_decimal::Parse(text.data() + start, text.data() + text.size());
#endif
}

std::optional<std::int32_t> ParseInteger(const std::string& text) {
  std::size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    v = v * 10 + (text[i] - '0');
    // Stopping here keeps v from overflowing on long input. The limit is one above INT32_MAX so
    // that "-2147483648" passes; the same digits without the minus fail the range check below.
    if (v > 2147483648LL) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

std::string FixedText(double v, int decimals) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  int n = std::snprintf(nullptr, 0, "%.*f", decimals, v);
  std::string out(static_cast<std::size_t>(n), '\0');
  // The first call only measured the length; the extra byte is for the terminator, which lands on
  // the string's own.
  std::snprintf(out.data(), out.size() + 1, "%.*f", decimals, v);
  return out;
}

std::string FixedText(double v, int decimals, std::size_t capacity) {
  std::string t = FixedText(v, decimals);
  // The cut does not round: 12.5 with 2 decimals and capacity 3 gives "12.".
  if (t.size() > capacity) t.resize(capacity);
  return t;
}

void SetFullExtPrecision() {
#if defined(__x86_64__) || defined(__i386__)
  std::uint16_t control = 0;
  asm volatile("fnstcw %0" : "=m"(control));
  // OR leaves the rounding mode and exception masks as they were.
  const auto full = static_cast<std::uint16_t>(control | 0x0300);  // precision control 11: 64 bits
  if (full != control) asm volatile("fldcw %0" : : "m"(full));
#endif
}

bool FullExtPrecision() {
#if defined(__x86_64__) || defined(__i386__)
  std::uint16_t control = 0;
  asm volatile("fnstcw %0" : "=m"(control));
  return (control & 0x0300) == 0x0300;
#else
  return true;
#endif
}

}  // namespace velomi
