#include "engines/escape_pixel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engines/escape_reference.h"
#include "engines/escape_views.h"
#include "support/ext_model.h"

namespace velomi {
namespace {

using test::RefCompute;
using test::RefPixel;
using test::RefView;

EscapeView ViewOf(const RefView& r) {
  ProgramState s;
  test::SetRefView(s, r);
  return EscapeViewOf(s);
}

bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Compares every output of one pixel with the model.
::testing::AssertionResult MatchesModel(const RefView& r, int x, int y) {
  const EscapePixel p = ComputeEscapePixel(ViewOf(r), static_cast<i16>(x), static_cast<i16>(y));
  const RefPixel e = RefCompute<Ext>(r, x, y);
  const bool ok = p.count == e.n && Same(p.zRe, e.zRe) && Same(p.zIm, e.zIm) && Same(p.prevRe, e.prevRe) &&
                  Same(p.prevIm, e.prevIm) && Same(p.cRe, e.cRe) && Same(p.cIm, e.cIm) &&
                  p.colour.has_value() == e.drawn && (!e.drawn || *p.colour == e.colour);
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "type " << r.type << " in " << r.inside << " out " << r.outside << " at ("
                                       << x << ", " << y << "): count " << p.count << " vs " << e.n << ", colour "
                                       << (p.colour ? *p.colour : -999999) << " vs " << (e.drawn ? e.colour : -999999);
}

// Small views of every type, each with points inside and outside the set.
std::vector<RefView> TypeViews() {
  std::vector<RefView> views;
  RefView v;
  v.step = 0.125;  // 40 x 30 pixels over the default region
  views.push_back(v);
  v.type = 101;
  v.paramRe = 0.1;
  v.paramIm = -0.05;
  views.push_back(v);
  v = RefView{};
  v.type = 2;
  v.left = -2;
  v.top = 1.5;
  v.step = 0.1;
  v.paramRe = -0.5;
  v.paramIm = 0.3;
  v.cRe = 0.7;  // left over from an earlier picture: not used before a pick
  v.cIm = -0.2;
  views.push_back(v);
  v.type = 102;
  views.push_back(v);
  v.juliaPicked = true;  // after a pick the constant in cRe/cIm is used, not the parameter
  v.cRe = -0.12;
  v.cIm = 0.75;
  views.push_back(v);
  v = RefView{};
  v.type = 5;
  v.step = 0.125;
  views.push_back(v);
  v.type = 105;
  v.left = -1;
  v.top = 1.2;
  v.step = 0.06;
  views.push_back(v);
  return views;
}

TEST(EscapePixel, EveryTypeAndColouringMethodMatchesTheModel) {
  const int insides[] = {1, 2, 3, 0, 4};
  const int outsides[] = {1, 2, 3, 4, 0, 5};
  for (RefView v : TypeViews()) {
    int inside = 0, outside = 0;
    for (int x = 2; x <= 41; ++x)
      for (int y = 2; y <= 31; ++y) (RefCompute<Ext>(v, x, y).inside ? inside : outside)++;
    ASSERT_GT(inside, 20) << "type " << v.type;
    ASSERT_GT(outside, 20) << "type " << v.type;
    for (int in : insides) {
      for (int out : outsides) {
        v.inside = in;
        v.outside = out;
        for (int x = 2; x <= 41; ++x)
          for (int y = 2; y <= 31; ++y) ASSERT_TRUE(MatchesModel(v, x, y));
      }
    }
  }
}

// Pixels whose count or colour comes out differently when the intermediates are plain doubles.
// The views are deep enough for the last bits to matter.
TEST(EscapePixel, FollowsTheWideIntermediatesWherePlainDoublesDiffer) {
  RefView mandelbrot;
  mandelbrot.left = -0.7436447860;
  mandelbrot.top = 0.1318252536;
  mandelbrot.step = 2e-9;
  mandelbrot.maxIter = 1000;
  RefView julia;
  julia.type = 2;
  julia.paramRe = -0.7436447860;
  julia.paramIm = 0.1318252536;
  julia.left = 0.40661152576978915;
  julia.top = -0.26312343446606473;
  julia.step = 1e-7;
  julia.maxIter = 1000;
  for (RefView v : {mandelbrot, julia}) {
    for (int out : {1, 3, 4}) {
      v.inside = 3;
      v.outside = out;
      int differing = 0;
      for (int x = 2; x <= 65; ++x) {
        for (int y = 2; y <= 49; ++y) {
          const RefPixel wide = RefCompute<Ext>(v, x, y);
          const RefPixel plain = RefCompute<double>(v, x, y);
          if (wide.n == plain.n && wide.colour == plain.colour) continue;
          ++differing;
          ASSERT_TRUE(MatchesModel(v, x, y));
        }
      }
      EXPECT_GT(differing, 0) << "type " << v.type << " out " << out << ": the view does not test the wide arithmetic";
    }
  }
}

// With a step of 0 every pixel is the point (left, top). These two points sit within a rounding of
// the bailout circle: only the wide squared modulus puts them on the right side.
TEST(EscapePixel, BailoutAndColouringUseTheWideSquaredModulus) {
  RefView justOutside;  // |c|^2 = 4 + 2^-60: escapes at the first step
  justOutside.step = 0;
  justOutside.left = 2;
  justOutside.top = std::ldexp(1.0, -30);
  RefView justInside;  // |c|^2 = 4 - 2^-61 after one step: inside
  justInside.step = 0;
  justInside.left = 2 - std::ldexp(1.0, -52);
  justInside.top = std::ldexp(1.0 - std::ldexp(1.0, -12), -25);
  justInside.maxIter = 1;
  justInside.outside = 2;
  EXPECT_EQ(ComputeEscapePixel(ViewOf(justOutside), 2, 2).count, 1);
  EXPECT_EQ(RefCompute<double>(justOutside, 2, 2).n, 2);  // what a plain double would give
  EXPECT_EQ(ComputeEscapePixel(ViewOf(justInside), 2, 2).colour, 1);
  EXPECT_EQ(RefCompute<double>(justInside, 2, 2).colour, 50);
  EXPECT_TRUE(MatchesModel(justOutside, 2, 2));
  EXPECT_TRUE(MatchesModel(justInside, 2, 2));
}

TEST(EscapePixel, DefaultViewCentreIsTheOrigin) {
  RefView r;
  const EscapePixel p = ComputeEscapePixel(ViewOf(r), 320, 240);
  EXPECT_EQ(p.cRe, 0.0);
  EXPECT_EQ(p.cIm, 0.0);
  EXPECT_EQ(p.count, 69);
  EXPECT_EQ(p.colour, 1);
  EXPECT_EQ(p.zRe, 0.0);  // type 1 starts the iterate afresh from the parameter
  r.inside = 3;           // m = 0: inside 3 gives 0 ...
  EXPECT_EQ(ComputeEscapePixel(ViewOf(r), 320, 240).colour, 0);
  r.inside = 2;  // ... but inside 2 gives 1 for a rounded 0
  EXPECT_EQ(ComputeEscapePixel(ViewOf(r), 320, 240).colour, 1);
}

TEST(EscapePixel, OutsideMethodThreeGivesOneWhereTheScaledValueRoundsToZero) {
  RefView r;
  r.type = 101;  // keeps its last iterate
  r.step = 0.03125;
  r.outside = 3;
  int found = 0;
  for (int x = 2; x <= 161; ++x) {
    for (int y = 2; y <= 121; ++y) {
      const RefPixel e = RefCompute<Ext>(r, x, y);
      if (e.inside) continue;
      const Ext m = static_cast<Ext>(e.zRe) * e.zRe + static_cast<Ext>(e.zIm) * e.zIm;
      if (test::ModelFabs(256.0_x * e.zRe / (test::ModelSqrt(m) + 1.0_x)) >= 0.5_x) continue;
      ++found;
      EXPECT_EQ(ComputeEscapePixel(ViewOf(r), static_cast<i16>(x), static_cast<i16>(y)).colour, 1);
    }
  }
  EXPECT_GT(found, 0);
}

TEST(EscapePixel, CountWrapsInSixteenBitsUpToALimitOfZeroOrBelow) {
  RefView r;  // the origin never escapes
  for (int limit : {0, -3, -32768}) {
    r.maxIter = limit;
    const EscapePixel p = ComputeEscapePixel(ViewOf(r), 320, 240);
    EXPECT_EQ(p.count, limit);
    EXPECT_EQ(p.colour, 1);
  }
  r.maxIter = 0;
  r.outside = 1;
  const EscapePixel far = ComputeEscapePixel(ViewOf(r), 2, 2);  // escapes at once
  EXPECT_EQ(far.count, 1);
}

TEST(EscapePixel, ExtremeRegionsEndAndMatchTheModel) {
  RefView huge;  // squares beyond the double range, then infinities and NaN
  huge.left = -1e300;
  huge.top = 1e300;
  huge.step = 1e298;
  huge.maxIter = 1000;
  RefView zeroStep;
  zeroStep.step = 0;
  zeroStep.left = 0.3;
  zeroStep.top = 0.5;
  zeroStep.maxIter = 1000;
  RefView wide;  // overflows the doubles but not the wide squares
  wide.left = -1e160;
  wide.top = 1e160;
  wide.step = 1e158;
  for (RefView v : {huge, zeroStep, wide}) {
    for (int type : {1, 2, 5}) {
      for (int method : {1, 2, 3, 4}) {
        v.type = type;
        v.inside = method < 4 ? method : 1;
        v.outside = method;
        for (int x = 2; x <= 9; ++x)
          for (int y = 2; y <= 9; ++y) ASSERT_TRUE(MatchesModel(v, x, y));
      }
    }
  }
}

TEST(EscapePixel, UnknownTypeComputesNothing) {
  RefView r;
  r.type = 103;
  const EscapePixel p = ComputeEscapePixel(ViewOf(r), 10, 10);
  EXPECT_FALSE(p.colour.has_value());
  EXPECT_EQ(p.count, 0);
}

}  // namespace
}  // namespace velomi
