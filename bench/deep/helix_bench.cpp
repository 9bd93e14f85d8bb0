// The deep Dubbelhelix's figures (part 6 of velomi_deep_bench): 10^-100 views at 1920 x 1080 on
// all cores against direct MPFR iteration (timed on a sample and scaled), what the engine did
// (references, glitched pixels, pixels that outlived a reference, pixels left to MPFR), the
// pixels that differ with the retries switched off, and the table of Dubbelhelix views checked
// against direct MPFR iteration at the benchmark's limits.
#include "helix_bench.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "deep/helix_engine.h"
#include "engines/render_threads.h"

namespace velomi::deep {

namespace {

// Each row of the view list becomes a view through ViewOf, and RunHelixBench goes over the rows
// twice: first to time whole pictures at two chosen depths, then to compare sampled pixels of
// every row. In the first pass one engine's picture is the yardstick, and rebuilt engines with an
// option switched off are held against it pixel by pixel. Wall time, thread time and process time
// are measured separately, because the speed-ups are quoted both ways. Parallel spreads the slow
// direct pixels over the cores, and one random generator feeds both passes.
struct HelixRow {
  std::string name;
  int depth = 0;
  // The extraction order in ReadRows is the column order of the text file, so testLimit has to be
  // read to get at benchLimit, the only limit used here.
  std::int64_t testLimit = 0, benchLimit = 0;
  // Kept as text, since a double's 16 or so digits could not place a view 10^-100 wide.
  std::string re, im;
};

std::vector<HelixRow> ReadRows() {
  // The path is fixed at build time, so the working directory does not matter. If the file cannot
  // be opened the list stays empty and only the two headings are printed.
  std::ifstream in(std::string(VELOMI_SOURCE_DIR) + "/tests/deep/helix_views.txt");
  std::vector<HelixRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    HelixRow r;
    f >> r.name >> r.depth >> r.testLimit >> r.benchLimit >> r.re >> r.im;
    rows.push_back(r);
  }
  return rows;
}

// A view 10^-depth wide at width x height pixels (the plane's centre is the point's conjugate:
// the rows go up the plane).
DeepView ViewOf(const HelixRow& r, int width, int height, std::int64_t limit) {
  char step[64];
  // The step is written as text because 10^-400 is below the smallest double. The factor 10 is
  // taken back by the exponent's + 1: for width 1920 and depth 100 it gives 0.005208...e-101,
  // which is 10^-100 / 1920.
  std::snprintf(step, sizeof step, "%.30fe-%d", 1.0 / width * 10.0, r.depth + 1);
  // Conjugation on the text itself, without rounding: "-0.5" becomes "0.5" and "0.5" becomes
  // "-0.5".
  const std::string im = r.im[0] == '-' ? r.im.substr(1) : "-" + r.im;
  return CentredView(DeepKind::kHelix, r.re, im, step, width, height, limit);
}

double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// CPU time of the calling thread alone, so both readings of a difference must be taken on the same
// thread. Time spent waiting for a core is not counted.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// CPU time summed over all threads of the process: eight busy cores add about eight seconds for
// each second of wall time.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Calls f once for each index from 0 to n - 1, in no fixed order and from several threads at once,
// so f may write only to its own index's slot or to atomics. Returns when all calls are done; n =
// 0 calls nothing.
void Parallel(int n, const std::function<void(int)>& f) {
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < AvailableCpus(); ++t)
    pool.emplace_back([&] {
      // fetch_add gives no index out twice, and a slow pixel holds up just its own thread while
      // the others take the rest. Each thread stops at the first index that is n or more.
      for (int k; (k = next.fetch_add(1)) < n;) f(k);
    });
  for (std::thread& t : pool) t.join();
}

