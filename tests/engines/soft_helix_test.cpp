// The Dubbelhelix step in double arithmetic against the extended operations it stands for.
#include "engines/soft_helix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "core/arith.h"
#include "engines/quadratic_lanes.h"

namespace velomi {
namespace {

bool SameBits(double a, double b) { return DoubleBits(a) == DoubleBits(b); }

// The step by the extended operations, as the lanes' single pixel forms it.
void ExtHelix(double& zRe, double& zIm, double cRe, double cIm, double& prevRe, double& prevIm) {
  const Ext x = X(zRe), y = X(zIm);
  prevRe = Store((1.0_x - x) * x - y * y);
  prevIm = Store((1.0_x - x) * y + y * x);
  zRe = Store(X(prevRe) * X(cRe) - X(prevIm) * X(cIm));
  zIm = Store(X(prevIm) * X(cRe) + X(cIm) * X(prevRe));
}

// The 64-bit rounding of (1 - x) z, where the rest beyond the second double decides a tie, where
// the result sits just below a power of two (the finer grid), and plain cases.
TEST(SoftHelix, ThreeTermRoundingsAreTheExtendedOnes) {
  const struct {
    double x, z;
  } cases[] = {
      {0x1.8000000000001p-8, -0x1.9000000000002p-4},  // a tie that the last rest breaks
      {0x1.00000011p-1, 0x1.00000011p-1},             // just below 1/4
      {0x1.000000083p-1, 0x1.000000083p-1},
      {0.3, 0.7},
      {-1.75, 0x1.23456789abcdep-9},
  };
  for (const auto& c : cases) {
    double p = 0, e = 0, h = 0, k = 0;
    soft_quadratic::TwoProduct<false>(c.x, c.z, soft_quadratic::Split(c.x), soft_quadratic::Split(c.z), p, e);
    ASSERT_TRUE(soft_helix::Three(c.z, p, e, h, k)) << c.x << " " << c.z;
    const Ext want = (1.0_x - X(c.x)) * X(c.z);
    EXPECT_EQ(Store((want - X(h)) * 0x1p80_x), Store(X(k) * 0x1p80_x)) << c.x << " " << c.z;
    EXPECT_EQ(Store(want), h) << c.x << " " << c.z;
  }
}

// Below |x| = 2^-11, 1 - x is rounded to 64 bits: R(1 - x) = 1 - x' exactly for x' = OneLess(x),
// at ties of its grid (either side of 1, whose grids differ), where x vanishes in it, and at the
// top of the range.
TEST(SoftHelix, OneLessIsWhatRoundingOneMinusXLeaves) {
  for (const double x : {3 * 0x1p-65, 5 * 0x1p-65, -3 * 0x1p-64, -5 * 0x1p-64, 0x1p-60 + 0x1p-65, 1e-30, -1e-30,
                         0x1.fffffffffffffp-12, -0x1.fffffffffffffp-12, 0x1.23456789abcdep-20}) {
    const Ext rounded = 1.0_x - X(soft_helix::OneLess(x));
    EXPECT_TRUE(rounded == 1.0_x - X(x)) << x;
    EXPECT_TRUE(rounded - 1.0_x == -X(soft_helix::OneLess(x))) << x;  // 1 - x' exact: x' on the grid
  }
}

// Along orbits over the plane of the Dubbelhelix pictures, with and without fused multiply-add:
// every field is the extended operations', and the fast form applies to nearly every step.
TEST(SoftHelix, StepEqualsTheExtendedOperationsAlongOrbits) {
  int steps = 0, fast = 0, mismatches = 0;
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < 32; ++column) {
      double zRe = Store(X(column) * X(1.0 / 16) - 1.0_x), zIm = Store(X(row) * X(1.0 / 12) - 1.0_x);
      for (int n = 0; n < 150 && zRe * zRe + zIm * zIm <= 4; ++n) {
        double wr = zRe, wi = zIm, wpr = 0, wpi = 0;
        ExtHelix(wr, wi, 0.85, 0.6, wpr, wpi);
        double r0 = zRe, i0 = zIm, pr0 = 0, pi0 = 0, r1 = zRe, i1 = zIm, pr1 = 0, pi1 = 0;
        const bool used = soft_helix::Step<false>(r0, i0, 0.85, 0.6, pr0, pi0);
        const bool usedBuilt = soft_helix::Step<soft_quadratic::kFmaBuilt>(r1, i1, 0.85, 0.6, pr1, pi1);
        ++steps;
        fast += used ? 1 : 0;
        EXPECT_EQ(used, usedBuilt);
        if (used &&
            !(SameBits(r0, wr) && SameBits(i0, wi) && SameBits(pr0, wpr) && SameBits(pi0, wpi) && SameBits(r1, wr) &&
              SameBits(i1, wi) && SameBits(pr1, wpr) && SameBits(pi1, wpi)) &&
            ++mismatches < 5)
          ADD_FAILURE() << "at " << zRe << "," << zIm;
        zRe = wr;
        zIm = wi;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(fast, steps * 97 / 100);  // the starts on the axes take the generic step once
}

// The vector lanes where x and y lie in the range of their cheapest form (x in [-1, -2^-10] or
// [2^-10, 1/2], |y| in [2^-18, 4)), at its ends, where x (1 - x) sits on a tie of the 64-bit grid or
// next to a power of two, and where the first sum cancels so that the stored a shows the last bits
// of R((1 - x) x); and just outside the range, which takes the general form. Every lane the vector
// step applies to is the extended operations', on every unit; the first block applies to nearly all.
TEST(SoftHelix, LanesEqualTheExtendedOperationsAtTheEndsOfTheirCommonRange) {
  if constexpr (!quadratic_lanes::kHelixBuilt) GTEST_SKIP() << "built without Highway";
  const double root = std::sqrt(0.3 * 0.7);
  const double inside[quadratic_lanes::kLanes][2] = {
      {-1.0, 0.3},                                  // x (1 - x) = -2: left to the single step
      {0x1.fffffffffffffp-2, 0x1.fffffffffffffp1},  // x (1 - x) rounds to 1/4: the same
      {0x1p-10, 0x1p-18},
      {-0x1p-10, -0.7},
      {0x1.8000002p-10, 0.5},        // x (1 - x) on a tie of its 64-bit grid
      {-0x1.4000002p-10, 0.5},       // the same, below zero
      {0x1.2bec333018867p-3, 0.25},  // x (1 - x) rounds to 1/8 (left to the single step) or just below
      {0x1.2bec333018866p-3, -0.25},
      {-0x1.cc470a0490970p-4, 1.5},  // x (1 - x) near -1/8
      {0.3, root * (1 - 0x1p-12)},   // the first sum cancels
      {0.3, -root * (1 + 0x1p-14)},
      {0x1.23456789abcdep-5, 0x1.fedcba9876543p-3},
      {-0x1.fffffffffffffp-1, 0x1.0000000000001p-10},
      {0.125, 0.75},
      {-0.625, -0x1.5555555555555p-2},
      {0x1.000000083p-2, 0x1.000000083p-2},
  };
  const double outside[] = {0x1.0000000000001p-1, -0x1.0000000000001p0, 0x1.fffffffffffffp-11, -0x1.fffffffffffffp-11};
  for (int block = 0; block < 2; ++block) {
    quadratic_lanes::Block in{};
    for (int l = 0; l < quadratic_lanes::kLanes; ++l) {
      in.zRe[l] = block == 0 || l % 4 != 0 ? inside[l][0] : outside[l / 4];
      in.zIm[l] = inside[l][1];
      in.cRe[l] = 0.85;
      in.cIm[l] = 0.6;
      in.live[l] = ~std::uint64_t{0};
    }
    for (const std::int64_t target : quadratic_lanes::Targets()) {
      quadratic_lanes::Block b = in;
      ASSERT_EQ(quadratic_lanes::IterateHelixOn(target, b, 1), 1u) << quadratic_lanes::TargetName(target);
      int applied = 0;
      for (int l = 0; l < quadratic_lanes::kLanes; ++l) {
        if (b.pending[l] != 0) continue;
        ++applied;
        double wr = in.zRe[l], wi = in.zIm[l], wpr = 0, wpi = 0;
        ExtHelix(wr, wi, 0.85, 0.6, wpr, wpi);
        EXPECT_TRUE(SameBits(b.zRe[l], wr) && SameBits(b.zIm[l], wi) && SameBits(b.prevRe[l], wpr) &&
                    SameBits(b.prevIm[l], wpi))
            << quadratic_lanes::TargetName(target) << " lane " << l << ": " << in.zRe[l] << ", " << in.zIm[l];
      }
      if (block == 0) {
        EXPECT_GE(applied, 13) << quadratic_lanes::TargetName(target);
      }
    }
  }
}

}  // namespace
}  // namespace velomi
