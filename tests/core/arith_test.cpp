/*
 * Checks the number helpers: rounding to integers, parsing and formatting text, and the six-byte
 * real format. The last test looks at the x87 precision setting, which belongs to a thread and
 * decides whether extended arithmetic keeps 64 bits. On x86 it lowers the setting on a thread of
 * its own and then checks both the call that restores it and the render threads.
 */
#include "core/arith.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/real48.h"
#include "engines/render_threads.h"
#include "support/ext_model.h"

namespace velomi {
namespace {

TEST(Arith, NearestRoundsHalvesToEven) {
  EXPECT_EQ(Nearest32(0.5_x), 0);
  EXPECT_EQ(Nearest32(1.5_x), 2);
  EXPECT_EQ(Nearest32(2.5_x), 2);
  EXPECT_EQ(Nearest32(-2.5_x), -2);
  // 40000 is above 32767 and wraps to -25536, while 1e30 below gives INT16_MIN.
  EXPECT_EQ(Round16(40000.0_x), static_cast<std::int16_t>(40000 - 65536));
  EXPECT_EQ(Round16(1e30_x), INT16_MIN);
  EXPECT_EQ(Nearest32(NAN), INT32_MIN);
}

// Blanks are accepted before a number but not after it, a lone point counts as 0, and an exponent
// needs digits on both sides of the e.
TEST(Arith, ParsesNumbersAsTheConversionRoutineDoes) {
  struct Case {
    const char* text;
    bool ok;
    Ext value;
  } cases[] = {{"-0.75", true, -0.75_x}, {"  12", true, 12}, {".", true, 0},    {"1e3", true, 1000}, {"5.", true, 5},
               {".5", true, 0.5_x},      {"", false, 0},     {"64x", false, 0}, {"1 ", false, 0},    {"1,5", false, 0},
               {"e5", false, 0},         {"1e", false, 0},   {"inf", false, 0}, {"0x10", false, 0},  {"-", false, 0}};
  for (const auto& c : cases) {
    auto v = ParseReal(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << c.text;
    if (v && c.ok) {
      EXPECT_EQ(*v, c.value) << c.text;
    }
  }
  EXPECT_EQ(ParseInteger("1024"), 1024);
  EXPECT_EQ(ParseInteger(" -7"), -7);
  EXPECT_FALSE(ParseInteger("64x"));
  EXPECT_FALSE(ParseInteger("99999999999"));
  EXPECT_FALSE(ParseInteger(""));
}

TEST(Arith, FixedTextFormats) {
  // The third argument limits the whole text to 20 characters, so the minus sign costs the last of
  // the 18 decimals.
  EXPECT_EQ(FixedText(-2.5, 18, 20), "-2.50000000000000000");
  EXPECT_EQ(FixedText(1.875, 18, 20), "1.875000000000000000");
  EXPECT_EQ(FixedText(-0.0, 9), "-0.000000000");
  EXPECT_EQ(FixedText(-0.75, 12), "-0.750000000000");
}

TEST(Real48, MatchesKnownBytes) {
  struct Case {
    Ext value;
    std::array<std::uint8_t, 6> bytes;
  } cases[] = {{0.85_x, {0x80, 0x9A, 0x99, 0x99, 0x99, 0x59}},
               {-0.04_x, {0x7C, 0x71, 0x3D, 0x0A, 0xD7, 0xA3}},
               {1.0_x, {0x81, 0, 0, 0, 0, 0}},
               {0.0_x, {0, 0, 0, 0, 0, 0}}};
  for (const auto& c : cases) {
    EXPECT_EQ(ToReal48(c.value).bytes, c.bytes) << static_cast<double>(c.value);
    // Widening must lose nothing, so a second trip gives the same six bytes.
    EXPECT_EQ(ToReal48(FromReal48(ToReal48(c.value))), ToReal48(c.value));
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.14Lf", test::ToLongDouble(FromReal48(ToReal48(0.85_x))));
  EXPECT_STREQ(text, "0.85000000000036");
  EXPECT_EQ(ToReal48(1e-60_x).bytes[0], 0);  // too small for the exponent
  // Beyond the largest exponent, infinities included: the largest magnitude with the sign.
  EXPECT_EQ(ToReal48(X(1e300)).bytes, (std::array<std::uint8_t, 6>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
  EXPECT_EQ(ToReal48(X(-INFINITY)).bytes, (std::array<std::uint8_t, 6>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

#if defined(__x86_64__) || defined(__i386__)
void SetPrecisionControl53() {
  std::uint16_t control = 0;
  asm volatile("fnstcw %0" : "=m"(control));
  // Bits 8 and 9 select the precision, binary 10 meaning 53 bits. The other control bits are kept.
  control = static_cast<std::uint16_t>((control & ~0x0300) | 0x0200);
  asm volatile("fldcw %0" : : "m"(control));
}

// Some systems start threads with the x87 at 53 bits; the one call puts a thread right, and the
// render threads make it themselves even when the thread that starts them is at 53 bits.
TEST(Arith, PrecisionControlIsSetToSixtyFourBits) {
  std::thread([] {
    SetPrecisionControl53();
    EXPECT_FALSE(FullExtPrecision());
    // Volatile makes the additions happen at run time, under the precision then in force.
    volatile long double tiny = 0x1p-60L;
    EXPECT_EQ((1.0L + tiny) - 1.0L, 0.0L);  // what 53 bits give
    SetFullExtPrecision();
    EXPECT_TRUE(FullExtPrecision());
    EXPECT_EQ((1.0L + tiny) - 1.0L, 0x1p-60L);

    SetPrecisionControl53();
    RenderPool pool;
    std::atomic<int> full{0};
    // Each run adds 1 at full precision and 100 otherwise, so a single bad run already spoils the
    // expected sum of 2.
    pool.Start(
        2, [](void* c) { static_cast<std::atomic<int>*>(c)->fetch_add(FullExtPrecision() ? 1 : 100); }, &full);
    for (int i = 0; i < 10000 && pool.Runs() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pool.Wait();
    EXPECT_EQ(full.load(), 2);
  }).join();
}
#else
TEST(Arith, PrecisionControlIsSetToSixtyFourBits) { EXPECT_TRUE(FullExtPrecision()); }
#endif

}  // namespace
}  // namespace velomi
