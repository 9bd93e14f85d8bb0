// The lanes on the software extended type against the x87 lanes, in one run on one thread, and a
// plain loop in software binary128 (`__float128`, which is what `long double` is on ARM64) as the
// cost of a naive port. Prints pixels per second and the ratios.
//
// The software lanes are the engine's own sources compiled a second time with the software type
// (soft_lanes.cpp, see CMakeLists.txt), so both kinds run in the same binary.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engines/escape_batch.h"
#include "engines/newton_batch.h"
#include "engines/quadratic_lanes.h"
#include "engines/scan_order.h"

extern "C" bool VelomiSoftEscapeBatch(const void* view, const void* points, std::size_t count, void* out);
extern "C" bool VelomiSoftNewtonBatch(double step, double left, double top, const void* points, std::size_t count,
                                      void* out);
extern "C" void VelomiSoftNewtonVectors(int choice);

namespace velomi {
namespace {

using Clock = std::chrono::steady_clock;

// Every pixel of a sub-grid (every `stride`-th row and column) of a width x height view.
std::vector<ScanPoint> Grid(int width, int height, int stride) {
  std::vector<ScanPoint> p;
  for (int y = 0; y < height; y += stride)
    for (int x = 0; x < width; x += stride) p.push_back({static_cast<i16>(x), static_cast<i16>(y)});
  return p;
}

// The best of `runs` timings of f, in seconds.
template <typename F>
double Best(int runs, F f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

// Two timings side by side: each of `runs` rounds times a, then b, so that a change of load or
// clock during the run falls on both. ofBest is best(a) / best(b); median, low and high are those
// of the rounds' ratios a / b; bestA, bestB, medianA, medianB each side's own times (seconds).
//
// On this kind of machine (a virtual one sharing its cores) the x87 lanes' times move by up to 2x
// in episodes of a tenth of a second or more, which the vector lanes feel far less, whichever
// code ran before (an x87 round after an x87 round moves as much as one after AVX-512 code; the
// clock seen by a chain of integer adds stays within 10 %, and the x87 lanes with one or two
// lanes, which need no deep window of instructions in flight, within 15 %). So each side's best is
// its undisturbed speed, and best(a) / best(b) the figure a user on a quiet core sees.
struct Ratio {
  double ofBest, median, low, high, bestA, bestB, medianA, medianB;
};
template <typename A, typename B>
Ratio SideBySide(int runs, A a, B b) {
  a();  // warm-up: caches, branch predictors, the clock leaving its idle state
  b();
  std::vector<double> ratios, ta, tb;
  for (int i = 0; i < runs; ++i) {
    ta.push_back(Best(1, a));
    tb.push_back(Best(1, b));
    ratios.push_back(ta.back() / tb.back());
  }
  std::sort(ratios.begin(), ratios.end());
  std::sort(ta.begin(), ta.end());
  std::sort(tb.begin(), tb.end());
  const std::size_t mid = ratios.size() / 2;
  return {
      ta.front() / tb.front(), ratios[mid], ratios.front(), ratios.back(), ta.front(), tb.front(), ta[mid], tb[mid]};
}

// The naive port: the pixel's formulas with `__float128` intermediates, every field a double.
__float128 Q(double v) { return v; }
double D(__float128 v) { return static_cast<double>(v); }

int DeepCount(const EscapeView& v, const ScanPoint& p) {
  const double cr = D(Q(p.x) * Q(v.step) + Q(v.left)), ci = D(Q(-p.y) * Q(v.step) + Q(v.top));
  double zr = 0, zi = 0;
  int n = 0;
  for (;;) {
    const double x = zr, y = zi;
    const double t1 = D(Q(x) * Q(x) - Q(y) * Q(y)), t2 = D(Q(y) * Q(x) + Q(y) * Q(x));
    zr = D(Q(t1) + Q(cr));
    zi = D(Q(t2) + Q(ci));
    if (++n == v.maxIter || Q(zr) * Q(zr) + Q(zi) * Q(zi) > 4) break;
  }
  return n;
}

int NewtonCount(double step, double left, double top, const ScanPoint& p) {
  double zr = D((Q(p.x) * Q(step) + Q(left)) + Q(1e-90)), zi = D((Q(p.y) * Q(step) - Q(top)) + Q(1e-90));
  for (int n = 1;; ++n) {
    const __float128 x = zr, y = zi;
    const double pr = zr, pi = zi;
    const __float128 d = ((x * x * x * x + y * y * y * y) + 2 * x * x * y * y) * 3;
    zr = D((2 * x) / 3 + (x * x - y * y) / d);
    zi = D((2 * y) / 3 + (-2 * x * y) / d);
    if ((zr == pr && zi == pi) || n >= kNewtonStepLimit || zr != zr || zi != zi) return n;
  }
}

}  // namespace
}  // namespace velomi

int main() {
  using namespace velomi;
  const unsigned cores = std::thread::hardware_concurrency();
  double load = 0;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  std::printf("\nthe extended type, one thread (%u cores, load average %.1f), pixels per second (k = 10^3)\n", cores,
              load);
  bool same = true;

  EscapeView deep;
  deep.fractalType = 1;
  deep.step = 2e-9;
  deep.left = -0.7436447860;
  deep.top = 0.1318252536;
  deep.maxIter = 1000;
  deep.insideMethod = 1;
  deep.outsideMethod = 1;
  const std::vector<ScanPoint> deepPoints = Grid(1024, 768, 8);
  std::vector<EscapePixel> e(deepPoints.size());
  const double n = static_cast<double>(deepPoints.size());
  auto steps = [&] {
    long long sum = 0;
    for (const auto& p : e) sum += p.count;
    return sum;
  };
  SetQuadraticLanes(QuadraticLanes::kSingle);
  const double x87 = Best(3, [&] { ComputeEscapeBatch(deep, deepPoints.data(), deepPoints.size(), e.data()); });
  const long long want = steps();
  long long b128Steps = 0;
  const double b128 = Best(1, [&] {
    for (const auto& p : deepPoints) b128Steps += DeepCount(deep, p);
  });
  std::printf(
      "\ndeep view (%lld steps; binary128 %lld): x87 lanes %.1fk, binary128 loop %.1fk (x87 / binary128 %.1f)\n", want,
      b128Steps, n / x87 / 1e3, n / b128 / 1e3, b128 / x87);
  std::printf("%-10s %16s %12s %18s %12s\n", "vector unit", "x87 + vectors", "/ x87 lanes", "software + vectors",
              "/ x87 lanes");
  // Each row's ratios against the x87 lanes timed in the same rounds (see SideBySide).
  for (const std::int64_t t : quadratic_lanes::Targets()) {
    quadratic_lanes::UseTarget(t);
    double x87Row = 1e30, nat = 1e30, soft = 1e30;
    for (int round = 0; round < 3; ++round) {
      SetQuadraticLanes(QuadraticLanes::kSingle);
      x87Row =
          std::min(x87Row, Best(1, [&] { ComputeEscapeBatch(deep, deepPoints.data(), deepPoints.size(), e.data()); }));
      SetQuadraticLanes(QuadraticLanes::kVectors);
      nat = std::min(nat, Best(1, [&] { ComputeEscapeBatch(deep, deepPoints.data(), deepPoints.size(), e.data()); }));
      same = same && steps() == want;
      soft = std::min(soft,
                      Best(1, [&] { VelomiSoftEscapeBatch(&deep, deepPoints.data(), deepPoints.size(), e.data()); }));
      same = same && steps() == want;
    }
    std::printf("%-10s %15.1fk %12.2f %17.1fk %12.2f\n", quadratic_lanes::TargetName(t), n / nat / 1e3, x87Row / nat,
                n / soft / 1e3, x87Row / soft);
  }
  SetQuadraticLanes(QuadraticLanes::kVectors);
  quadratic_lanes::UseTarget(0);
  SetQuadraticLanes(QuadraticLanes::kAuto);

  // The Dubbelhelix step against the Mandelbrot step, per step, on the x87 lanes and on each vector
  // unit (the x87 build's vector lanes and the software type's).
  EscapeView helix = deep;
  helix.fractalType = 5;
  helix.left = -1.0;
  helix.top = 1.0;
  helix.step = 2.0 / 640;
  helix.maxIter = 1000;
  const std::vector<ScanPoint> helixPoints = Grid(640, 480, 4);
  std::vector<EscapePixel> h(helixPoints.size());
  auto helixCount = [&] {
    long long sum = 0;
    for (const auto& p : h) sum += p.count;
    return sum;
  };
  SetQuadraticLanes(QuadraticLanes::kSingle);
  const double x87Ns = x87 / static_cast<double>(want) * 1e9;
  const double hx87 = Best(3, [&] { ComputeEscapeBatch(helix, helixPoints.data(), helixPoints.size(), h.data()); });
  const long long helixSteps = helixCount();
  const double hx87Ns = hx87 / static_cast<double>(helixSteps) * 1e9;
  std::printf("\nns a step (%lld Dubbelhelix steps)  Mandelbrot (deep view)  Dubbelhelix  Dubbelhelix / Mandelbrot\n",
              helixSteps);
  std::printf("%-34s %12.2f %12.2f %12.2f\n", "x87 lanes", x87Ns, hx87Ns, hx87Ns / x87Ns);
  SetQuadraticLanes(QuadraticLanes::kVectors);
  for (const std::int64_t t : quadratic_lanes::Targets()) {
    quadratic_lanes::UseTarget(t);
    for (int soft = 0; soft <= 1; ++soft) {
      auto run = [&](const EscapeView& v, const std::vector<ScanPoint>& p, std::vector<EscapePixel>& o) {
        if (soft)
          VelomiSoftEscapeBatch(&v, p.data(), p.size(), o.data());
        else
          ComputeEscapeBatch(v, p.data(), p.size(), o.data());
      };
      const double mNs = Best(3, [&] { run(deep, deepPoints, e); }) / static_cast<double>(want) * 1e9;
      same = same && steps() == want;
      const double hNs = Best(3, [&] { run(helix, helixPoints, h); }) / static_cast<double>(helixSteps) * 1e9;
      same = same && helixCount() == helixSteps;
      char name[64];
      std::snprintf(name, sizeof name, "%s, %s", soft ? "software" : "x87 build", quadratic_lanes::TargetName(t));
      std::printf("%-34s %12.2f %12.2f %12.2f\n", name, mNs, hNs, hNs / mNs);
    }
  }
  quadratic_lanes::UseTarget(0);
  SetQuadraticLanes(QuadraticLanes::kAuto);
  {
    const double mNs = Best(3, [&] { ComputeEscapeBatch(deep, deepPoints.data(), deepPoints.size(), e.data()); }) /
                       static_cast<double>(want) * 1e9;
    const double hNs = Best(3, [&] { ComputeEscapeBatch(helix, helixPoints.data(), helixPoints.size(), h.data()); }) /
                       static_cast<double>(helixSteps) * 1e9;
    same = same && helixCount() == helixSteps;
    std::printf("%-34s %12.2f %12.2f %12.2f\n", "x87 build as chosen", mNs, hNs, hNs / mNs);
    const double smNs = Best(3, [&] { VelomiSoftEscapeBatch(&deep, deepPoints.data(), deepPoints.size(), e.data()); }) /
                        static_cast<double>(want) * 1e9;
    const double shNs =
        Best(3, [&] { VelomiSoftEscapeBatch(&helix, helixPoints.data(), helixPoints.size(), h.data()); }) /
        static_cast<double>(helixSteps) * 1e9;
    same = same && helixCount() == helixSteps;
    std::printf("%-34s %12.2f %12.2f %12.2f\n", "software as chosen", smNs, shNs, shNs / smNs);
  }

  // The escape-time lanes' goals, each side by side in one loop of rounds: the software lanes on
  // the best unit and with AVX2 forced against the x87 lanes, and the Dubbelhelix step's cost.
  {
    constexpr int kRounds = 15;
    const double wantNs = 1e9 / static_cast<double>(want);
    std::printf(
        "\nescape-time goals, %d rounds side by side (ratio of the best times; median [lowest, highest] of the "
        "rounds' ratios; each side's best and median ns a step):\n",
        kRounds);
    // Each round also times the x87 lanes with one lane, which keeps few instructions in flight and
    // so hardly feels a neighbour on the core (see SideBySide): where the core is theirs the six
    // lanes overlap about four one-lane chains (one lane / six lanes about 4.3 on the machine this
    // was written on, about 2.5 there in runs with a neighbour, whose ratios then come out some 30 %
    // higher). The ratios of a run with the x87 side undisturbed are the ones a core of one's own
    // gives.
    auto lanesGoal = [&](std::int64_t unit, const char* goal) {
      quadratic_lanes::UseTarget(unit);
      const char* name = quadratic_lanes::TargetName(quadratic_lanes::CurrentTarget());
      SetQuadraticLanes(QuadraticLanes::kSingle);
      auto x87Six = [&] { ComputeEscapeBatch(deep, deepPoints.data(), deepPoints.size(), e.data()); };
      auto x87One = [&] { ComputeEscapeBatchLanes(1, deep, deepPoints.data(), deepPoints.size(), e.data()); };
      auto soft = [&] { VelomiSoftEscapeBatch(&deep, deepPoints.data(), deepPoints.size(), e.data()); };
      x87Six();
      soft();
      x87One();
      std::vector<double> six, sw, one;
      for (int i = 0; i < kRounds; ++i) {
        six.push_back(Best(1, x87Six));
        sw.push_back(Best(1, soft));
        same = same && steps() == want;
        one.push_back(Best(1, x87One));
      }
      same = same && steps() == want;
      std::vector<double> ratios, gauges;
      for (int i = 0; i < kRounds; ++i) {
        ratios.push_back(six[i] / sw[i]);
        gauges.push_back(one[i] / six[i]);
      }
      auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
      };
      const double bestSix = *std::min_element(six.begin(), six.end());
      const double bestSw = *std::min_element(sw.begin(), sw.end());
      std::printf(
          "  deep view, software lanes (%-5s) / x87 lanes:   %5.2f; %5.2f [%.2f, %.2f]   goal %s\n"
          "    (x87 %.2f, %.2f; software %.2f, %.2f; x87 one lane / six lanes: median %.2f, highest %.2f)\n",
          name, bestSix / bestSw, median(ratios), *std::min_element(ratios.begin(), ratios.end()),
          *std::max_element(ratios.begin(), ratios.end()), goal, bestSix * wantNs, median(six) * wantNs,
          bestSw * wantNs, median(sw) * wantNs, median(gauges), *std::max_element(gauges.begin(), gauges.end()));
    };
    lanesGoal(0, ">= 2 with AVX-512");
    for (const std::int64_t t : quadratic_lanes::Targets())
      if (std::strcmp(quadratic_lanes::TargetName(t), "AVX2") == 0) lanesGoal(t, ">= 1 with AVX2");
    quadratic_lanes::UseTarget(0);
    SetQuadraticLanes(QuadraticLanes::kAuto);
    const char* unit = quadratic_lanes::TargetName(quadratic_lanes::CurrentTarget());
    const double perStep = static_cast<double>(want) / static_cast<double>(helixSteps);
    const Ratio cost = SideBySide(
        kRounds, [&] { VelomiSoftEscapeBatch(&helix, helixPoints.data(), helixPoints.size(), h.data()); },
        [&] { VelomiSoftEscapeBatch(&deep, deepPoints.data(), deepPoints.size(), e.data()); });
    same = same && helixCount() == helixSteps && steps() == want;
    std::printf("  software (%s), Dubbelhelix / Mandelbrot per step: %5.2f; %5.2f [%.2f, %.2f]   goal <= 1.5\n", unit,
                cost.ofBest * perStep, cost.median * perStep, cost.low * perStep, cost.high * perStep);
  }

