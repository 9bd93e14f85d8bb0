// The wide-exponent numbers of the deep engine stay defined however far an orbit goes: a Julia
// orbit at c = 0 squares its difference again and again, doubling the exponent each step.
#include "deep/floatexp.h"

#include <gtest/gtest.h>

#include <vector>

#include "deep/deep_engine.h"

namespace velomi::deep {
namespace {

TEST(FloatExp, ExponentsBeyondTheBoundAreZeroOrHeld) {
  Cfe z = Cfe::Of(0.75, 0.25, -8);
  Fe r = Fe::Of(0.75, -8);
  for (int i = 0; i < 80; ++i) {  // 2^-(8 * 2^80): past the bound after about 37 squarings
    z = z * z;
    r = r * r;
    (void)z.Norm();
  }
  EXPECT_TRUE(z.IsZero());
  EXPECT_TRUE(r.IsZero());
  Fe big = Fe::Of(1.5, kExponentBound - 1);
  big = big * big;
  EXPECT_EQ(big.e, kExponentBound);
  EXPECT_EQ(big.m, 1.125);
  EXPECT_EQ(Cfe::Of(1, 0, 3).e, 3);  // within the bound nothing changes
}

// The view a fuzz run found: a Julia picture at c = 0 near 0.1, 256 iterations, every point inside.
TEST(FloatExp, AJuliaOrbitAtZeroIsInsideEverywhere) {
  DeepView v;
  v.kind = DeepKind::kJulia;
  v.left = ".1";
  v.top = "0";
  v.step = "1e-3";
  v.paramRe = "0";
  v.paramIm = "0";
  v.width = 2;
  v.height = 6;
  v.maxIter = 256;
  for (const bool rebase : {true, false}) {
    const DeepEngine engine(v, {.rebase = rebase, .bla = true, .threads = 1});
    std::vector<DeepPixel> out(static_cast<std::size_t>(v.width * v.height));
    ASSERT_TRUE(engine.Compute(0, 0, v.width, v.height, 1, out.data()));
    for (const DeepPixel& p : out) EXPECT_EQ(p.count, v.maxIter) << rebase;
  }
}

}  // namespace
}  // namespace velomi::deep
