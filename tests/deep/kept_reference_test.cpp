// Views drawn with the reference orbits of a nearby view against views drawn with orbits of their
// own, and the shared pixels of the explorer keeping and renewing their orbits.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "deep/deep_engine.h"
#include "deep/plane_moves.h"
#include "deep/progressive.h"

namespace velomi::deep {
namespace {

constexpr int kWidth = 48, kHeight = 36;

// Views of the deep engine's table (tests/deep/deep_views.txt) by name, 48 x 36 pixels over a plane
// 10^-depth wide.
DeepView TableView(const std::string& name) {
  std::ifstream in(std::string(VELOMI_SOURCE_DIR) + "/tests/deep/deep_views.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string n, kind, pr, pi, re, im;
    int depth = 0;
    std::int64_t limit = 0, benchLimit = 0;
    f >> n >> kind >> pr >> pi >> depth >> limit >> benchLimit >> re >> im;
    if (n != name) continue;
    const std::string step = "2.0833333333333333333e-" + std::to_string(depth + 2);  // 10^-depth / 48
    DeepView v =
        CentredView(kind == "J" ? DeepKind::kJulia : DeepKind::kMandelbrot, re, im, step, kWidth, kHeight, limit);
    v.paramRe = pr;
    v.paramIm = pi;
    return v;
  }
  ADD_FAILURE() << "no view " << name;
  return {};
}

// The view moved as the explorer moves it: pixel (fromX, fromY) to (toX, toY), the step scaled.
DeepView Moved(const DeepView& v, double fromX, double fromY, double toX, double toY, double scale) {
  const Plane p = MovedPlane({v.left, v.top, v.step}, fromX, fromY, toX, toY, scale);
  DeepView m = v;
  m.left = p.left;
  m.top = p.top;
  m.step = p.step;
  return m;
}

// Every other pixel each way (24 x 18), which keeps the checks quick.
constexpr int kEvery = 2, kColumns = kWidth / kEvery, kRows = kHeight / kEvery;

std::vector<DeepPixel> Picture(const DeepEngine& engine) {
  std::vector<DeepPixel> out(static_cast<std::size_t>(kColumns) * kRows);
  EXPECT_TRUE(engine.Compute(0, 0, kWidth, kHeight, kEvery, out.data()));
  return out;
}

EngineOptions KeptOptions() {
  EngineOptions o;
  o.reach = kKeptReach;
  o.extraBits = kKeptExtraBits;
  return o;
}

// A pan by a fraction of a pixel and one by more than the picture's width, a zoom in and a zoom out
// about a pixel, and a zoom in with a lower limit: drawn with the orbits of the view they moved from, every pixel has
// the count of the same view drawn with orbits of its own, and the colour numbers of the colourings that read the last
// iterate are the same. Views of the table: a minibrot at 10^-100 (the reference ends at its nucleus), the tip at
// 10^-1000 (differences below the doubles' range) and a Julia view.
TEST(KeptReference, MovedViewsEqualViewsWithOrbitsOfTheirOwn) {
  struct Move {
    const char* what;
    double fromX, fromY, toX, toY, scale;
    double limit = 1;  // the limit after it, as a fraction of the one before
  };
  // Each view with a pan of more than its picture's size towards where it shows structure.
  struct Start {
    const char* name;
    double farX, farY;
  };
  for (const Start& at :
       {Start{"minibrot-100-p135", 1.3, -1.3}, Start{"tip-1000", 1.3, -1.3}, Start{"julia-branch-100", -1.3, 1.3}}) {
    const char* name = at.name;
    const Move moves[] = {
        {"pan", 0, 0, 23.37, -11.61, 1},
        {"far pan", 0, 0, at.farX * kWidth, at.farY * kHeight, 1},
        {"zoom in", 10.2, 30.7, 10.2, 30.7, 1 / 1.25},
        {"zoom out", 40.5, 3.2, 40.5, 3.2, 2.5},
        {"zoom in, limit lowered", 24.5, 17.5, 24.5, 17.5, 1 / 1.5, 0.95},
    };
    const DeepView start = TableView(name);
    const DeepEngine kept(start, KeptOptions());
    ASSERT_TRUE(kept.Ready());
    for (const Move& m : moves) {
      DeepView view = Moved(start, m.fromX, m.fromY, m.toX, m.toY, m.scale);
      view.maxIter = static_cast<std::int64_t>(static_cast<double>(view.maxIter) * m.limit);
      ASSERT_TRUE(kept.FitOf(view).serves) << name << " " << m.what;
      const std::vector<DeepPixel> a = Picture(DeepEngine(view, kept)), b = Picture(DeepEngine(view, {}));
      std::set<std::int64_t> counts;
      for (std::size_t k = 0; k < a.size(); ++k) {
        counts.insert(b[k].count);
        ASSERT_EQ(a[k].count, b[k].count) << name << " " << m.what << " pixel " << k % kColumns << "," << k / kColumns;
        for (auto [inside, outside] : {std::pair{2, 3}, std::pair{3, 4}})
          ASSERT_EQ(ColourNumber(a[k], inside, outside), ColourNumber(b[k], inside, outside))
              << name << " " << m.what << " pixel " << k % kColumns << "," << k / kColumns;
      }
      EXPECT_GE(counts.size(), 6u) << name << " " << m.what;  // the views show structure
    }
  }
}

// Orbits serve only views of their own kind and constant, with limits they hold, within their
// table's reach, and no deeper than their bits allow.
TEST(KeptReference, ServesOnlyViewsWithinItsReach) {
  const DeepView start = TableView("minibrot-100-p135");
  const DeepEngine kept(start, KeptOptions());
  const ReferenceFit here = kept.FitOf(start);
  EXPECT_TRUE(here.serves);
  EXPECT_NEAR(here.size, 1 / kKeptReach, 1e-9);
  EXPECT_EQ(here.spareBits, kKeptExtraBits);
  // Its reference ends at the minibrot's nucleus, after one period: any limit. A Julia view's orbit
  // from 0 (at c = i it never escapes) runs to the limit: lower ones only.
  DeepView other = start;
  other.maxIter *= 10;
  EXPECT_TRUE(kept.FitOf(other).serves);
  const DeepView julia = TableView("julia-branch-100");
  const DeepEngine keptJulia(julia, KeptOptions());
  other = julia;
  other.maxIter -= 1;
  EXPECT_TRUE(keptJulia.FitOf(other).serves);
  other.maxIter += 2;
  EXPECT_FALSE(keptJulia.FitOf(other).serves);
  other = start;
  other.paramRe = "0.25";
  EXPECT_FALSE(kept.FitOf(other).serves);
  const DeepView far = Moved(start, 0, 0, -2.5 * kWidth, 0, 1);
  EXPECT_GT(kept.FitOf(far).farthest, 1);
  EXPECT_FALSE(kept.FitOf(far).serves);
  EXPECT_THROW(DeepEngine(far, kept), std::invalid_argument);
  const DeepView deeper = Moved(start, 24, 18, 24, 18, 0x1p-30);
  EXPECT_LT(kept.FitOf(deeper).spareBits, 0);
  EXPECT_FALSE(kept.FitOf(deeper).serves);
  EXPECT_TRUE(kept.FitOf(Moved(start, 24, 18, 24, 18, 0x1p-20)).serves);
}

std::vector<std::uint8_t> Colours(SharedDeepPixels& shared, const DeepView& view) {
  std::vector<std::int16_t> x, y;
  for (int j = 0; j < kHeight; j += kEvery)
    for (int i = 0; i < kWidth; i += kEvery) {
      x.push_back(static_cast<std::int16_t>(i + 2));
      y.push_back(static_cast<std::int16_t>(j + 2));
    }
  std::vector<std::uint8_t> out(x.size());
  EXPECT_TRUE(shared.Compute(view, 0, 1, x.data(), y.data(), x.size(), out.data(), {}));
  return out;
}

std::vector<std::uint8_t> FreshColours(const DeepView& view) {
  std::vector<std::uint8_t> out;
  for (const DeepPixel& p : Picture(DeepEngine(view, {}))) out.push_back(ColourNumber(p, 0, 1));
  return out;
}

// Distance of two decimal texts, in units of `step`.
double StepsApart(const std::string& a, const std::string& b, const std::string& step) {
  mpfr_t x, y, s;
  mpfr_inits2(4000, x, y, s, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_str(x, a.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(y, b.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(s, step.c_str(), 10, MPFR_RNDN);
  mpfr_sub(x, x, y, MPFR_RNDN);
  mpfr_div(x, x, s, MPFR_RNDN);
  const double d = std::fabs(mpfr_get_d(x, MPFR_RNDN));
  mpfr_clears(x, y, s, static_cast<mpfr_ptr>(nullptr));
  return d;
}

// Pans and zooms in (by 64 too) keep the orbits; a pan past half their reach renews them in the
// background at the new view's centre while the old ones draw; a zoom in that needs half of their
// spare bits renews them at their own point, which is in the view; a pan far away, or another start,
// makes new ones at once. Every picture is the one orbits of its own give.
TEST(SharedDeepPixels, KeepsOrbitsAcrossNearbyViewsAndRenewsThemAside) {
  SharedDeepPixels shared;
  const DeepView start = TableView("minibrot-100-p135");
  EXPECT_EQ(Colours(shared, start), FreshColours(start));
  EXPECT_EQ(shared.ReferencesMade(), 1);
  for (const DeepView& v :
       {Moved(start, 0, 0, 7.5, -3.25, 1), Moved(start, 30, 20, 30, 20, 0.8), Moved(start, 30, 20, 30, 20, 1.0 / 64)}) {
    EXPECT_EQ(Colours(shared, v), FreshColours(v));
    shared.WaitForBackground();
    EXPECT_EQ(shared.ReferencesMade(), 1);
  }
  const DeepView aside = Moved(start, 0, 0, 1.3 * kWidth, -1.3 * kHeight, 1);
  EXPECT_EQ(Colours(shared, aside), FreshColours(aside));
  shared.WaitForBackground();
  EXPECT_EQ(shared.ReferencesMade(), 2);
  EXPECT_EQ(shared.ReferencesMadeInBackground(), 1);
  // The renewed orbits are the aside view's: a small pan from it needs none.
  const DeepView near = Moved(aside, 0, 0, -4, 2, 1);
  EXPECT_EQ(Colours(shared, near), FreshColours(near));
  EXPECT_EQ(shared.ReferencesMade(), 2);
  // Zoomed in by 2^13 about the reference's point (pixel (20, 20) after the pan).
  std::string re, im, re2, im2;
  shared.KeptReferencePoint(re, im);
  const DeepView deeper = Moved(near, 20, 20, 20, 20, 0x1p-13);
  EXPECT_EQ(Colours(shared, deeper), FreshColours(deeper));
  shared.WaitForBackground();
  EXPECT_EQ(shared.ReferencesMade(), 3);
  EXPECT_EQ(shared.ReferencesMadeInBackground(), 2);
  shared.KeptReferencePoint(re2, im2);
  EXPECT_LT(StepsApart(re, re2, deeper.step), 1e-6);
  EXPECT_LT(StepsApart(im, im2, deeper.step), 1e-6);
  const DeepView far = Moved(near, 0, 0, 5 * kWidth, 0, 1);
  EXPECT_EQ(Colours(shared, far), FreshColours(far));
  EXPECT_EQ(shared.ReferencesMade(), 4);
  // A higher limit: these orbits ended before theirs (they escaped).
  DeepView longer = far;
  longer.maxIter *= 2;
  EXPECT_EQ(Colours(shared, longer), FreshColours(longer));
  EXPECT_EQ(shared.ReferencesMade(), 4);
  DeepView other = longer;
  other.paramRe = "1e-60";  // another start
  EXPECT_EQ(Colours(shared, other), FreshColours(other));
  EXPECT_EQ(shared.ReferencesMade(), 5);
  EXPECT_EQ(shared.ReferencesMadeInBackground(), 2);
}

}  // namespace
}  // namespace velomi::deep
