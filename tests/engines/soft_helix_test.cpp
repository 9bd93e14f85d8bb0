// The Dubbelhelix step in double arithmetic against the extended operations it stands for.
#include "engines/soft_helix.h"

#include <gtest/gtest.h>

#include "core/arith.h"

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

}  // namespace
}  // namespace velomi
