// The software extended type on the hard cases, against results taken from the x87 (and, on x86,
// against the x87 itself): ties, cancellation, the denormal and overflow edges, infinities, signed
// zeros and NaNs, the conversions and the decimal parser.
#include "core/soft_ext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/ext_decimal.h"
#include "core/x87_bits.h"

namespace velomi {
namespace {

// The top bit of the 64-bit significand, which the extended format stores explicitly. With the
// exponent 16383 it stands for 1.0.
constexpr std::uint64_t kOne = 1ULL << 63;
// Builds a value from its raw parts: se holds the sign in bit 15 and the biased exponent below it.
// The value is m * 2^(e - 16383 - 63), so B(kOne, 16384) is 2 and B(0xC000000000000000, 16384) is
// 3. Exponent 0 uses the scale of exponent 1 and holds zero and the denormals; 0x7FFF holds
// infinities and NaNs.
constexpr SoftExt B(std::uint64_t m, unsigned se) { return SoftExt::FromBits(m, static_cast<std::uint16_t>(se)); }

// Any code other than the four signs takes the square root of a and ignores b. Native has to map
// the codes in the same way, or the two results could not be compared.
SoftExt Apply(char op, SoftExt a, SoftExt b) {
  switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/': return a / b;
    default: return Sqrt(a);
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Out of line, so that the compiler cannot fold the operation with its own arithmetic.
__attribute__((noinline)) long double Native(char op, long double a, long double b) {
  switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/': return a / b;
    default: return std::sqrt(a);
  }
}
// Kept out of line as well, so that the narrowing is done at run time by the processor.
__attribute__((noinline)) double NativeToDouble(long double v) { return static_cast<double>(v); }
#endif

// Comparing the raw pattern tells -0 from +0 and lets NaNs be compared, neither of which == on
// doubles can do.
std::uint64_t Bits(double d) {
  std::uint64_t u = 0;
  std::memcpy(&u, &d, 8);
  return u;
}

struct OpCase {
  const char* name;
  char op;  // + - * / or r (square root of a)
  SoftExt a, b;
  // The sign and exponent are packed as in B, so 0x8000 with a zero significand is -0.
  std::uint16_t se;  // the x87 result
  std::uint64_t m;
};

TEST(SoftExt, OperationsGiveTheX87Results) {
  // Next to 1 the values are 2^-63 apart, so adding 2^-64 is an exact tie: kOne is even and stays,
  // while kOne | 1 is odd and goes up to kOne + 2. In the far-apart case slightly more than 2^-65,
  // half the spacing below 1, is taken away. Only the lowest bit of the small operand shows that
  // it is more than a tie, and the result is 1 - 2^-64.
  const OpCase cases[] = {
      {"tie at 2^-64 rounds to even", '+', B(kOne, 16383), B(kOne, 16383 - 64), 0x3fff, 0x8000000000000000ULL},
      {"above the tie rounds up", '+', B(kOne, 16383), B(0xC000000000000000ULL, 16383 - 64), 0x3fff,
       0x8000000000000001ULL},
      {"odd tie rounds up", '+', B(kOne | 1, 16383), B(kOne, 16383 - 64), 0x3fff, 0x8000000000000002ULL},
      {"(1 + 2^-60) - 1", '-', B(kOne | 8, 16383), B(kOne, 16383), 0x3fc3, 0x8000000000000000ULL},
      {"(1 + 2^-64) - 1 is 0", '-', B(kOne, 16383) + B(kOne, 16383 - 64), B(kOne, 16383), 0x0000,
       0x0000000000000000ULL},
      {"cancellation leaves one bit", '-', B(kOne | 1, 16383), B(kOne, 16383), 0x3fc0, 0x8000000000000000ULL},
      {"far apart: sticky decides", '-', B(kOne, 16383), B(kOne | 1, 16383 - 65), 0x3ffe, 0xffffffffffffffffULL},
      {"product tie rounds to even", '*', B(0x8000000100000000ULL, 16383), B(0x8000000080000000ULL, 16383), 0x3fff,
       0x8000000180000001ULL},
      {"product just above the tie", '*', B(0x8000000100000001ULL, 16383), B(0x8000000080000000ULL, 16383), 0x3fff,
       0x8000000180000002ULL},
      {"1 / 3", '/', B(kOne, 16383), B(0xC000000000000000ULL, 16384), 0x3ffd, 0xaaaaaaaaaaaaaaabULL},
      {"2 / 3", '/', B(kOne, 16384), B(0xC000000000000000ULL, 16384), 0x3ffe, 0xaaaaaaaaaaaaaaabULL},
      {"largest / smallest denormal overflows", '/', B(~0ULL, 0x7FFE), B(1, 0), 0x7fff, 0x8000000000000000ULL},
      {"sqrt 2", 'r', B(kOne, 16384), B(0, 0), 0x3fff, 0xb504f333f9de6484ULL},
      {"sqrt of the largest", 'r', B(~0ULL, 0x7FFE), B(0, 0), 0x5ffe, 0xffffffffffffffffULL},
      {"sqrt of the smallest denormal", 'r', B(1, 0), B(0, 0), 0x1fe0, 0xb504f333f9de6484ULL},
      {"sqrt -0 is -0", 'r', B(0, 0x8000), B(0, 0), 0x8000, 0x0000000000000000ULL},
      {"sqrt -1 is indefinite", 'r', B(kOne, 0x8000 | 16383), B(0, 0), 0xffff, 0xc000000000000000ULL},
      {"half the smallest denormal: tie to 0", '*', B(1, 0), B(kOne, 16382), 0x0000, 0x0000000000000000ULL},
      {"1.5 smallest denormals: tie to 2", '*', B(3, 0), B(kOne, 16382), 0x0000, 0x0000000000000002ULL},
      {"largest denormal + smallest is normal", '+', B(kOne - 1, 0), B(1, 0), 0x0001, 0x8000000000000000ULL},
      {"smallest normal - smallest denormal", '-', B(kOne, 1), B(1, 0), 0x0000, 0x7fffffffffffffffULL},
      {"tiny product underflows to -0", '*', B(kOne, 0x8000 | 100), B(kOne, 100), 0x8000, 0x0000000000000000ULL},
      {"product into the denormals rounds there", '*', B(0xFFFFFFFFFFFFFFFFULL, 10),
       B(0xAAAAAAAAAAAAAAABULL, 16383 - 40), 0x0000, 0x00000002aaaaaaabULL},
      {"quotient into the denormals", '/', B(0xC000000000000001ULL, 5), B(0xFFFFFFFFFFFFFFFFULL, 16383 + 20), 0x0000,
       0x0000600000000000ULL},
      {"largest + largest overflows", '+', B(~0ULL, 0x7FFE), B(~0ULL, 0x7FFE), 0x7fff, 0x8000000000000000ULL},
      {"largest * -2 overflows negative", '*', B(~0ULL, 0x7FFE), B(kOne, 0x8000 | 16384), 0xffff,
       0x8000000000000000ULL},
      {"rounding carries into the exponent", '+', B(~0ULL, 16383), B(kOne, 16383 - 64), 0x4000, 0x8000000000000000ULL},
      {"rounding carries to infinity", '+', B(~0ULL, 0x7FFE), B(kOne, 0x7FFE - 64), 0x7fff, 0x8000000000000000ULL},
      {"inf - inf is indefinite", '-', B(kOne, 0x7FFF), B(kOne, 0x7FFF), 0xffff, 0xc000000000000000ULL},
      {"inf + inf", '+', B(kOne, 0x7FFF), B(kOne, 0x7FFF), 0x7fff, 0x8000000000000000ULL},
      {"0 * -inf is indefinite", '*', B(0, 0), B(kOne, 0xFFFF), 0xffff, 0xc000000000000000ULL},
      {"0 / 0 is indefinite", '/', B(0, 0x8000), B(0, 0), 0xffff, 0xc000000000000000ULL},
      {"inf / inf is indefinite", '/', B(kOne, 0x7FFF), B(kOne, 0xFFFF), 0xffff, 0xc000000000000000ULL},
      {"1 / -0 is -inf", '/', B(kOne, 16383), B(0, 0x8000), 0xffff, 0x8000000000000000ULL},
      {"-0 + -0 is -0", '+', B(0, 0x8000), B(0, 0x8000), 0x8000, 0x0000000000000000ULL},
      {"-0 + 0 is +0", '+', B(0, 0x8000), B(0, 0), 0x0000, 0x0000000000000000ULL},
      {"x - x is +0", '-', B(0x9234567812345678ULL, 0x8000 | 16390), B(0x9234567812345678ULL, 0x8000 | 16390), 0x0000,
       0x0000000000000000ULL},
      {"a quiet NaN passes", '+', B(0xC000000000001234ULL, 0x7FFF), B(kOne, 16383), 0x7fff, 0xc000000000001234ULL},
      {"a signalling NaN is quieted", '*', B(kOne, 16383), B(0x8000000000001234ULL, 0xFFFF), 0xffff,
       0xc000000000001234ULL},
      {"of two NaNs the larger significand", '+', B(0xC000000000000001ULL, 0xFFFF), B(0xC000000000000002ULL, 0x7FFF),
       0x7fff, 0xc000000000000002ULL},
      {"a NaN keeps its sign in a subtraction", '-', B(kOne, 16383), B(0xC000000000000005ULL, 0x7FFF), 0x7fff,
       0xc000000000000005ULL},
      {"equal NaN significands", '+', B(0xC000000000000007ULL, 0xFFFF), B(0xC000000000000007ULL, 0x7FFF), 0x7fff,
       0xc000000000000007ULL},
      {"equal NaN significands, other order", '+', B(0xC000000000000007ULL, 0x7FFF), B(0xC000000000000007ULL, 0xFFFF),
       0x7fff, 0xc000000000000007ULL},
  };
  for (const auto& c : cases) {
    // The operands reach the operation as exact bit patterns, so no conversion can round them
    // first.
    const SoftExt r = Apply(c.op, c.a, c.b);
    // Sign, exponent and significand are compared as integers because a NaN never equals itself
    // and -0 equals +0.
    EXPECT_EQ(r.SignExponent(), c.se) << c.name;
    EXPECT_EQ(r.Significand(), c.m) << c.name;
#if defined(__x86_64__) || defined(__i386__)
    // The same operands go through the processor, which checks the table itself and not only the
    // software type.
    const SoftExt n = FromX87(Native(c.op, ToX87(c.a), ToX87(c.b)));
    EXPECT_TRUE(SameBits(n, B(c.m, c.se))) << c.name << ": the table disagrees with this x87";
#endif
  }
}

TEST(SoftExt, ComparesAsTheX87) {
  const SoftExt nan = SoftExt::Indefinite(), one = 1.0, minusZero = SoftExt::Zero(true);
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(nan != nan);
  // Every ordered comparison with a NaN is false, so <= cannot be written as the negation of >.
  EXPECT_FALSE(nan < one || nan > one || nan <= one || nan >= one);
  EXPECT_TRUE(minusZero == 0.0);
  EXPECT_FALSE(minusZero < 0.0);
  EXPECT_TRUE(B(1, 0x8000) < minusZero);  // the negative smallest denormal
  EXPECT_TRUE(B(~0ULL, 0x7FFE) < SoftExt::Infinity(false));
  // 0xFFFE is the sign bit with the largest finite exponent, so this is the most negative finite
  // value.
  EXPECT_TRUE(-SoftExt::Infinity(false) < B(~0ULL, 0xFFFE));
  EXPECT_TRUE(B(kOne, 16383) < B(kOne | 1, 16383));
  // For negative values the order of the significands turns round: -(1 + 2^-63) lies below -1.
  EXPECT_TRUE(B(kOne | 1, 0x8000 | 16383) < B(kOne, 0x8000 | 16383));
  EXPECT_TRUE(B(kOne - 1, 0) < B(kOne, 1));  // the largest denormal below the smallest normal
}

// Each value has two expected results: the pattern of the double it narrows to and the nearest
// integer, with ties going to even.
struct ConversionCase {
  const char* name;
  SoftExt v;
  std::uint64_t doubleBits;  // the x87 results of storing to a double and of llrint
  long long nearest;
};

TEST(SoftExt, ConvertsAsTheX87) {
  // Doubles just above 1 are 2^-52 apart, which is bit 11 of the significand. Bit 10 alone is
  // therefore a tie and falls back to 1, 3 << 10 is one and a half steps and goes to the even 2,
  // and one more bit below the tie pushes it up. For the integers, 2^63 - 0.5 lies halfway between
  // 2^63 - 1 and 2^63; the even one is 2^63, which no longer fits.
  const ConversionCase cases[] = {
      {"1 + 2^-53 ties to 1", B(kOne | (1ULL << 10), 16383), 0x3ff0000000000000ULL, 1LL},
      {"1 + 3 2^-53 ties up", B(kOne | (3ULL << 10), 16383), 0x3ff0000000000002ULL, 1LL},
      {"just above the double tie", B(kOne | (1ULL << 10) | 1, 16383), 0x3ff0000000000001ULL, 1LL},
      {"2^-1075 ties to 0", B(kOne, 16383 - 1075), 0x0000000000000000ULL, 0LL},
      {"3 2^-1076 ties to 2^-1074", B(0xC000000000000000ULL, 16383 - 1075), 0x0000000000000001ULL, 0LL},
      {"rounds up to the smallest double normal", B(~0ULL, 16383 - 1023), 0x0010000000000000ULL, 0LL},
      {"largest double rounds to infinity", B(~0ULL, 16383 + 1023), 0x7ff0000000000000ULL, INT64_MIN},
      {"just below the double overflow tie", B(0xFFFFFFFFFFFFFBFFULL, 16383 + 1023), 0x7fefffffffffffffULL, INT64_MIN},
      {"-2.5 to -2", B(0xA000000000000000ULL, 0x8000 | 16384), 0xc004000000000000ULL, -2LL},
      {"3.5 to 4", B(0xE000000000000000ULL, 16384), 0x400c000000000000ULL, 4LL},
      {"0.5 to 0", B(kOne, 16382), 0x3fe0000000000000ULL, 0LL},
      {"2^63 does not fit", B(kOne, 16383 + 63), 0x43e0000000000000ULL, INT64_MIN},
      {"-2^63 fits", B(kOne, 0x8000 | (16383 + 63)), 0xc3e0000000000000ULL, INT64_MIN},
      {"2^63 - 0.5 rounds out of range", B(~0ULL, 16383 + 62), 0x43e0000000000000ULL, INT64_MIN},
      {"a NaN", B(0xC000000000000123ULL, 0x7FFF), 0x7ff8000000000000ULL, INT64_MIN},
      {"an extended denormal", B(12345, 0x8000), 0x8000000000000000ULL, 0LL},
  };
  for (const auto& c : cases) {
    // Compared as bits, since the denormal row must give -0 and the NaN row an exact pattern.
    EXPECT_EQ(Bits(c.v.ToDouble()), c.doubleBits) << c.name;
    // ToInt64 is empty when the rounded value does not fit. The x87 answers INT64_MIN there, which
    // value_or puts in its place so that one column serves both.
    EXPECT_EQ(c.v.ToInt64().value_or(INT64_MIN), c.nearest) << c.name;
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(Bits(NativeToDouble(ToX87(c.v))), c.doubleBits) << c.name << ": the table disagrees with this x87";
#endif
  }
  // Widening is exact, a signalling NaN is quieted, and every 64-bit integer fits.
  EXPECT_EQ(SoftExt(0x1p-1074).SignExponent(), 16383 - 1074);
  EXPECT_EQ(SoftExt(0x1p-1074).Significand(), kOne);
  EXPECT_EQ(Bits(SoftExt(-0.0).ToDouble()), Bits(-0.0));
  double snan = 0;
  const std::uint64_t snanBits = 0x7FF0000000000001ULL;
  // The signalling pattern is copied in as bytes, since arithmetic that produced it would quiet
  // it.
  std::memcpy(&snan, &snanBits, 8);
  // A double's fraction moves up 11 bits, so the payload 1 becomes 0x800. The quiet bit joins the
  // top bit and gives 0xC at the front.
  EXPECT_TRUE(SameBits(SoftExt(snan), B(0xC000000000000800ULL, 0x7FFF)));
  EXPECT_TRUE(SameBits(SoftExt(INT64_MIN), B(kOne, 0x8000 | (16383 + 63))));
  // INT64_MAX needs 63 significant bits, which the 64-bit significand holds exactly; a double
  // would round it up to 2^63.
  EXPECT_EQ(SoftExt(INT64_MAX).ToInt64(), INT64_MAX);
  EXPECT_EQ(SoftExt(-7LL).ToInt64(), -7);
}

struct TextCase {
  const char* text;
  std::uint16_t se;  // what strtold gives on the x87
  std::uint64_t m;
};

TEST(SoftExt, ParsesDecimalTextCorrectlyRounded) {
  // From 2^64 on the values are 2 apart, so 2^64 + 1 is a tie that falls to 2^64 and 2^64 + 3 is
  // one that rises to 2^64 + 4. The two texts starting 1.82259976 lie on either side of half the
  // smallest denormal, and their last digit alone decides between 0 and 1. In the same way the two
  // starting 1.18973149 lie on either side of the point where rounding goes to infinity.
  const TextCase cases[] = {
      {"0.85", 0x3ffe, 0xd99999999999999aULL},
      {"1e-90", 0x3ed4, 0x825ecc24c8737830ULL},
      {"0.1", 0x3ffb, 0xcccccccccccccccdULL},
      {"-0.0", 0x8000, 0x0000000000000000ULL},
      {"18446744073709551617", 0x403f, 0x8000000000000000ULL},
      {"18446744073709551619", 0x403f, 0x8000000000000002ULL},
      {"9223372036854775807.5", 0x403d, 0xffffffffffffffffULL},
      {"9223372036854775806.5", 0x403d, 0xfffffffffffffffdULL},
      {"3.6451995318824746025e-4951", 0x0000, 0x0000000000000001ULL},
      {"1.8225997659412373012e-4951", 0x0000, 0x0000000000000000ULL},
      {"1.8225997659412373013e-4951", 0x0000, 0x0000000000000001ULL},
      {"1e-4952", 0x0000, 0x0000000000000000ULL},
      {"1.18973149535723176502e4932", 0x7ffe, 0xffffffffffffffffULL},
      {"1.18973149535723176508e4932", 0x7fff, 0x8000000000000000ULL},
      {"1.2e4932", 0x7fff, 0x8000000000000000ULL},
      {"1e99999", 0x7fff, 0x8000000000000000ULL},
      {"0.000000000000000000001", 0x3fb9, 0x971da05074da7befULL},
      {"123456789012345678901234567890", 0x405f, 0xc77487fb61b9f077ULL},
      {"2.5e-4940", 0x0000, 0x0000000ff7e2e3f5ULL},
      {"6.02214076e23", 0x404d, 0xff0c2e52be28b98cULL},
      {"12.", 0x4002, 0xc000000000000000ULL},
      {".5", 0x3ffe, 0x8000000000000000ULL},
  };
  for (const auto& c : cases) {
    // Parse takes the text as a range from its first character to one past its last.
    const SoftExt r = ext_decimal::Parse(c.text, c.text + std::strlen(c.text));
    EXPECT_TRUE(SameBits(r, B(c.m, c.se))) << c.text << ": " << std::hex << r.SignExponent() << ":" << r.Significand();
#if defined(__x86_64__) || defined(__i386__)
    // The C library's strtold must agree, which checks the table's own numbers on x86.
    EXPECT_TRUE(SameBits(FromX87(std::strtold(c.text, nullptr)), B(c.m, c.se))) << c.text;
#endif
  }
  // More digits than are kept exactly: the rest still decides a tie.
  const std::string tie = "18446744073709551617." + std::string(900, '0');
  // The text is 2^64 + 1 followed by 900 zeros and a 1, so it lies above the tie by less than any
  // fixed number of leading digits would show.
  const std::string above = tie + "1";
  const SoftExt t = ext_decimal::Parse(tie.data(), tie.data() + tie.size());
  const SoftExt a = ext_decimal::Parse(above.data(), above.data() + above.size());
  // The exact tie falls to the even 2^64, while the final 1 in the longer text lifts it to 2^64 +
  // 2, one step higher in the significand at the same exponent.
  EXPECT_EQ(t.Significand(), kOne);
  EXPECT_EQ(a.Significand(), kOne | 1);
  EXPECT_EQ(t.SignExponent(), a.SignExponent());
}

}  // namespace
}  // namespace velomi