  // Newton: the x87 lanes against the software type's single step and its vector lanes on each unit,
  // every pixel compared with the x87 lanes' (count, iterate and colour).
  const std::vector<ScanPoint> newtonPoints = Grid(640, 480, 2);
  std::vector<NewtonPixel> reference(newtonPoints.size()), out(newtonPoints.size());
  const double m = static_cast<double>(newtonPoints.size());
  auto newtonSame = [&] {
    for (std::size_t i = 0; i < out.size(); ++i) {
      const NewtonPixel &a = reference[i], &b = out[i];
      if (a.count != b.count || a.drawn != b.drawn || a.colour != b.colour || !(a.zRe == b.zRe) || !(a.zIm == b.zIm))
        return false;
    }
    return true;
  };
  const double nx87 = Best(3, [&] {
    ComputeNewtonBatch(0.0078125, -2.5, 1.875, newtonPoints.data(), newtonPoints.size(), reference.data());
  });
  long long newtonSteps = 0, stepsC = 0;
  for (const auto& p : reference) newtonSteps += p.count;
  auto soft = [&](int choice) {
    VelomiSoftNewtonVectors(choice);
    const double t = Best(3, [&] {
      VelomiSoftNewtonBatch(0.0078125, -2.5, 1.875, newtonPoints.data(), newtonPoints.size(), out.data());
    });
    same = same && newtonSame();
    return t;
  };
  const double nb128 = Best(1, [&] {
    for (const auto& p : newtonPoints) stepsC += NewtonCount(0.0078125, -2.5, 1.875, p);
  });
  std::printf("\nnewton (%lld steps; binary128 %lld): x87 lanes %.1fk (%.2f ns a step), binary128 %.1fk\n", newtonSteps,
              stepsC, m / nx87 / 1e3, nx87 / static_cast<double>(newtonSteps) * 1e9, m / nb128 / 1e3);
  std::printf("%-34s %12s %12s %12s\n", "software", "pixels/s", "ns a step", "/ x87 lanes");
  auto row = [&](const char* name, double t) {
    std::printf("%-34s %11.1fk %12.2f %12.2f\n", name, m / t / 1e3, t / static_cast<double>(newtonSteps) * 1e9,
                nx87 / t);
  };
  row("single step", soft(1));
  for (const std::int64_t t : quadratic_lanes::Targets()) {
    quadratic_lanes::UseTarget(t);
    char name[64];
    std::snprintf(name, sizeof name, "vectors, %s", quadratic_lanes::TargetName(t));
    row(name, soft(2));
  }
  quadratic_lanes::UseTarget(0);
  row("as chosen", soft(0));
  {
    constexpr int kRounds = 11;
    const Ratio r = SideBySide(
        kRounds,
        [&] { ComputeNewtonBatch(0.0078125, -2.5, 1.875, newtonPoints.data(), newtonPoints.size(), reference.data()); },
        [&] { VelomiSoftNewtonBatch(0.0078125, -2.5, 1.875, newtonPoints.data(), newtonPoints.size(), out.data()); });
    same = same && newtonSame();
    std::printf(
        "newton goal, %d rounds side by side: software lanes as chosen (%s) / x87 lanes: %5.2f; %5.2f [%.2f, "
        "%.2f]   goal >= 0.5\n",
        kRounds, quadratic_lanes::TargetName(quadratic_lanes::CurrentTarget()), r.ofBest, r.median, r.low, r.high);
  }
  if (!same) std::printf("MISMATCH: the lanes took different numbers of steps\n");
  std::printf(
      "goals: deep, software + vectors / x87 lanes >= 2 with AVX-512 and >= 1 with AVX2; newton >= 0.5;\n"
      "       Dubbelhelix within 1.5 x the Mandelbrot step\n");
  return same ? 0 : 1;
}