void Print(const char* what, const HelixCounts& c) {
  std::printf(
      "  %s: %lld references, %lld pixels glitched and %lld outlived the centre's, %lld retried, %lld left to MPFR, "
      "%lld iterations skipped by the table\n",
      what, static_cast<long long>(c.references), static_cast<long long>(c.glitched), static_cast<long long>(c.ended),
      static_cast<long long>(c.retried), static_cast<long long>(c.direct), static_cast<long long>(c.skipped));
}

}  // namespace

void RunHelixBench(bool quick) {
  const std::vector<HelixRow> rows = ReadRows();
  const int cores = AvailableCpus();
  const int W = quick ? 480 : 1920, H = quick ? 270 : 1080;
  // The fixed seed repeats the sample points from run to run. Both passes draw from this one
  // sequence, so changing a sample size or the rows moves all later points.
  std::mt19937 random(11);
  // Shared by all rows: full keeps the engine's picture until the row is finished, while other is
  // overwritten by each variant compared with it.
  std::vector<DeepPixel> full(static_cast<std::size_t>(W) * H), other(full.size());
  std::printf("\nDubbelhelix, %d x %d on %d cores:\n", W, H, cores);
  for (const HelixRow& r : rows) {
    if (r.depth != 100 && r.depth != 400) continue;
    const DeepView v = ViewOf(r, W, H, r.benchLimit);
    std::unique_ptr<HelixEngine> engine;
    // Construction is timed apart from the pixels, and is added back in the speed-ups below so
    // that the engine pays for its reference orbit.
    const double prepare = Seconds([&] { engine = std::make_unique<HelixEngine>(v); });
    auto compute = [&](const HelixEngine& e, std::vector<DeepPixel>& out) { e.Compute(0, 0, W, H, 1, out.data(), 0); };
    const double cpu0 = ProcessSeconds();
    const double t = Seconds([&] { compute(*engine, full); });
    const double cpu = ProcessSeconds() - cpu0;
    // The iteration total serves twice: for the time per iteration, and to scale the direct sample
    // up to the whole picture.
    std::int64_t inside = 0, iterations = 0;
    for (const DeepPixel& p : full) {
      inside += p.count >= r.benchLimit;
      iterations += p.count;
    }
    std::printf("%s, limit %lld (%lld pixels reach it), reference %lld iterations, precision %ld bits:\n",
                r.name.c_str(), static_cast<long long>(r.benchLimit), static_cast<long long>(inside),
                static_cast<long long>(engine->ReferenceLength()), CheckView(v).precision);
    std::printf("  reference orbit %9.3f s, pixels %9.3f s (%.2f s of CPU, %.1f ns an iteration a core)\n", prepare, t,
                cpu, 1e9 * cpu / static_cast<double>(iterations));
    // Taken before the one-thread runs below put more pixels through the same engine.
    Print("engine", engine->Counts());
    {
      // On one thread, every eighth pixel each way: Compute (pixels that go on by themselves four
      // side by side) against Pixel one at a time; the same pixels.
      const int cols = (W + 7) / 8, rowsOf = (H + 7) / 8;
      std::vector<DeepPixel> lanes(static_cast<std::size_t>(cols) * rowsOf), single(lanes.size());
      const double c0 = ThreadSeconds();
      engine->Compute(0, 0, W, H, 8, lanes.data(), 1);
      const double c1 = ThreadSeconds();
      for (int j = 0; j < rowsOf; ++j)
        for (int i = 0; i < cols; ++i) single[static_cast<std::size_t>(j) * cols + i] = engine->Pixel(8 * i, 8 * j);
      const double c2 = ThreadSeconds();
      std::size_t differ = 0;
      // Exact comparison of the doubles, with no tolerance: a last iterate that differs in one bit
      // counts.
      for (std::size_t k = 0; k < lanes.size(); ++k)
        differ += lanes[k].count != single[k].count || lanes[k].zRe != single[k].zRe || lanes[k].zIm != single[k].zIm;
      std::printf(
          "  one thread, every 8th pixel: four side by side %.3f s, one at a time %.3f s (%.2f x); %zu differ\n",
          c1 - c0, c2 - c1, (c2 - c1) / (c1 - c0), differ);
    }
    {
      // The table off, side by side: its time and the pixels that differ.
      std::unique_ptr<HelixEngine> plain;
      const double tp = Seconds([&] { plain = std::make_unique<HelixEngine>(v, HelixOptions{.table = false}); });
      const double c0 = ProcessSeconds();
      const double tc = Seconds([&] { compute(*plain, other); });
      const double pc = ProcessSeconds() - c0;
      int differ = 0, zDiffer = 0, colours = 0;
      for (std::size_t k = 0; k < full.size(); ++k) {
        differ += full[k].count != other[k].count;
        // The two parts' differences are added before the test, so 6e-10 and 5e-10 together count
        // as a difference.
        zDiffer += std::fabs(full[k].zRe - other[k].zRe) + std::fabs(full[k].zIm - other[k].zIm) > 1e-9;
        colours += ColourNumber(full[k], 2, 1) != ColourNumber(other[k], 2, 1) ||
                   ColourNumber(full[k], 3, 1) != ColourNumber(other[k], 3, 1);
      }
      std::printf(
          "  table off: %.3f s (%.2f s of CPU): with it %.2f x faster, %.2f x by CPU time; %d counts differ, %d last "
          "iterates by > 1e-9, %d colours of the inside colourings 2 or 3\n",
          tp + tc, pc, (tp + tc) / (prepare + t), pc / cpu, differ, zDiffer, colours);
    }
    // The retries off: the pixels the centre's reference does not hold keep what it gave.
    if (engine->Counts().retried > 0) {
      const HelixEngine lax(v, {.retry = false});
      compute(lax, other);
      int differ = 0;
      for (std::size_t k = 0; k < full.size(); ++k) differ += full[k].count != other[k].count;
      std::printf("  retries off: %d counts differ\n", differ);
    }
    // Direct MPFR iteration on a sample, each pixel's own CPU time, scaled by iterations.
    const int sample = quick ? 16 : 48;
    std::vector<std::pair<int, int>> points;
    for (int k = 0; k < sample; ++k)
      points.emplace_back(static_cast<int>(random() % static_cast<unsigned>(W)),
                          static_cast<int>(random() % static_cast<unsigned>(H)));
    std::vector<double> seconds(static_cast<std::size_t>(sample));
    std::vector<std::int64_t> counts(static_cast<std::size_t>(sample));
    // The clock is read inside the worker, around DirectPixel alone, and each index has its own
    // slot, so no lock is needed.
    Parallel(sample, [&](int k) {
      const auto [i, j] = points[static_cast<std::size_t>(k)];
      const double t0 = ThreadSeconds();
      counts[static_cast<std::size_t>(k)] = DirectPixel(v, i, j).count;
      seconds[static_cast<std::size_t>(k)] = ThreadSeconds() - t0;
    });
    double directCpu = 0;
    std::int64_t sampleIterations = 0;
    for (int k = 0; k < sample; ++k) {
      directCpu += seconds[static_cast<std::size_t>(k)];
      sampleIterations += counts[static_cast<std::size_t>(k)];
    }
    // Seconds per sampled iteration, times the picture's iterations, shared evenly among the
    // cores. For example 12 s over 3 million iterations is 4 microseconds each; 2 billion
    // iterations then take 8000 s, or 1000 s on 8 cores.
    const double directPicture =
        directCpu / static_cast<double>(sampleIterations) * static_cast<double>(iterations) / cores;
    std::printf(
        "  direct MPFR (%d pixels, %.2f s of CPU) %9.0f s scaled to the picture on %d cores: the engine is %.0f x "
        "faster (CPU time against CPU time: %.0f x)\n",
        sample, directCpu, directPicture, cores, directPicture / (prepare + t),
        directPicture * cores / (prepare + cpu));
    std::fflush(stdout);
  }

  std::printf("\nDubbelhelix views against direct MPFR iteration (sampled pixels of a 400 x 300 picture):\n");
  for (const HelixRow& r : rows) {
    const int w = 400, h = 300;
    const DeepView v = ViewOf(r, w, h, r.benchLimit);
    const HelixEngine e(v);
    const int n = quick ? 50 : 2000;
    std::vector<std::pair<int, int>> pts;
    for (int k = 0; k < n; ++k)
      pts.emplace_back(static_cast<int>(random() % static_cast<unsigned>(w)),
                       static_cast<int>(random() % static_cast<unsigned>(h)));
    std::vector<DeepPixel> mine(static_cast<std::size_t>(n)), direct(mine.size());
    // This time covers the engine's and the direct pixels together, so it tells how long the check
    // took, not which is faster.
    const double t = Seconds([&] {
      Parallel(n, [&](int k) {
        const auto [i, j] = pts[static_cast<std::size_t>(k)];
        mine[static_cast<std::size_t>(k)] = e.Pixel(i, j);
        direct[static_cast<std::size_t>(k)] = DirectPixel(v, i, j);
      });
    });
    int equal = 0, offByOne = 0, worse = 0, insideBoth = 0, insideColours = 0;
    std::set<int> shades;
    std::vector<std::pair<int, int>> wrong;
    for (int k = 0; k < n; ++k) {
      const DeepPixel& a = mine[static_cast<std::size_t>(k)];
      const DeepPixel& d = direct[static_cast<std::size_t>(k)];
      // The conditional below selects one of the three counters and increments it; -1 and +1 both
      // go to offByOne.
      const std::int64_t diff = a.count - d.count;
      (diff == 0 ? equal : std::llabs(diff) == 1 ? offByOne : worse)++;
      if (diff != 0) wrong.push_back(pts[static_cast<std::size_t>(k)]);
      if (a.count == v.maxIter && d.count == v.maxIter) {
        ++insideBoth;
        // The number of distinct shades shows how much the agreement is worth: equal colours prove
        // little where there is just one.
        shades.insert(ColourNumber(d, 2, 1));
        insideColours +=
            ColourNumber(a, 2, 1) == ColourNumber(d, 2, 1) && ColourNumber(a, 3, 1) == ColourNumber(d, 3, 1);
      }
    }
    // Shows whether errors stand alone or in clusters. A wrong pixel at the corner (0, 0) adds
    // only (1, 0) and (0, 1); a neighbour shared by two wrong pixels is listed, and counted,
    // twice.
    std::vector<std::pair<int, int>> around;
    for (auto [i, j] : wrong)
      for (auto [di, dj] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        if (i + di >= 0 && i + di < w && j + dj >= 0 && j + dj < h) around.emplace_back(i + di, j + dj);
    // Atomic because all workers add to this one counter.
    std::atomic<int> wrongNeighbours{0};
    Parallel(static_cast<int>(around.size()), [&](int k) {
      const auto [i, j] = around[static_cast<std::size_t>(k)];
      wrongNeighbours += e.Pixel(i, j).count != DirectPixel(v, i, j).count;
    });
    const HelixCounts c = e.Counts();
    std::printf(
        "  %-12s limit %6lld: %5d samples, %6.2f%% equal, %d off by 1, %d off by more; of their %zu neighbours %d "
        "wrong; inside colourings equal in %d of %d (%zu shades); %lld references, %lld left to MPFR (%.1f s)\n",
        r.name.c_str(), static_cast<long long>(r.benchLimit), n, 100.0 * equal / n, offByOne, worse, around.size(),
        wrongNeighbours.load(), insideColours, insideBoth, shades.size(), static_cast<long long>(c.references),
        static_cast<long long>(c.direct), t);
    std::fflush(stdout);
  }
}

}  // namespace velomi::deep
