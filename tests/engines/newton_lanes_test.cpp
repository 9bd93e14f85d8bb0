// The Newton step in double arithmetic on every vector unit against the extended operations it
// stands for (NewtonStep), and the batches that use it against the single pixel.
#include "engines/newton_lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/arith.h"
#include "engines/newton_batch.h"
#include "engines/newton_pixel.h"
#include "engines/quadratic_lanes.h"

namespace velomi {
namespace {

bool SameBits(double a, double b) { return DoubleBits(a) == DoubleBits(b); }

struct Case {
  double x, y;
  bool applies;  // the vector step takes it (else it must leave the lane to the caller)
};

// Ordinary points and the step's edges: the real axis with either zero (the sign of the zero the
// step leaves), |x| = |y| (x^2 - y^2 an exact zero), exact powers of two with a small other part
// (sums far apart, the finer grid below a power of two), a part one place beside 1 (the far sum
// beside the ends of a binade), parts with few bits (exact ties of products and sums), the ends of
// the range, and what the step leaves alone.
const Case kCases[] = {
    {0.7, 0.3, true},
    {-2.4, 1.7, true},
    {-0.5, 0x1.bb67ae8584caap-1, true},  // a root: the step changes nothing
    {0x1.00000005fc387p+0, -0x1.2faecab4cf8a4p-31, true},
    {1.0, -0x1.c6673df6cp-60, true},  // the step to the axis
    {1.0, 0.0, true},
    {-0.75, -0.0, true},
    {-0.75, 0.0, true},
    {0.75, -0.0, true},
    {0x1.8p-1, 0x1.8p-1, true},
    {-0x1.8p-1, 0x1.8p-1, true},
    {0.5, 0x1p-20, true},
    {-0.25, 0x1.4p-30, true},
    {0x1.0000000000001p+0, 0x1.8p-13, true},
    {0x1.fffffffffffffp-1, 0x1.1p-26, false},  // x^4 + y^4 + 2x^2y^2 may pass 1: not in the binade
    {1.5, 0x1p-12, true},
    {0x1.1p+0, 0x1.8p-19, true},
    {0x1.0000000000003p-1, 0x1.000001p-2, true},
    {0x1p-224, 0x1.3p-200, false},  // the last sums 2^-224 and about 2^400: too far apart
    {0x1.8p-3, 0x1.4p-4, true},
    {0x1p+225, 1.0, false},  // beyond the range
    {0.5, 0x1p-225, false},
    {1e-90, 0.5, false},
    {0.0, 0.5, false},
    {NAN, 1.0, false},
    {INFINITY, 0.0, false},
};

// Every case on every unit: where the vector step applies, all four fields are NewtonStep's to the
// last bit; where it does not, the lane is left as it was.
TEST(NewtonLanes, StepEqualsTheExtendedStep) {
  if constexpr (!newton_lanes::kBuilt) GTEST_SKIP() << "built without Highway";
  constexpr int kCount = static_cast<int>(sizeof kCases / sizeof kCases[0]);
  for (const std::int64_t target : quadratic_lanes::Targets()) {
    if (!newton_lanes::Has(target)) continue;
    for (int first = 0; first < kCount; first += newton_lanes::kLanes) {
      newton_lanes::Block b{};
      for (int l = 0; l < newton_lanes::kLanes; ++l) {
        const Case& c = kCases[(first + l) % kCount];
        b.zRe[l] = c.x;
        b.zIm[l] = c.y;
        b.prevRe[l] = b.prevIm[l] = 0.25;
        b.live[l] = ~std::uint64_t{0};
      }
      ASSERT_EQ(newton_lanes::IterateOn(target, b, 1, 1), 1u);
      for (int l = 0; l < newton_lanes::kLanes; ++l) {
        const Case& c = kCases[(first + l) % kCount];
        const char* unit = quadratic_lanes::TargetName(target);
        EXPECT_EQ(b.pending[l] == 0, c.applies) << unit << " " << c.x << "," << c.y;
        double re = c.x, im = c.y, pr = 0.25, pi = 0.25;
        if (c.applies) NewtonStep(re, im, pr, pi);
        EXPECT_TRUE(SameBits(b.zRe[l], re) && SameBits(b.zIm[l], im) && SameBits(b.prevRe[l], pr) &&
                    SameBits(b.prevIm[l], pi))
            << unit << " " << c.x << "," << c.y << ": " << b.zRe[l] << "," << b.zIm[l] << " want " << re << "," << im;
      }
    }
  }
}

// The batches on the vector lanes, on each unit, against the single pixel: regions of the default
// picture, zooms, and the origin (a pixel of 1025 steps whose iterates leave the range and come
// back).
TEST(NewtonLanes, BatchesEqualTheSinglePixel) {
  if constexpr (!newton_lanes::kBuilt) GTEST_SKIP() << "built without Highway";
  struct Restore {
    ~Restore() {
      SetNewtonVectors(NewtonVectors::kAuto);
      quadratic_lanes::UseTarget(0);
    }
  } restore;
  struct Region {
    double step, left, top;
  };
  const Region regions[] = {{0.0078125, -2.5, 1.875}, {0x1p-20, -0.6, 0.4}, {0.01, 0.3, -0.2}};
  std::vector<ScanPoint> points;
  for (int i = 0; i < 61; ++i) points.push_back({static_cast<i16>(i * 37 % 640), static_cast<i16>(i * 53 % 480)});
  points.push_back({320, 240});
  SetNewtonVectors(NewtonVectors::kVectors);
  EXPECT_TRUE(NewtonOnVectors());
  int mismatches = 0;
  for (const std::int64_t target : quadratic_lanes::Targets()) {
    quadratic_lanes::UseTarget(target);
    for (const Region& r : regions) {
      std::vector<NewtonPixel> out(points.size());
      ASSERT_TRUE(ComputeNewtonBatch(r.step, r.left, r.top, points.data(), points.size(), out.data()));
      for (std::size_t i = 0; i < points.size(); ++i) {
        const NewtonPixel want = ComputeNewtonPixel(r.step, r.left, r.top, points[i].x, points[i].y);
        const NewtonPixel& got = out[i];
        const bool same = got.count == want.count && SameBits(got.zRe, want.zRe) && SameBits(got.zIm, want.zIm) &&
                          SameBits(got.prevRe, want.prevRe) && SameBits(got.prevIm, want.prevIm) &&
                          got.drawn == want.drawn && (!want.drawn || got.colour == want.colour);
        if (!same && ++mismatches < 5)
          ADD_FAILURE() << quadratic_lanes::TargetName(target) << " region " << r.step << " pixel " << points[i].x
                        << "," << points[i].y << ": count " << got.count << " want " << want.count;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  SetNewtonVectors(NewtonVectors::kSingle);
  EXPECT_FALSE(NewtonOnVectors());
}

}  // namespace
}  // namespace velomi
