// Results that only true 64-bit-significand arithmetic gives, taken once from an x87 run and
// written here as constants: a build whose Ext is any other type (a 113-bit long double, plain
// doubles, a faulty software type) fails these wherever it runs. Each table lists beside the x87
// value what binary128 arithmetic gives, to show that the case tells the two apart.
#include <gtest/gtest.h>

#include <vector>

#include "core/arith.h"
#include "core/program_state.h"
#include "engines/attractor.h"
#include "engines/escape_batch.h"
#include "engines/escape_pixel.h"
#include "engines/newton_batch.h"
#include "engines/newton_pixel.h"

namespace velomi {
namespace {

TEST(ExactExt, SixtyFourBitsAndNoMore) {
  // 2^-60 survives beside 1 (a double would lose it), 2^-64 does not (binary128 would keep it).
  EXPECT_EQ(Store((X(1.0) + X(0x1p-60)) - X(1.0)), 0x1p-60);
  EXPECT_EQ(Store((X(1.0) + X(0x1p-64)) - X(1.0)), 0.0);
  EXPECT_EQ(Store((X(1.0) + X(0x1.8p-64)) - X(1.0)), 0x1p-63);              // above the tie: up
  EXPECT_EQ(Store((X(1.0) + 0x1p-63) * (X(1.0) - 0x1p-63) - X(1.0)), 0.0);  // 1 - 2^-126 rounds to 1
  // The exponent range of the extended type: 2^-1074 squared is no zero.
  EXPECT_EQ(Store(X(0x1p-1074) * X(0x1p-1074) * X(0x1p+1023) * X(0x1p+1023) * X(0x1p+102)), 1.0);
  EXPECT_EQ(Store(X(0x1p+1023) * X(16.0) / X(32.0)), 0x1p+1022);
  // Literals are rounded to 64 bits once: 0.1 = 0xC.CCCCCCCCCCCCCCDp-7.
  EXPECT_EQ(Store((0.1_x - X(0.1)) * X(0x1p+60)), -0x333p-7);
}

struct DeepPixel {
  i16 x, y;
  i16 count;        // the x87 count
  double zRe, zIm;  // the last iterate
  i16 binary128;    // the count binary128 arithmetic gives
};

// The deep view of the benchmarks: 181 of its 786,432 pixels end at another count in binary128.
TEST(ExactExt, DeepViewPixelsAsTheX87) {
  const DeepPixel pixels[] = {
      {618, 15, 865, -0x1.1af35f5f06f9bp+1, 0x1.e0afc5d12c304p+0, 1000},
      {829, 187, 794, 0x1.5be7367b37eb8p+0, 0x1.a2b7093ca91b5p+1, 757},
      {818, 246, 704, 0x1.5589dd8a5f3cdp-1, 0x1.66496f3fda9efp+1, 703},
      {686, 288, 1000, -0x1.66f7df47c757ap-2, -0x1.1d0bf047b68eep-4, 997},
      {572, 352, 561, -0x1.17eb09d84a4a9p+1, -0x1.08302b1211f29p-1, 562},
      {882, 406, 1000, -0x1.b04e87c51623ep-1, 0x1.60554139f7702p-3, 719},
      {104, 435, 652, -0x1.b072905b3f5dfp-1, -0x1.0a7889b783f9dp+1, 573},
      {201, 508, 681, -0x1.835a47a00200cp+0, 0x1.2dcde1ef8855ep+1, 684},
      {988, 566, 918, 0x1.8a0e05472ec23p-1, -0x1.228151f6da64ap+1, 946},
      {785, 662, 803, -0x1.652f862a02b86p+0, -0x1.459d0d7371b6fp+1, 678},
      {11, 763, 518, -0x1.3e9f846cf3058p+1, -0x1.005f90d8540bp+1, 519},
  };
  EscapeView v;
  v.fractalType = 101;
  v.step = 2e-9;
  v.left = -0.7436447860;
  v.top = 0.1318252536;
  v.maxIter = 1000;
  std::vector<ScanPoint> points;
  for (const auto& p : pixels) {
    const EscapePixel e = ComputeEscapePixel(v, p.x, p.y);
    EXPECT_EQ(e.count, p.count) << p.x << "," << p.y << " (binary128: " << p.binary128 << ")";
    EXPECT_EQ(e.zRe, p.zRe) << p.x << "," << p.y;
    EXPECT_EQ(e.zIm, p.zIm) << p.x << "," << p.y;
    points.push_back({p.x, p.y});
  }
  std::vector<EscapePixel> out(points.size());
  ASSERT_TRUE(ComputeEscapeBatch(v, points.data(), points.size(), out.data()));
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(out[i].count, pixels[i].count) << "lanes, " << pixels[i].x << "," << pixels[i].y;
    EXPECT_EQ(out[i].zRe, pixels[i].zRe) << "lanes, " << pixels[i].x << "," << pixels[i].y;
  }
}

struct NewtonCase {
  i16 x, y;
  int count;      // the x87 step count (every one settles on the root 1)
  int binary128;  // binary128 needs one step more
};

// The default Newton view: 11,166 of its 307,200 pixels settle one step later in binary128.
TEST(ExactExt, NewtonStepCountsAsTheX87) {
  const NewtonCase pixels[] = {
      {411, 0, 13, 14},   {465, 63, 13, 14},  {495, 114, 9, 10},  {514, 162, 8, 9},
      {154, 210, 13, 14}, {323, 238, 45, 46}, {96, 265, 23, 24},  {400, 312, 10, 11},
      {445, 362, 10, 11}, {392, 402, 15, 16}, {538, 465, 11, 12},
  };
  std::vector<ScanPoint> points;
  for (const auto& p : pixels) {
    const NewtonPixel n = ComputeNewtonPixel(0.0078125, -2.5, 1.875, p.x, p.y);
    EXPECT_EQ(n.count, p.count) << p.x << "," << p.y << " (binary128: " << p.binary128 << ")";
    EXPECT_EQ(n.zRe, 1.0);
    EXPECT_EQ(n.zIm, 0.0);
    points.push_back({p.x, p.y});
  }
  std::vector<NewtonPixel> out(points.size());
  ASSERT_TRUE(ComputeNewtonBatch(0.0078125, -2.5, 1.875, points.data(), points.size(), out.data()));
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(out[i].count, pixels[i].count) << "lanes";
}

// The Haley orbit from the origin: equal to binary128 after 1,000 steps, another point by 10,000.
TEST(ExactExt, HaleyOrbitAsTheX87) {
  ProgramState s;
  s.zRe = 0;
  s.prevY = 0;
  for (int i = 1; i <= 100000; ++i) {
    HaleyStep(s);
    if (i == 1000) {
      EXPECT_EQ(s.zRe, -0x1.53392e895124p-1);
      EXPECT_EQ(s.prevY, 0x1.5771ca1426efcp-2);
    } else if (i == 10000) {
      EXPECT_EQ(s.zRe, 0x1.935882bfbec7p-1);      // binary128: 0x1.74c563320bc57p-1
      EXPECT_EQ(s.prevY, -0x1.c6a7f089fa386p-7);  // binary128: -0x1.b499d2f541f4ep-5
    }
  }
  EXPECT_EQ(s.zRe, 0x1.64314b2d8a896p-2);     // binary128: 0x1.24b8f2c05f02bp-1
  EXPECT_EQ(s.prevY, -0x1.03f8fb92ba22fp-2);  // binary128: 0x1.b2936a5e381afp-4
  EXPECT_EQ(s.zIm, s.prevY);
}

}  // namespace
}  // namespace velomi
