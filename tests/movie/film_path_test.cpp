// The path of a film: the width of frame k follows the exponential rule, the view the zoom heads
// for never leaves the frame, and the ends are the keyframes themselves.
#include "movie/film_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/arith.h"

namespace velomi::movie {
namespace {

std::string RealLine(double v) { return FixedText(v, 18, 20); }

std::vector<std::string> KeyLines(int type, double left, double top, double step, int width, int height, double re = 0,
                                  double im = 0, int limit = 69) {
  return {"key",
          std::to_string(type),
          RealLine(left),
          RealLine(top),
          RealLine(step),
          "1",
          "1",
          std::to_string(width),
          std::to_string(height),
          "VELOMI.PAL",
          RealLine(re),
          RealLine(im),
          std::to_string(limit)};
}

// A view of `width` x `height` pixels centred on (x, y), `span` wide in the plane.
std::vector<std::string> Centred(double x, double y, double span, int width = 640, int height = 480) {
  const double step = span / width;
  return KeyLines(101, x - span / 2, y + step * height / 2, step, width, height);
}

double D(const Real& r) { return r.ToDouble(); }

// A path through keyframes given by their lines.
FilmPath PathOf(const std::vector<std::vector<std::string>>& keys, int frames, double ease,
                std::vector<double> times = {}) {
  std::vector<view::View> views;
  for (const auto& lines : keys) views.push_back(view::ViewFromDefinitionLines(lines));
  return FilmPath(views, std::move(times), frames, ease);
}

// Frame coordinates of a point in a frame: its offset from the centre in frame widths.
std::pair<double, double> InFrame(const Place& frame, const Place& point) {
  Real dx(frame.x), dy(frame.y);
  mpfr_sub(dx.get(), point.x.get(), frame.x.get(), MPFR_RNDN);
  mpfr_div(dx.get(), dx.get(), frame.width.get(), MPFR_RNDN);
  mpfr_sub(dy.get(), point.y.get(), frame.y.get(), MPFR_RNDN);
  mpfr_div(dy.get(), dy.get(), frame.width.get(), MPFR_RNDN);
  return {dx.ToDouble(), dy.ToDouble()};
}

TEST(FilmPath, RandomZoomsFollowTheExponentialRuleAndKeepTheirTargetInTheFrame) {
  std::mt19937_64 random(2026);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const double span = std::pow(10.0, -3 * unit(random));
    const double x = -2 + 3 * unit(random), y = -1 + 2 * unit(random);
    const double depth = std::pow(10.0, 0.5 + 8 * unit(random));
    // The target inside the first view (both sides within 0.45 of its width and height).
    const double tx = x + span * (unit(random) - 0.5) * 0.9, ty = y + span * 0.75 * (unit(random) - 0.5) * 0.9;
    auto a = Centred(x, y, span), b = Centred(tx, ty, span / depth);
    const bool out = trial % 2 == 1;  // every second trial zooms out of the target instead
    if (out) std::swap(a, b);
    const int frames = 20 + static_cast<int>(unit(random) * 150);
    const double ease = unit(random) * frames / 4;
    const FilmPath path = PathOf({a, b}, frames, ease);
    const Place& target = path.KeyPlace(out ? 0 : 1);

    std::vector<double> logWidth;
    double lastDx = INFINITY, lastDy = INFINITY;
    for (int k = 0; k < frames; ++k) {
      const int kk = out ? frames - 1 - k : k;  // walk towards the target
      const Place p = path.PlaceOf(kk);
      const auto [dx, dy] = InFrame(p, target);
      // In the frame (4:3 here) and closing in on its centre.
      EXPECT_LE(std::abs(dx), 0.5) << "frame " << kk;
      EXPECT_LE(std::abs(dy), 0.375) << "frame " << kk;
      EXPECT_LE(std::abs(dx), lastDx * (1 + 1e-12) + 1e-15);
      EXPECT_LE(std::abs(dy), lastDy * (1 + 1e-12) + 1e-15);
      lastDx = std::abs(dx);
      lastDy = std::abs(dy);
      Real l(p.width);
      mpfr_log(l.get(), p.width.get(), MPFR_RNDN);
      logWidth.push_back(l.ToDouble());
    }
    // The ends are the keyframes.
    EXPECT_EQ(mpfr_cmp(path.PlaceOf(0).width.get(), path.KeyPlace(0).width.get()), 0);
    EXPECT_EQ(mpfr_cmp(path.PlaceOf(frames - 1).x.get(), path.KeyPlace(1).x.get()), 0);
    // Between the gentle ends the width changes by one factor per frame: the even speed is the
    // whole zoom over the film's time less half of both ends.
    // (the keyframes' steps hold 18 decimals, so the depth is the one their lines give)
    const double whole = std::abs(std::log(D(path.KeyPlace(0).width) / D(path.KeyPlace(1).width)));
    EXPECT_NEAR(whole, std::log(depth), 1e-3 * std::log(depth));
    const double rampFrames = std::clamp(ease, 0.0, 0.25 * (frames - 1));
    const double even = whole / (frames - 1 - rampFrames);
    for (int k = static_cast<int>(std::ceil(rampFrames)) + 1; k < frames - 1 - rampFrames - 1; ++k)
      EXPECT_NEAR(std::abs(logWidth[k + 1] - logWidth[k]), even, 1e-9 * whole) << "frame " << k;
    // Slower in the ramps, never backwards.
    for (int k = 0; k + 1 < frames; ++k) {
      const double change = std::abs(logWidth[k + 1] - logWidth[k]);
      EXPECT_LE(change, even + 1e-9 * whole);
      EXPECT_LT(logWidth[k + 1], logWidth[k] + 1e-12) << "frame " << k;
    }
  }
}

TEST(FilmPath, APanMovesEvenlyAndTheEndsAreTheKeyframesLineForLine) {
  const auto a = KeyLines(101, -2.5, 1.875, 0.0078125, 640, 480);
  const auto b = KeyLines(101, -1.5, 1.5, 0.0078125, 640, 480);
  const FilmPath path = PathOf({a, b}, 11, 0);
  for (int k = 0; k < 11; ++k) {
    const Place p = path.PlaceOf(k);
    EXPECT_NEAR(D(p.x), 0.0 + k * 0.1, 1e-15);
    EXPECT_NEAR(D(p.y), 0.0 - k * 0.0375, 1e-15);
    EXPECT_EQ(D(p.width), 5.0);
  }
  EXPECT_EQ(path.FrameLines(0, 640, 480, LimitRule::kKeys), a);
  EXPECT_EQ(path.FrameLines(10, 640, 480, LimitRule::kKeys), b);
  // The program's limit for the frame's step.
  EXPECT_EQ(path.FrameLines(0, 640, 480, LimitRule::kAuto)[12], "69");
  // Another film size keeps the centre and the plane width.
  const auto wide = path.FrameLines(0, 320, 180, LimitRule::kKeys);
  EXPECT_EQ(wide[2], RealLine(-2.5));
  EXPECT_EQ(wide[3], RealLine(0.0078125 * 2 * 180 / 2));
  EXPECT_EQ(wide[4], RealLine(0.015625));
  EXPECT_EQ(wide[7], "320");
  EXPECT_EQ(wide[8], "180");
}

TEST(FilmPath, ThreeKeyframesTakeTheirFieldsAtEachKeyAndAJuliaConstantMorphs) {
  auto a = KeyLines(102, -2, 1.5, 4.0 / 640, 640, 480, -0.8125, 0.125, 100);
  auto b = KeyLines(102, -1, 0.75, 2.0 / 640, 640, 480, -0.6875, 0.375, 200);
  auto c = KeyLines(102, -0.5, 0.375, 1.0 / 640, 640, 480, -0.6, 0.625, 300);
  b[5] = "2";  // another inside colouring from the second keyframe on
  const FilmPath path = PathOf({a, b, c}, 21, 0);
  EXPECT_EQ(path.SpotOf(0).fieldsKey, 0);
  EXPECT_EQ(path.SpotOf(10).fieldsKey, 1);
  EXPECT_EQ(path.SpotOf(20).fieldsKey, 2);
  EXPECT_EQ(path.FrameLines(5, 640, 480, LimitRule::kKeys)[5], "1");
  EXPECT_EQ(path.FrameLines(12, 640, 480, LimitRule::kKeys)[5], "2");
  EXPECT_EQ(path.FrameLines(12, 640, 480, LimitRule::kKeys)[12], "200");
  EXPECT_EQ(path.FrameLines(10, 640, 480, LimitRule::kKeys), b);
  // Half way between the first two keys the constant is half way too.
  EXPECT_EQ(path.FrameLines(5, 640, 480, LimitRule::kKeys)[10], RealLine(-0.75));
  EXPECT_EQ(path.FrameLines(5, 640, 480, LimitRule::kKeys)[11], RealLine(0.25));
}

TEST(FilmPath, KeyframesWithTimesAreReachedAtThem) {
  const auto a = KeyLines(101, -2.5, 1.875, 0.0078125, 640, 480);
  const auto b = KeyLines(101, -1.5, 1.5, 0.00390625, 640, 480);
  const auto c = KeyLines(101, -1.0, 1.0, 0.001953125, 640, 480);
  // 31 frames over 3 seconds (no gentle ends): the second key at 0.6 s is frame 6.
  const FilmPath path = PathOf({a, b, c}, 31, 0, {1.0, 1.6, 4.0});
  EXPECT_EQ(path.FrameLines(6, 640, 480, LimitRule::kKeys), b);
  EXPECT_EQ(path.SpotOf(5).segment, 0);
  EXPECT_EQ(path.SpotOf(7).segment, 1);
  EXPECT_NEAR(path.SpotOf(18).along, 0.5, 1e-12);
}

TEST(FilmPath, TheAutomaticLimitIsTheProgramsRuleAfterAZoom) {
  EXPECT_EQ(AutomaticLimit(0.0078125), 69);
  EXPECT_EQ(AutomaticLimit(0.0001), 760);
  EXPECT_EQ(AutomaticLimit(0.00007), 1000);
  EXPECT_EQ(AutomaticLimit(1e-12), 1000);
  EXPECT_EQ(AutomaticLimit(0), 1000);
}

TEST(FilmPath, EasedFractionRisesSlowlyThenEvenly) {
  EXPECT_EQ(EasedFraction(0, 0.2), 0);
  EXPECT_EQ(EasedFraction(1, 0.2), 1);
  EXPECT_DOUBLE_EQ(EasedFraction(0.5, 0.2), 0.5);
  EXPECT_DOUBLE_EQ(EasedFraction(0.3, 0), 0.3);
  // Speed zero at the ends, even (1 / (1 - ease)) in the middle.
  EXPECT_NEAR((EasedFraction(1e-6, 0.2) - EasedFraction(0, 0.2)) / 1e-6, 0, 1e-5);
  EXPECT_NEAR((EasedFraction(0.5 + 1e-6, 0.2) - EasedFraction(0.5, 0.2)) / 1e-6, 1.25, 1e-6);
}

}  // namespace
}  // namespace velomi::movie
