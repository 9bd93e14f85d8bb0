// The pieces of the parallel renderers: the numbered scan order against the renderers' loops, the
// lane batches against the single-pixel functions, and the engine's results against direct
// computation whatever order and view the scan asks in.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "engines/escape_batch.h"
#include "engines/newton_batch.h"
#include "engines/pixel_engine.h"
#include "engines/quadratic_lanes.h"
#include "engines/render_threads.h"
#include "engines/scan_order.h"

namespace velomi {
namespace {

bool SameBits(double a, double b) { return DoubleBits(a) == DoubleBits(b); }

struct Visit {
  i16 pass, x, y;
};

// The scan as the renderers run it, step by step.
std::vector<Visit> RunScan(i16 width, i16 height) {
  std::vector<Visit> visits;
  i16 pass = 0, x = 0, y = 0;
  for (bool more = EnterScanPass(pass, x, y); more; more = StepScan(pass, x, y, width, height))
    visits.push_back({pass, x, y});
  return visits;
}

TEST(ScanStep, GoesDownTheColumnThenToTheNextColumnThenToTheNextPass) {
  const struct {
    Visit from;
    i16 width, height;
    Visit to;  // pass 4: the scan is over, at the last pixel
  } cases[] = {
      {{0, 2, 2}, 640, 480, {0, 2, 4}},      // down the column
      {{0, 2, 480}, 640, 480, {0, 4, 2}},    // the next even column, from row 2
      {{0, 640, 480}, 640, 480, {1, 3, 3}},  // odd columns and rows
      {{1, 641, 481}, 640, 480, {2, 2, 3}},  // even columns, odd rows
      {{2, 640, 481}, 640, 480, {3, 3, 2}},  // odd columns, even rows
      {{3, 641, 480}, 640, 480, {4, 641, 480}},
      {{0, 2, 2}, 1, 1, {1, 3, 3}},  // a line takes at least one position
      {{3, 3, 2}, -5, -5, {4, 3, 2}},
      {{0, 2, 32764}, 8, 32767, {0, 2, 32766}},  // the last row that can take a step
      {{1, 3, 32765}, 8, 32767, {1, 3, 32767}},
      {{0, 2, 32766}, 8, 32767, {0, 4, 2}},  // 32766 + 2 would wrap round: the column ends
      {{0, 32766, 32766}, 32767, 32767, {1, 3, 3}},
      {{2, 32765, 3}, 32767, 3, {2, 32767, 3}},
      {{3, 32767, 2}, 32767, 2, {4, 32767, 2}},
  };
  for (const auto& c : cases) {
    Visit v = c.from;
    const bool more = StepScan(v.pass, v.x, v.y, c.width, c.height);
    EXPECT_EQ(more, c.to.pass < 4) << c.from.pass << ' ' << c.from.x << ' ' << c.from.y;
    EXPECT_TRUE(v.pass == c.to.pass && v.x == c.to.x && v.y == c.to.y)
        << c.from.pass << ' ' << c.from.x << ' ' << c.from.y << " -> " << v.pass << ' ' << v.x << ' ' << v.y;
  }
  i16 x = 7, y = 9;
  EXPECT_FALSE(EnterScanPass(4, x, y));
  EXPECT_TRUE(x == 7 && y == 9);
}

TEST(ScanOrder, NumbersThePixelsAsTheScanVisitsThem) {
  const struct {
    i16 width, height;
  } cases[] = {
      {640, 480}, {1, 1},     {2, 2},           {3, 5},     {0, 0},     {-5, 7},    {7, -5},
      {4, 3},     {161, 119}, {-32768, -32768}, {32767, 3}, {4, 32767}, {32766, 3}, {3, 32765},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    const ScanOrder order(c.width, c.height);
    const std::vector<Visit> visits = RunScan(c.width, c.height);
    ASSERT_EQ(order.Size(), static_cast<std::int64_t>(visits.size()));
    std::vector<ScanPoint> filled(visits.size());
    order.Fill(0, order.Size(), filled.data());
    std::int64_t wrong = 0;
    for (std::size_t k = 0; k < visits.size(); ++k) {
      const Visit& v = visits[k];
      const ScanPoint at = order.At(static_cast<std::int64_t>(k));
      wrong += at.x != v.x || at.y != v.y || filled[k].x != v.x || filled[k].y != v.y;
      wrong += order.IndexOf(v.pass, v.x, v.y) != static_cast<std::int64_t>(k);
      // Positions of another parity, another pass or beyond the picture are not in the scan.
      wrong += order.IndexOf(v.pass, static_cast<i16>(v.x + 1), v.y) != -1;
      wrong += order.IndexOf(static_cast<i16>(v.pass + 4), v.x, v.y) != -1;
    }
    EXPECT_EQ(wrong, 0);
    // A run that starts inside the order.
    const std::int64_t mid = order.Size() / 3;
    std::vector<ScanPoint> part(static_cast<std::size_t>(order.Size() - mid));
    order.Fill(mid, order.Size() - mid, part.data());
    for (std::size_t i = 0; i < part.size(); ++i) {
      ASSERT_EQ(part[i].x, visits[mid + i].x);
      ASSERT_EQ(part[i].y, visits[mid + i].y);
    }
    EXPECT_EQ(order.IndexOf(0, 0, 0), -1);
  }
}

::testing::AssertionResult SamePixel(const EscapePixel& a, const EscapePixel& b) {
  if (a.count == b.count && SameBits(a.zRe, b.zRe) && SameBits(a.zIm, b.zIm) && SameBits(a.prevRe, b.prevRe) &&
      SameBits(a.prevIm, b.prevIm) && SameBits(a.cRe, b.cRe) && SameBits(a.cIm, b.cIm) && a.colour == b.colour)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "count " << a.count << " vs " << b.count << ", z " << a.zRe << "," << a.zIm
                                       << " vs " << b.zRe << "," << b.zIm;
}

::testing::AssertionResult SamePixel(const NewtonPixel& a, const NewtonPixel& b) {
  if (a.count == b.count && SameBits(a.zRe, b.zRe) && SameBits(a.zIm, b.zIm) && SameBits(a.prevRe, b.prevRe) &&
      SameBits(a.prevIm, b.prevIm) && a.drawn == b.drawn && (!a.drawn || a.colour == b.colour))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "count " << a.count << " vs " << b.count;
}

EscapeView RandomEscapeView(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(-1, 1);
  const i16 types[] = {1, 2, 5, 101, 102, 105, 6};
  EscapeView v;
  v.fractalType = types[rng() % 7];
  v.left = unit(rng) * 2.5;
  v.top = unit(rng) * 2;
  // Mostly ordinary steps, some tiny (deep zooms) and some that make the squares overflow.
  const int kind = static_cast<int>(rng() % 10);
  v.step = kind < 7 ? std::ldexp(1.0 + unit(rng), -static_cast<int>(rng() % 12) - 2)
                    : (kind < 9 ? 1e-9 * (1.5 + unit(rng)) : 1e150);
  v.paramRe = rng() % 2 ? 0 : unit(rng) * 0.5;
  v.paramIm = rng() % 2 ? 0 : unit(rng) * 0.5;
  v.cRe = unit(rng);
  v.cIm = unit(rng);
  v.juliaPicked = static_cast<Flag>(rng() % 2);
  v.maxIter = static_cast<i16>(rng() % 50 == 0 ? -2 : 1 + static_cast<int>(rng() % 300));
  v.insideMethod = static_cast<u8>(rng() % 5);
  v.outsideMethod = static_cast<u8>(rng() % 6);
  return v;
}

TEST(EscapeBatch, EqualsTheSinglePixelOnRandomViews) {
  std::mt19937_64 rng(20240611);
  int mismatches = 0;
  for (int round = 0; round < 300; ++round) {
    const EscapeView v = RandomEscapeView(rng);
    std::vector<ScanPoint> points(1 + rng() % 150);
    for (ScanPoint& p : points) {
      p.x = static_cast<i16>(rng() % 700);
      p.y = static_cast<i16>(rng() % 500);
    }
    std::vector<EscapePixel> expected;
    for (const ScanPoint& p : points) expected.push_back(ComputeEscapePixel(v, p.x, p.y));
    for (int lanes = 0; lanes <= 8; ++lanes) {
      std::vector<EscapePixel> out(points.size());
      const bool complete = lanes == 0 ? ComputeEscapeBatch(v, points.data(), points.size(), out.data())
                                       : ComputeEscapeBatchLanes(lanes, v, points.data(), points.size(), out.data());
      ASSERT_TRUE(complete);
      for (std::size_t i = 0; i < points.size(); ++i) {
        const auto same = SamePixel(out[i], expected[i]);
        if (!same && ++mismatches < 5) {
          ADD_FAILURE() << "type " << v.fractalType << " lanes " << lanes << " at " << points[i].x << "," << points[i].y
                        << ": " << same.message();
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The quadratic lanes one step at a time and on each vector unit the processor runs (the choice the
// program makes by itself is one of these): every pixel is the single pixel's, on random views, a
// deep view, Julia constants on an axis (the vector step leaves such lanes to the single one) and
// Julia pixels from start values; the colour numbers alone as well.
TEST(EscapeBatch, EveryKindOfLanesEqualsTheSinglePixel) {
  struct Restore {
    ~Restore() {
      SetQuadraticLanes(QuadraticLanes::kAuto);
      if constexpr (quadratic_lanes::kBuilt) quadratic_lanes::UseTarget(0);
    }
  } restore;
  std::vector<std::int64_t> units{0};  // 0: one step at a time
  if constexpr (quadratic_lanes::kBuilt) {
    for (const std::int64_t t : quadratic_lanes::Targets()) units.push_back(t);
  }
  std::mt19937_64 rng(77);
  std::vector<EscapeView> views;
  for (int i = 0; i < 60; ++i) views.push_back(RandomEscapeView(rng));
  EscapeView deep;
  deep.fractalType = 1;
  deep.step = 2e-9;
  deep.left = -0.7436447860;
  deep.top = 0.1318252536;
  deep.maxIter = 1000;
  deep.insideMethod = 1;
  deep.outsideMethod = 1;
  views.push_back(deep);
  // Pixels that end after one or two steps, some escaping at once (the first step from z = 0).
  for (const i16 limit : {1, 2, 3}) {
    EscapeView brief = deep;
    brief.step = 0.02;
    brief.left = -2.6;
    brief.top = 1.5;
    brief.maxIter = limit;
    views.push_back(brief);
  }
  EscapeView axis = deep;
  axis.fractalType = 2;
  axis.cIm = 0;
  axis.cRe = -1.25;
  axis.juliaPicked = 1;
  axis.step = 0.01;
  axis.left = -1.6;
  axis.top = 1.2;
  axis.maxIter = 200;
  views.push_back(axis);
  std::vector<ScanPoint> points(300);
  for (std::size_t i = 0; i < points.size(); ++i)
    points[i] = {static_cast<i16>(i % 20 * 7 + 2), static_cast<i16>(i / 20 * 16 + 2)};
  std::vector<double> startRe, startIm;
  for (const ScanPoint& p : points) {
    startRe.push_back(Store(static_cast<Ext>(p.x) * X(axis.step) + X(axis.left)));
    startIm.push_back(Store(static_cast<Ext>(-static_cast<int>(p.y)) * X(axis.step) + X(axis.top)));
  }
  int mismatches = 0;
  for (const std::int64_t unit : units) {
    SetQuadraticLanes(unit == 0 ? QuadraticLanes::kSingle : QuadraticLanes::kVectors);
    if constexpr (quadratic_lanes::kBuilt) quadratic_lanes::UseTarget(unit);
    EXPECT_EQ(QuadraticOnVectors(), unit != 0);
    for (std::size_t k = 0; k <= views.size(); ++k) {
      const EscapeView& v = views[k < views.size() ? k : views.size() - 1];
      std::vector<EscapePixel> out(points.size());
      std::vector<std::uint8_t> colours(points.size());
      // The colour numbers alone on a third of the views and on those that end after a step or two.
      const bool colourPass = k < views.size() && (k % 3 == 1 || (v.maxIter >= 1 && v.maxIter <= 3));
      if (k < views.size()) {
        ASSERT_TRUE(ComputeEscapeBatch(v, points.data(), points.size(), out.data()));
        if (colourPass) {
          ASSERT_TRUE(ComputeEscapeColours(v, points.data(), points.size(), colours.data()));
        }
      } else {  // the last view once more, from start values
        ComputeJuliaBatchFrom(v, startRe.data(), startIm.data(), points.size(), out.data());
      }
      for (std::size_t i = 0; i < points.size(); ++i) {
        const EscapePixel single = ComputeEscapePixel(v, points[i].x, points[i].y);
        const auto same = SamePixel(out[i], single);
        if (!same && ++mismatches < 5)
          ADD_FAILURE() << "unit " << unit << " view " << k << " at " << points[i].x << "," << points[i].y << ": "
                        << same.message();
        if (colourPass && colours[i] != ColourNumber(single) && ++mismatches < 5)
          ADD_FAILURE() << "unit " << unit << " view " << k << " at " << points[i].x << "," << points[i].y
                        << ": colour number " << int{colours[i]} << " vs " << int{ColourNumber(single)};
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(EscapeBatch, BailoutNearFourIsDecidedInExtendedPrecision) {
  // Mandelbrot points c = 2 - i y 1e-10: after the first step |z|^2 = 4 + y^2 1e-20, above 4 in
  // extended precision from y = 5 on, but 4 exactly when summed in doubles.
  EscapeView v;
  v.fractalType = 1;
  v.maxIter = 5;
  v.insideMethod = 3;
  v.outsideMethod = 4;
  v.left = 2;
  v.top = 0;
  v.step = 1e-10;
  std::vector<ScanPoint> points;
  for (int y = 0; y < 200; ++y) points.push_back({0, static_cast<i16>(y)});
  std::vector<EscapePixel> out(points.size());
  ASSERT_TRUE(ComputeEscapeBatch(v, points.data(), points.size(), out.data()));
  int escapedFirst = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_TRUE(SamePixel(out[i], ComputeEscapePixel(v, points[i].x, points[i].y))) << i;
    escapedFirst += out[i].count == 1;
  }
  EXPECT_GT(escapedFirst, 150);
  EXPECT_LT(escapedFirst, 200);
}

// Julia pixels from start values (the picker's preview) against the single pixel whose set-up
// gives the same start.
TEST(EscapeBatch, JuliaPixelsFromStartValuesEqualTheSinglePixel) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> unit(-1, 1);
  int mismatches = 0;
  for (int view = 0; view < 40; ++view) {
    EscapeView v;
    v.fractalType = view % 2 ? 2 : 102;
    v.juliaPicked = view % 3 == 0;
    v.cRe = unit(rng);
    v.cIm = unit(rng);
    v.paramRe = unit(rng);
    v.paramIm = unit(rng);
    v.maxIter = static_cast<i16>(view == 7 ? -2 : 1 + rng() % 200);
    v.insideMethod = 1;
    v.outsideMethod = 1;
    v.step = std::ldexp(1.0, -static_cast<int>(rng() % 10) - 3);
    v.left = unit(rng) * 2 - 1;
    v.top = unit(rng) * 2;
    std::vector<ScanPoint> points(1 + rng() % 50);
    std::vector<double> re, im;
    for (ScanPoint& p : points) {
      p.x = static_cast<i16>(rng() % 600);
      p.y = static_cast<i16>(rng() % 400);
      re.push_back(Store(static_cast<Ext>(p.x) * X(v.step) + X(v.left)));
      im.push_back(Store(static_cast<Ext>(-static_cast<int>(p.y)) * X(v.step) + X(v.top)));
    }
    std::vector<EscapePixel> out(points.size());
    ComputeJuliaBatchFrom(v, re.data(), im.data(), points.size(), out.data());
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (!SamePixel(out[i], ComputeEscapePixel(v, points[i].x, points[i].y)) && ++mismatches < 5)
        ADD_FAILURE() << "view " << view << " pixel " << i;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(NewtonBatch, EqualsTheSinglePixelOnRandomRegions) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> unit(-1, 1);
  const double inf = INFINITY;
  struct Region {
    double step, left, top;
  };
  std::vector<Region> regions = {{0.0078125, -2.5, 1.875}, {0.0, 1.5, 0.0}, {0.01, NAN, 1}, {inf, -2.5, 1.875}};
  for (int i = 0; i < 30; ++i)
    regions.push_back({std::ldexp(1.0 + unit(rng), -static_cast<int>(rng() % 14) - 2), unit(rng) * 3, unit(rng) * 3});
  int mismatches = 0;
  for (const Region& r : regions) {
    std::vector<ScanPoint> points(1 + rng() % 100);
    for (ScanPoint& p : points) {
      p.x = static_cast<i16>(rng() % 700);
      p.y = static_cast<i16>(rng() % 500);
    }
    points.push_back({320, 240});  // the origin of the default region: 1025 steps
    for (int lanes = 0; lanes <= 8; ++lanes) {
      std::vector<NewtonPixel> out(points.size());
      const bool complete =
          lanes == 0 ? ComputeNewtonBatch(r.step, r.left, r.top, points.data(), points.size(), out.data())
                     : ComputeNewtonBatchLanes(lanes, r.step, r.left, r.top, points.data(), points.size(), out.data());
      ASSERT_TRUE(complete);
      for (std::size_t i = 0; i < points.size(); ++i) {
        if (!SamePixel(out[i], ComputeNewtonPixel(r.step, r.left, r.top, points[i].x, points[i].y)) && ++mismatches < 5)
          ADD_FAILURE() << "region " << r.step << " " << r.left << " " << r.top << " lanes " << lanes;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(Batches, StopEarlyWhenCancelled) {
  std::vector<ScanPoint> points(5000, ScanPoint{320, 240});
  std::atomic<bool> cancel{true};
  std::vector<NewtonPixel> newton(points.size());
  EXPECT_FALSE(ComputeNewtonBatch(0.0078125, -2.5, 1.875, points.data(), points.size(), newton.data(), &cancel));
  EscapeView v;
  v.fractalType = 1;
  v.maxIter = 1000;
  std::vector<EscapePixel> escape(points.size());
  EXPECT_FALSE(ComputeEscapeBatch(v, points.data(), points.size(), escape.data(), &cancel));
  cancel = false;
  EXPECT_TRUE(ComputeEscapeBatch(v, points.data(), 10, escape.data(), &cancel));
}

// The engine asked for pixels as a scan would, but with the view changed between two pixels (after
// a cancel, as the renderers do before any tool runs), positions skipped and taken again without
// one, and positions outside the scan: every result equals the direct computation with the state
// of the moment.
TEST(PixelEngine, ResultsFollowTheStateWhateverTheScanAsks) {
  for (int workers : {0, 1, 3}) {
    SCOPED_TRACE(workers);
    EscapeEngine engine(workers);
    ProgramState s;
    s.fractalType = 1;
    s.width = 120;
    s.height = 90;
    s.left = -2.5;
    s.top = 1.875;
    s.step = 0.04;
    s.maxIter = 60;
    s.insideMethod = 3;
    s.outsideMethod = 3;
    const ScanOrder order(s.width, s.height);
    std::vector<std::int64_t> ks;
    for (std::int64_t k = 0; k < order.Size(); ++k) ks.push_back(k);
    // Back and forth across chunk boundaries, and a skip inside a chunk.
    for (std::int64_t k : {5000, 1023, 1024, 3, 8099, 2047, 2049, 2050, 2100}) ks.push_back(k);
    int mismatches = 0;
    for (std::size_t i = 0; i < ks.size(); ++i) {
      const std::int64_t k = ks[i];
      // The view changes in the middle of a chunk.
      const bool change = i == 1500 || i == 3000 || i == 4000 || i == 4100 || i == 4200 || i == 6000;
      if (change) engine.Cancel();
      if (i == 1500) s.step = 0.03;
      if (i == 3000) s.maxIter = 200;
      if (i == 4000) s.fractalType = 102;
      if (i == 4100) s.juliaPicked = 1;
      if (i == 4200) s.cRe = 0.3;    // a picked constant is part of the view
      if (i == 6000) s.width = 100;  // another scan order: positions keep their meaning
      const ScanPoint p = order.At(k);
      s.pass = static_cast<i16>(k < order.Size() / 4 ? 0 : k < order.Size() / 2 ? 1 : k < 3 * order.Size() / 4 ? 2 : 3);
      s.scanX = p.x;
      s.scanY = p.y;
      const EscapePixel got = engine.Take(s);
      mismatches += !SamePixel(got, ComputeEscapePixel(EscapeViewOf(s), s.scanX, s.scanY));
      ApplyEscapePixel(s, got);  // as the renderer does: cRe/cIm change with every Mandelbrot pixel
      if (i % 997 == 0) engine.Cancel();
    }
    // A position the scan never visits is computed directly, and the scan goes on after it.
    s.pass = 9;
    mismatches += !SamePixel(engine.Take(s), ComputeEscapePixel(EscapeViewOf(s), s.scanX, s.scanY));
    s.pass = 0;
    s.width = 120;
    for (std::int64_t k = 0; k < 3000; ++k) {
      const ScanPoint p = order.At(k);
      s.scanX = p.x;
      s.scanY = p.y;
      mismatches += !SamePixel(engine.Take(s), ComputeEscapePixel(EscapeViewOf(s), s.scanX, s.scanY));
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// The chunks of the work ahead grow from 2 pixels, doubling, to full chunks, and cover the scan
// without gaps.
TEST(PixelEngine, ChunksGrowAndCoverTheScan) {
  using E = EscapeEngine;
  EXPECT_EQ(E::ChunkStart(0), 0);
  EXPECT_EQ(E::ChunkStart(1), 2);
  EXPECT_EQ(E::ChunkStart(2), 6);
  EXPECT_EQ(E::ChunkStart(9), 1022);
  EXPECT_EQ(E::ChunkStart(10), 2046);
  EXPECT_EQ(E::ChunkStart(11), 3070);
  for (std::int64_t c = 0; c < 40; ++c) {
    const std::int64_t size = E::ChunkStart(c + 1) - E::ChunkStart(c);
    EXPECT_EQ(size, std::min<std::int64_t>(E::kFirstChunk << c, E::kChunk)) << c;
  }
  for (std::int64_t rel = 0; rel < 40000; ++rel) {
    const std::int64_t c = E::ChunkOf(rel);
    ASSERT_LE(E::ChunkStart(c), rel) << rel;
    ASSERT_LT(rel, E::ChunkStart(c + 1)) << rel;
  }
}

// The CPUs the process may use: a cgroup quota rounds up to whole CPUs, no quota is no limit, and
// the affinity mask counts.
TEST(RenderThreads, FollowTheCpusTheProcessMayUse) {
  struct Case {
    const char* cpuMax;
    int cpus;
  };
  for (const Case& c : {Case{"max 100000", 0}, Case{"200000 100000", 2}, Case{"150000 100000\n", 2},
                        Case{"50000 100000", 1}, Case{"100000 100000", 1}, Case{"0 100000", 0}, Case{"", 0},
                        Case{"max", 0}, Case{"12x 100", 0}, Case{"100 0", 0}, Case{"-5 100", 0}}) {
    EXPECT_EQ(CpuQuotaLimit(c.cpuMax), c.cpus) << c.cpuMax;
  }
#if defined(__linux__)  // the affinity mask (not in the WebAssembly build of these tests)
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  if (CPU_COUNT(&before) < 2) GTEST_SKIP() << "one CPU only";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  const int all = AvailableCpus();  // a cgroup quota may hold it below the mask
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  const int available = AvailableCpus();
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(available, std::min(2, all));
#endif
}

// The pool keeps its threads between tasks, runs a task on as many threads as asked, and has none
// of them touching it after Wait.
TEST(RenderPool, RunsEachTaskOnTheThreadsAskedAndKeepsThem) {
  RenderPool pool;
  struct Work {
    std::atomic<int> runs{0};
    std::atomic<bool> release{false};
  };
  for (int round = 0; round < 20; ++round) {
    Work work;
    const int threads = 1 + round % 4;
    pool.Start(
        threads,
        [](void* context) {
          Work& w = *static_cast<Work*>(context);
          w.runs.fetch_add(1);
          while (!w.release.load()) std::this_thread::yield();
        },
        &work);
    while (work.runs.load() < threads) std::this_thread::yield();
    work.release = true;
    pool.Wait();
    EXPECT_EQ(work.runs.load(), threads);
  }
  // Threads are made only when a task needs more than the pool holds.
  EXPECT_EQ(pool.Size(), 4);
  EXPECT_EQ(pool.Runs(), 50u);
  // A task that no thread has started yet when Wait is called is never started.
  std::atomic<int> late{0};
  for (int i = 0; i < 50; ++i) {
    pool.Start(
        4, [](void* context) { static_cast<std::atomic<int>*>(context)->fetch_add(1); }, &late);
    pool.Wait();
    const int seen = late.load();
    std::this_thread::sleep_for(std::chrono::microseconds(20));
    EXPECT_EQ(late.load(), seen);
  }
}

// The renderers keep one engine, with its ring and the pool's threads, from picture to picture; a
// renderer run inside another one gets its own.
TEST(PixelEngine, LeasesHandOutTheSameEngineAndAFreshOneWhenHeld) {
  PixelEngine<EscapeKind>* first = nullptr;
  {
    EngineLease<EscapeKind> lease(3);
    first = lease.get();
    EngineLease<EscapeKind> nested(3);
    EXPECT_NE(nested.get(), first);
  }
  {
    EngineLease<EscapeKind> again(3);
    EXPECT_EQ(again.get(), first);
    EXPECT_EQ(again->workers(), 3);
  }
  EngineLease<EscapeKind> other(5);
  EXPECT_EQ(other->workers(), 5);
}

}  // namespace
}  // namespace velomi
