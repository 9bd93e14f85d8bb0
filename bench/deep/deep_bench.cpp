// The deep engine's figures: time at 10^-100 (1920 x 1080, limit 100,000, all cores) with the
// table of merged steps on and off, against direct MPFR iteration (timed on a sample and scaled);
// what rebasing buys (pixels that go wrong without it, and their largest patch); absolute times at
// 10^-100 and 10^-1000; and the table of deep views checked against direct MPFR iteration at the
// benchmark's limits.
//
//   velomi_deep_bench [--quick] [--views FILE] [--parts 1234567]
//
// Part 6 is the Dubbelhelix (helix_bench.cpp).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "deep/deep_engine.h"
#include "engines/render_threads.h"
#include "helix_bench.h"

using namespace velomi::deep;

namespace {

// One line of the views file. The coordinates stay text from the file to the engine: a double ends
// near 10^-308 and holds about 16 digits, so it could neither tell neighbouring pixels apart at
// 10^-100 nor hold a step of 10^-1000.
struct Row {
  std::string name;
  DeepKind kind;
  std::string paramRe, paramIm;
  int depth;
  std::int64_t testLimit, benchLimit;
  std::string re, im;
};

// Reads the views file into rows, keeping the file's order, on which Find depends. A file that
// can't be opened gives an empty list, and the first Find then ends the program.
std::vector<Row> ReadRows(const std::string& path) {
  std::ifstream in(path);
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    // A line counts as a comment only if '#' is its very first character.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    Row r;
    std::string kind;
    // Nine fields separated by white space, in this fixed order, so a name can't contain a space
    // and a Mandelbrot row still needs its two parameter fields filled.
    f >> r.name >> kind >> r.paramRe >> r.paramIm >> r.depth >> r.testLimit >> r.benchLimit >> r.re >> r.im;
    // "J" selects a Julia view; any other word is taken as Mandelbrot.
    r.kind = kind == "J" ? DeepKind::kJulia : DeepKind::kMandelbrot;
    rows.push_back(r);
  }
  return rows;
}

// A view 10^-depth wide at width x height pixels.
DeepView ViewOf(const Row& r, int width, int height, std::int64_t limit) {
  // step = 10^-depth / width, written to 30 digits.
  char step[64];
  // The exponent is written as text because 10^-1000 has no double. The factor 10 is paid back by
  // depth + 1: width 400 and depth 100 give 0.025e-101, which is 2.5e-103 = 10^-100 / 400.
  std::snprintf(step, sizeof step, "%.30fe-%d", 1.0 / width * 10.0, r.depth + 1);
  DeepView v = CentredView(r.kind, r.re, r.im, step, width, height, limit);
  v.paramRe = r.paramRe;
  v.paramIm = r.paramIm;
  return v;
}

// The calling thread's CPU time.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The process's CPU time, all threads.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Wall-clock seconds of one call of f. The steady clock isn't moved when the system time is set.
// Callers get results out through what the lambda captures by reference.
double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Returns the first row, in file order, whose name starts with the prefix, or ends the program
// with status 1. "minibrot-100" is also the start of "minibrot-1000", so the shallower view must
// stand first in the file. The reference points into rows, which must outlive it and not grow
// meanwhile.
const Row& Find(const std::vector<Row>& rows, const std::string& prefix) {
  for (const Row& r : rows)
    if (r.name.rfind(prefix, 0) == 0) return r;
  std::fprintf(stderr, "velomi_deep_bench: no view %s\n", prefix.c_str());
  std::exit(1);
}

// Runs f(k) for k in [0, n) on every core.
void Parallel(int n, const std::function<void(int)>& f) {
  // The shared counter hands out each index once, to whichever thread is free. Pixels differ
  // greatly in cost, so fixed shares would leave cores idle behind the slowest one. f runs on
  // several threads at once in no set order: it may write only to its own slot k or to atomics.
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  const int threads = velomi::AvailableCpus();
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (int k; (k = next.fetch_add(1)) < n;) f(k);
    });
  // The vectors and counters that f captures are complete, and may be read without further
  // locking, only after these joins.
  for (std::thread& t : pool) t.join();
}

// The largest 4-connected patch of marked pixels.
int LargestPatch(const std::vector<char>& marked, int w, int h) {
  // Flood fill with an explicit stack, so a large patch can't exhaust the call stack. A pixel is
  // marked as seen when it is pushed, not when it is popped; otherwise two neighbours could both
  // push it and the patch would be counted too large.
  std::vector<char> seen(marked.size());
  int best = 0;
  std::vector<int> stack;
  for (int start = 0; start < w * h; ++start) {
    if (!marked[static_cast<std::size_t>(start)] || seen[static_cast<std::size_t>(start)]) continue;
    int size = 0;
    stack.push_back(start);
    seen[static_cast<std::size_t>(start)] = 1;
    while (!stack.empty()) {
      const int k = stack.back();
      stack.pop_back();
      ++size;
      const int x = k % w, y = k / w;
      // Diagonal neighbours are left out, so two pixels touching at a corner are two patches of
      // size 1. Working in x and y rather than with k - 1 and k + 1 keeps the end of one row from
      // joining the start of the next.
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (auto [nx, ny] : next) {
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const std::size_t q = static_cast<std::size_t>(ny * w + nx);
        if (marked[q] && !seen[q]) {
          seen[q] = 1;
          stack.push_back(ny * w + nx);
        }
      }
    }
    best = std::max(best, size);
  }
  return best;
}

}  // namespace

// Reads the options, then runs the chosen parts in order. The parts share the picture buffers and
// the random generator declared below, so a new part must not expect to find an earlier part's
// picture in them.
int main(int argc, char** argv) {
  bool quick = false;
  std::string parts = "1234567";
  std::string viewsPath = std::string(VELOMI_SOURCE_DIR) + "/tests/deep/deep_views.txt";
  // Unknown arguments are passed over silently, and so is --views or --parts as the last argument
  // without a value.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick") quick = true;
    if (a == "--views" && i + 1 < argc) viewsPath = argv[++i];
    if (a == "--parts" && i + 1 < argc) parts = argv[++i];
  }
  // The parts string is a set of digits: "52" runs parts 2 and 5, still in the order of the code.
  auto runs = [&parts](char part) { return parts.find(part) != std::string::npos; };
  const std::vector<Row> rows = ReadRows(viewsPath);
  // Follows up a single pixel, such as one printed by part 4, and ends before the other
  // measurements. Five counts are compared: the full engine, the engine without the table, without
  // the cycle test and without both, and MPFR. The setting at which the count changes points to
  // the shortcut responsible.
  if (const char* probe = std::getenv("DEEP_BENCH_PIXEL")) {  // "VIEW W H LIMIT I J PRECISION"
    std::istringstream f(probe);
    std::string name;
    int w = 0, h = 0, i = 0, j = 0;
    long long l = 0, prec = 0;
    f >> name >> w >> h >> l >> i >> j >> prec;
    const DeepView v = ViewOf(Find(rows, name), w, h, l);
    const DeepEngine e(v, {});
    const DeepPixel a = e.Pixel(i, j), d = DirectPixel(v, i, j, prec);
    const DeepEngine noTable(v, {.bla = false}), noCycle(v, {.periodicity = false}),
        neither(v, {.bla = false, .periodicity = false});
    std::printf("table off %lld, cycle test off %lld, both off %lld\n",
                static_cast<long long>(noTable.Pixel(i, j).count), static_cast<long long>(noCycle.Pixel(i, j).count),
                static_cast<long long>(neither.Pixel(i, j).count));
    std::printf("engine %lld (%.17g, %.17g), MPFR at %lld bits %lld (%.17g, %.17g)\n", static_cast<long long>(a.count),
                a.zRe, a.zIm, prec, static_cast<long long>(d.count), d.zRe, d.zIm);
    return 0;
  }
  double load[3] = {0, 0, 0};
  // A failed query shows as a load of -1.00, which can't be mistaken for an idle machine.
  if (getloadavg(load, 3) < 0) load[0] = -1;
  const int cores = velomi::AvailableCpus();
  std::printf("deep engine: %d cores, load average %.2f %.2f %.2f at the start\n\n", cores, load[0], load[1], load[2]);

  // 1. 10^-100 at 1920 x 1080, limit 100,000: a minibrot (many pixels reach the limit) and the tip
  // at c = i (every pixel escapes).
  const int W = quick ? 480 : 1920, H = quick ? 270 : 1080;
  // Used by parts 1 and 7. atoll gives 0 for text that isn't a number.
  const std::int64_t limit = std::getenv("DEEP_BENCH_LIMIT") ? std::atoll(std::getenv("DEEP_BENCH_LIMIT")) : 100000;
  // Buffers for whole pictures, used again by parts 1, 3, 5 and 7. In part 1, full keeps the
  // picture with all shortcuts on, against which the variants in other are compared and from which
  // the MPFR time is scaled, so nothing may overwrite it within that loop.
  std::vector<DeepPixel> full(static_cast<std::size_t>(W) * H), other(full.size());
  // The fixed seed repeats the same draws from run to run. Parts 1, 4 and 7 draw from the one
  // generator, however, so leaving out a part with --parts changes which pixels the later ones
  // sample.
  std::mt19937 random(7);
  for (const char* name : {"minibrot-100", "tip-100"}) {
    if (!runs('1')) break;
    const Row& deep100 = Find(rows, name);
    const DeepView view100 = ViewOf(deep100, W, H, limit);
    std::unique_ptr<DeepEngine> engine;
    // Construction is timed apart from the pixels because it is a fixed cost of the view that
    // doesn't grow with the number of pixels. The pointer lets the engine be built inside the
    // timed call and used after it.
    const double prepare = Seconds([&] { engine = std::make_unique<DeepEngine>(view100, EngineOptions{}); });
    // Taken after construction, so that cpuOn covers the pixels alone.
    const double cpu0 = ProcessSeconds();
    const double tOn = Seconds([&] { engine->Compute(0, 0, W, H, 1, full.data()); });
    const double cpuOn = ProcessSeconds() - cpu0;
    std::int64_t inside = 0;
    for (const DeepPixel& p : full) inside += p.count >= limit;
    std::printf("%s, %d x %d, limit %lld (%lld pixels reach it), reference %lld iterations:\n", deep100.name.c_str(), W,
                H, static_cast<long long>(limit), static_cast<long long>(inside),
                static_cast<long long>(engine->ReferenceLength()));
    std::printf("  reference orbit and table      %9.3f s\n", prepare);
    // The share skipped is counted in iterations, the steps a pixel in loop steps. If one pixel
    // takes 100 single iterations and passes over 900 more in 10 table steps, that is 90% skipped
    // and 110 steps, 100 of them one iteration.
    std::printf(
        "  engine, all on                 %9.3f s  (%.2f s of CPU; %.1f%% of the iterations skipped; %.0f steps a "
        "pixel, %.0f of them one iteration)\n",
        tOn, cpuOn,
        100.0 * static_cast<double>(engine->StepsSkipped()) /
            static_cast<double>(engine->StepsSkipped() + engine->StepsTaken()),
        static_cast<double>(engine->StepsTaken() + engine->TableSteps()) / static_cast<double>(full.size()),
        static_cast<double>(engine->StepsTaken()) / static_cast<double>(full.size()));
    // Leaves out both the variants and the MPFR timing of this view; being set is enough, whatever
    // the value.
    if (std::getenv("DEEP_BENCH_ON_ONLY")) continue;
    // Each shortcut switched off in turn.
    struct Off {
      const char* what;
      EngineOptions options;
    };
    // Each entry names just the option it turns off and leaves the others at their defaults, so a
    // difference in time or counts belongs to that one shortcut.
    for (const Off& off : {Off{"lanes off", {.lanes = false}}, Off{"cycle detection off", {.periodicity = false}},
                           Off{"table off", {.bla = false}}}) {
      // Keeps only the entry whose lanes are off.
      if (std::getenv("DEEP_BENCH_LANES_ONLY") && off.options.lanes) continue;
      std::unique_ptr<DeepEngine> e;
      const double tp = Seconds([&] { e = std::make_unique<DeepEngine>(view100, off.options); });
      const double offCpu0 = ProcessSeconds();
      const double tc = Seconds([&] { e->Compute(0, 0, W, H, 1, other.data()); });
      const double offCpu = ProcessSeconds() - offCpu0;
      // onlyOn counts the pixels that reach the limit with all on but escape in the variant, the
      // mark of a cycle test that stopped too early. zDiffer looks at the last iterates whether or
      // not the counts agree, and so also shows drift that hasn't yet changed a count.
      int differ = 0, zDiffer = 0, onlyOn = 0;
      for (std::size_t k = 0; k < full.size(); ++k) {
        differ += full[k].count != other[k].count;
        onlyOn += full[k].count == limit && other[k].count != limit;
        zDiffer += std::fabs(full[k].zRe - other[k].zRe) + std::fabs(full[k].zIm - other[k].zIm) > 1e-9;
      }
      // Which is right where they differ: direct iteration of some of those pixels.
      std::vector<std::size_t> differing;
      for (std::size_t k = 0; k < full.size(); ++k)
        if (full[k].count != other[k].count) differing.push_back(k);
      // Shuffled first, so that the 16 kept below aren't all from the top rows of the picture.
      std::shuffle(differing.begin(), differing.end(), random);
      // Those the cycle test stopped first: it must not stop a pixel that escapes.
      std::stable_partition(differing.begin(), differing.end(), [&](std::size_t k) { return full[k].count == limit; });
      // Pixels at the limit stand in front after the partition and take the places first: with 5
      // of them among 40 differing pixels, all 5 are checked and 11 others fill up the rest. Fewer
      // than 16 differing pixels are all checked.
      differing.resize(std::min<std::size_t>(differing.size(), 16));
      std::atomic<int> onRight{0}, offRight{0};
      Parallel(static_cast<int>(differing.size()), [&](int q) {
        const std::size_t k = differing[static_cast<std::size_t>(q)];
        const DeepPixel d = DirectPixel(view100, static_cast<int>(k % W), static_cast<int>(k / W));
        if (std::getenv("DEEP_BENCH_VERBOSE"))
          std::printf("    pixel %zu,%zu: MPFR %lld, on %lld, off %lld\n", k % W, k / W,
                      static_cast<long long>(d.count), static_cast<long long>(full[k].count),
                      static_cast<long long>(other[k].count));
        // One iteration either way passes as right, so a pixel can count for both sides: with MPFR
        // 500, on 500 and off 501, both totals go up.
        onRight += std::llabs(d.count - full[k].count) <= 1;
        offRight += std::llabs(d.count - other[k].count) <= 1;
      });
      // The first ratio includes building the engine on both sides, the CPU ratio only the pixels.
      // The empty strings printed with %35s merely indent the continuation lines.
      std::printf(
          "  engine, %-22s %9.3f s  (%.2f s of CPU; all on is %.2f x faster, %.2f x by CPU time; %d counts differ, %d "
          "of\n"
          "  %35s them at the limit only with all on; %d last iterates by > 1e-9; of %zu differing pixels in MPFR,\n"
          "  %35s within 1: all on %d, %s %d)\n",
          off.what, tp + tc, offCpu, (tp + tc) / (prepare + tOn), offCpu / cpuOn, differ, onlyOn, "", zDiffer,
          differing.size(), "", onRight.load(), off.what, offRight.load());
    }

    // Direct MPFR iteration on a sample (spread over the cores, each pixel's own CPU time), scaled
    // by iterations to the picture on all cores.
    const int sample = quick ? 30 : 60;
    std::vector<std::pair<int, int>> points;
    for (int k = 0; k < sample; ++k)
      points.emplace_back(static_cast<int>(random() % static_cast<unsigned>(W)),
                          static_cast<int>(random() % static_cast<unsigned>(H)));
    std::vector<double> cpu(static_cast<std::size_t>(sample));
    std::vector<std::int64_t> counts(static_cast<std::size_t>(sample));
    // Each pixel's cost is read from its own thread's CPU clock, so waiting for a core on a busy
    // machine doesn't enter it. Both clock readings must stay within the one call, on the same
    // thread.
    Parallel(sample, [&](int k) {
      const auto [i, j] = points[static_cast<std::size_t>(k)];
      const double t0 = ThreadSeconds();
      counts[static_cast<std::size_t>(k)] = DirectPixel(view100, i, j).count;
      cpu[static_cast<std::size_t>(k)] = ThreadSeconds() - t0;
    });
    double directCpu = 0;
    std::int64_t sampleIterations = 0, pictureIterations = 0;
    for (int k = 0; k < sample; ++k) {
      directCpu += cpu[static_cast<std::size_t>(k)];
      sampleIterations += counts[static_cast<std::size_t>(k)];
    }
    for (const DeepPixel& p : full) pictureIterations += p.count;
    // Scaled by iterations, not by pixels, since a pixel at the limit costs far more than one that
    // escapes early. With 6 s for 3 million sampled iterations, one costs 2 microseconds; a
    // picture of 2 billion then needs 4000 s of CPU, or 500 s on 8 cores. Perfect scaling over the
    // cores is assumed in favour of MPFR.
    const double directPicture =
        directCpu / static_cast<double>(sampleIterations) * static_cast<double>(pictureIterations) / cores;
    std::printf(
        "  direct MPFR (%d pixels, %.2f s of CPU)  %9.0f s scaled to the picture on %d cores: the engine is %.0f x "
        "faster (CPU time against CPU time: %.0f x)\n\n",
        sample, directCpu, directPicture, cores, directPicture / (prepare + tOn),
        directPicture * cores / (prepare + cpuOn));
  }

  // 2. Rebasing: the minibrot at a quarter of the size, with the reference away from its nucleus
  // (the view is made twice as wide and high, and only its top left quarter computed: the
  // reference, at the centre, is the quarter's bottom right corner).
  if (runs('2')) {
    const int w = W / 4, h = H / 4;
    const Row& glitchy = Find(rows, "minibrot-100");
    DeepView v = ViewOf(glitchy, w, h, 20000);
    // ViewOf has already fixed the step from w, so doubling the size here widens the region and
    // leaves the pixel spacing as it was.
    v.width = 2 * w;
    v.height = 2 * h;
    const DeepEngine on(v, {}), off(v, {.rebase = false});
    std::vector<DeepPixel> a(static_cast<std::size_t>(w) * h), b(a.size());
    const double ta = Seconds([&] { on.Compute(0, 0, w, h, 1, a.data()); });
    const double tb = Seconds([&] { off.Compute(0, 0, w, h, 1, b.data()); });
    std::vector<char> wrong(a.size());
    int differ = 0;
    // Marks and counts in one go: the assignment yields 1 for a differing pixel and 0 otherwise.
    // LargestPatch reads the marks afterwards.
    for (std::size_t k = 0; k < a.size(); ++k) differ += (wrong[k] = a[k].count != b[k].count);
    // Which of the two is right: direct iteration of a few differing pixels.
    int rebasedRight = 0, checked = 0;
    // Takes the first 8 differing pixels in row order, and here only an exactly equal count is
    // right. The buffers are w wide, not v.width, so the coordinates come from w; they are valid
    // in the wide view because the computed quarter starts at 0,0.
    for (std::size_t k = 0; k < a.size() && checked < 8; ++k) {
      if (!wrong[k]) continue;
      const DeepPixel d = DirectPixel(v, static_cast<int>(k) % w, static_cast<int>(k) / w);
      rebasedRight += d.count == a[k].count;
      ++checked;
    }
    std::printf("\nrebasing, %s at %d x %d, limit 20000, the reference at a corner: with it %.3f s, without %.3f s;\n",
                glitchy.name.c_str(), w, h, ta, tb);
    std::printf(
        "  without it %d pixels (%.2f%%) differ, the largest patch %d pixels; of %d checked in MPFR the "
        "rebased count is right in %d\n",
        differ, 100.0 * differ / static_cast<double>(a.size()), LargestPatch(wrong, w, h), checked, rebasedRight);
  }

  // 3. Absolute times at 10^-100 and 10^-1000.
  if (runs('3')) std::printf("\nabsolute times, %d x %d on %d cores:\n", W, H, cores);
  for (const char* name : {"minibrot-100", "tip-100", "tip-1000", "minibrot-1000"}) {
    if (!runs('3')) break;
    const Row& r = Find(rows, name);
    // The minibrot at 10^-1000 at the largest limit the checks take, 10^6.
    const std::int64_t l = r.depth >= 1000 && r.name.rfind("minibrot", 0) == 0 ? 1000000 : r.benchLimit;
    const DeepView v = ViewOf(r, W, H, l);
    std::unique_ptr<DeepEngine> e;
    const double tp = Seconds([&] { e = std::make_unique<DeepEngine>(v, EngineOptions{}); });
    // Only the time is wanted here; the picture overwrites what part 1 left in full.
    const double tc = Seconds([&] { e->Compute(0, 0, W, H, 1, full.data()); });
    std::printf("  %-22s limit %8lld: reference and table %7.3f s, pixels %7.3f s (precision %ld bits)\n",
                r.name.c_str(), static_cast<long long>(l), tp, tc, e->Depth().precision);
  }

  // 4. The table of views against direct MPFR iteration at the benchmark's limits.
  if (runs('4')) std::printf("\ndeep views against direct MPFR iteration (sampled pixels of a 400 x 300 picture):\n");
  for (const Row& r : rows) {
    if (!runs('4')) break;
    const int w = 400, h = 300;
    const DeepView v = ViewOf(r, w, h, r.benchLimit);
    const DeepEngine e(v, {});
    // Points are drawn with repetition, so the same pixel can be sampled twice.
    const int n = quick ? 50 : 2000;
    std::vector<std::pair<int, int>> pts;
    for (int k = 0; k < n; ++k)
      pts.emplace_back(static_cast<int>(random() % static_cast<unsigned>(w)),
                       static_cast<int>(random() % static_cast<unsigned>(h)));
    std::vector<std::int64_t> mine(static_cast<std::size_t>(n)), direct(mine.size());
    // This time covers the engine and MPFR together, so it tells how long the check took, not how
    // fast the engine is.
    const double t = Seconds([&] {
      Parallel(n, [&](int k) {
        const auto [i, j] = pts[static_cast<std::size_t>(k)];
        // One engine serves all the threads at once, so Pixel must stay callable concurrently.
        mine[static_cast<std::size_t>(k)] = e.Pixel(i, j).count;
        direct[static_cast<std::size_t>(k)] = DirectPixel(v, i, j).count;
      });
    });
    int equal = 0, offByOne = 0, worse = 0;
    std::vector<std::pair<int, int>> wrong;
    for (int k = 0; k < n; ++k) {
      // The sign of d is dropped for the tally: engine 1203 against MPFR 1204 gives -1 and counts
      // as off by 1. Every sample falls into exactly one of the three counters.
      const std::int64_t d = mine[static_cast<std::size_t>(k)] - direct[static_cast<std::size_t>(k)];
      (d == 0 ? equal : std::llabs(d) == 1 ? offByOne : worse)++;
      if (d != 0) wrong.push_back(pts[static_cast<std::size_t>(k)]);
      if (std::llabs(d) > 1)
        std::printf("    %s pixel %d,%d: engine %lld, MPFR %lld\n", r.name.c_str(),
                    pts[static_cast<std::size_t>(k)].first, pts[static_cast<std::size_t>(k)].second,
                    static_cast<long long>(mine[static_cast<std::size_t>(k)]),
                    static_cast<long long>(direct[static_cast<std::size_t>(k)]));
    }
    // A glitch is a patch: the neighbours of every wrong sample, checked in MPFR too.
    std::vector<std::pair<int, int>> around;
    for (auto [i, j] : wrong)
      for (auto [di, dj] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        if (i + di >= 0 && i + di < w && j + dj >= 0 && j + dj < h) around.emplace_back(i + di, j + dj);
    std::atomic<int> wrongNeighbours{0};
    Parallel(static_cast<int>(around.size()), [&](int k) {
      const auto [i, j] = around[static_cast<std::size_t>(k)];
      wrongNeighbours += e.Pixel(i, j).count != DirectPixel(v, i, j).count;
    });
    std::printf(
        "  %-22s limit %8lld: %5d samples, %6.2f%% equal, %d off by 1, %d off by more; of their %zu neighbours "
        "%d wrong (%.1f s)\n",
        r.name.c_str(), static_cast<long long>(r.benchLimit), n, 100.0 * equal / n, offByOne, worse, around.size(),
        wrongNeighbours.load(), t);
    // A view can take long, and output to a pipe or file is buffered; flushing shows each result
    // as soon as it is there.
    std::fflush(stdout);
  }
  // 5. The lanes on and off side by side, on all cores and on one thread (every fourth pixel each
  // way of the picture), each run twice in turn; the pictures must be the same.
  if (runs('5'))
    std::printf("\nlanes on against off, %d x %d (one thread: every fourth pixel each way), best of two runs each:\n",
                W, H);
  for (const char* name : {"minibrot-100", "tip-100", "tip-1000", "minibrot-1000"}) {
    if (!runs('5')) break;
    const Row& r = Find(rows, name);
    const std::int64_t l = r.depth >= 1000 && r.name.rfind("minibrot", 0) == 0 ? 1000000 : r.benchLimit;
    const DeepView v = ViewOf(r, W, H, l);
    for (const int threads : {0, 1}) {
      const int sub = threads == 1 ? 4 : 1;
      // Both engines are built before the clock starts and serve both rounds, so the times below
      // are for the pixels alone.
      const DeepEngine on(v, {.threads = threads}), off(v, {.threads = threads, .lanes = false});
      // Larger than any real run, so the first round always replaces it.
      double wall[2] = {1e30, 1e30}, cpu[2] = {1e30, 1e30};
      // On and off take turns within a round, so a change in the machine's load is less likely to
      // hit one side only. Wall and CPU minima are kept separately and may come from different
      // rounds.
      for (int round = 0; round < 2; ++round)
        for (int k = 0; k < 2; ++k) {
          std::vector<DeepPixel>& out = k == 0 ? full : other;
          const double c0 = ProcessSeconds();
          wall[k] = std::min(wall[k], Seconds([&] { (k == 0 ? on : off).Compute(0, 0, W, H, sub, out.data()); }));
          cpu[k] = std::min(cpu[k], ProcessSeconds() - c0);
        }
      // Rounded up, because a last partial step still yields a pixel: 480 x 270 with sub 4 gives
      // 120 x 68 = 8160. These lie at the front of the buffers; what follows them is left from
      // earlier runs and must not be compared.
      const std::size_t count = static_cast<std::size_t>((W + sub - 1) / sub) * ((H + sub - 1) / sub);
      std::size_t differ = 0;
      // Compared exactly, iterates included, with no tolerance: the lanes are meant to change the
      // speed and not one bit of the result.
      for (std::size_t k = 0; k < count; ++k)
        differ += full[k].count != other[k].count || full[k].zRe != other[k].zRe || full[k].zIm != other[k].zIm;
      std::printf(
          "  %-22s limit %8lld, %-10s lanes on %7.3f s (%7.2f s CPU), off %7.3f s (%7.2f s CPU): on is %.2f x "
          "faster, %.2f x by CPU time; %zu pixels differ\n",
          r.name.c_str(), static_cast<long long>(l), threads == 1 ? "one thread" : "all cores", wall[0], cpu[0],
          wall[1], cpu[1], wall[1] / wall[0], cpu[1] / cpu[0], differ);
      std::fflush(stdout);
    }
  }
  if (runs('6')) RunHelixBench(quick);
  // 7. Pixels whose error grows: the minibrot at 10^-100 with the error check on and off, and with
  // the table off (another way to the same counts) and the check on; the pixels where the checked
  // pictures still differ, iterated directly in MPFR.
  if (runs('7')) {
    const Row& r = Find(rows, "minibrot-100");
    const DeepView v = ViewOf(r, W, H, limit);
    std::vector<DeepPixel> checked(full.size());
    // The plain and checked engines differ in the error check alone, which gives its cost and
    // effect. The third repeats the checked picture without the table, and where those two
    // disagree at least one of them is wrong.
    const DeepEngine plain(v, {}), check(v, {.errorCheck = true}), noTable(v, {.bla = false, .errorCheck = true});
    double c0 = ProcessSeconds();
    const double tPlain = Seconds([&] { plain.Compute(0, 0, W, H, 1, full.data()); });
    const double cpuPlain = ProcessSeconds() - c0;
    c0 = ProcessSeconds();
    const double tCheck = Seconds([&] { check.Compute(0, 0, W, H, 1, checked.data()); });
    const double cpuCheck = ProcessSeconds() - c0;
    noTable.Compute(0, 0, W, H, 1, other.data());
    std::size_t mended = 0, mendedByMore = 0;
    std::vector<std::size_t> disagree;
    for (std::size_t k = 0; k < full.size(); ++k) {
      // Changed by the check, which doesn't yet mean corrected; the MPFR sample below decides
      // that.
      if (full[k].count != checked[k].count) {
        ++mended;
        mendedByMore += std::llabs(full[k].count - checked[k].count) > 1;
      }
      if (checked[k].count != other[k].count) disagree.push_back(k);
    }
    std::printf("\npixels whose error grows, %s, %d x %d, limit %lld:\n", r.name.c_str(), W, H,
                static_cast<long long>(limit));
    std::printf(
        "  check off %.3f s (%.2f s CPU), on %.3f s (%.2f s CPU): %.2f x the time, %.2f x the CPU time;\n"
        "  %lld pixels iterated again, %lld of them (%.3f%% of the picture) in double-double numbers, %lld (%.4f%%)\n"
        "  in MPFR; their counts differ from the unchecked ones in %zu pixels (%zu by more than 1)\n",
        tPlain, cpuPlain, tCheck, cpuCheck, tCheck / tPlain, cpuCheck / cpuPlain,
        static_cast<long long>(check.Suspects()), static_cast<long long>(check.TwoDouble()),
        100.0 * static_cast<double>(check.TwoDouble()) / static_cast<double>(full.size()),
        static_cast<long long>(check.Redrawn()),
        100.0 * static_cast<double>(check.Redrawn()) / static_cast<double>(full.size()), mended, mendedByMore);
    {
      // The mended pixels in MPFR.
      std::vector<std::size_t> changed;
      for (std::size_t k = 0; k < full.size(); ++k)
        if (full[k].count != checked[k].count) changed.push_back(k);
      std::shuffle(changed.begin(), changed.end(), random);
      changed.resize(std::min<std::size_t>(changed.size(), quick ? 64 : 200));
      // A count off by exactly 1 is neither right nor far: with MPFR 700 and checked 701 neither
      // counter moves. The two therefore needn't add up to the size of the sample.
      std::atomic<int> right{0}, far{0}, wasRight{0}, wasFar{0};
      Parallel(static_cast<int>(changed.size()), [&](int q) {
        const std::size_t k = changed[static_cast<std::size_t>(q)];
        const DeepPixel d = DirectPixel(v, static_cast<int>(k % W), static_cast<int>(k / W));
        if (std::getenv("DEEP_BENCH_VERBOSE"))
          std::printf("    pixel %zu,%zu: MPFR %lld, checked %lld, unchecked %lld\n", k % W, k / W,
                      static_cast<long long>(d.count), static_cast<long long>(checked[k].count),
                      static_cast<long long>(full[k].count));
        right += d.count == checked[k].count;
        far += std::llabs(d.count - checked[k].count) > 1;
        wasRight += d.count == full[k].count;
        wasFar += std::llabs(d.count - full[k].count) > 1;
      });
      std::printf(
          "  of %zu of the pixels the check changed, in MPFR: right with the check %d (%d off by more than 1), "
          "without %d (%d off by more than 1)\n",
          changed.size(), right.load(), far.load(), wasRight.load(), wasFar.load());
    }
    std::atomic<int> checkedRight{0}, otherRight{0}, checkedFar{0}, otherFar{0};
    // A copy, because the report below still needs the full number of disagreements after the
    // sample is cut to 64.
    std::vector<std::size_t> sample = disagree;
    std::shuffle(sample.begin(), sample.end(), random);
    sample.resize(std::min<std::size_t>(sample.size(), 64));
    Parallel(static_cast<int>(sample.size()), [&](int q) {
      const std::size_t k = sample[static_cast<std::size_t>(q)];
      const DeepPixel d = DirectPixel(v, static_cast<int>(k % W), static_cast<int>(k / W));
      checkedRight += d.count == checked[k].count;
      otherRight += d.count == other[k].count;
      checkedFar += std::llabs(d.count - checked[k].count) > 1;
      otherFar += std::llabs(d.count - other[k].count) > 1;
    });
    std::printf(
        "  checked, with the table and without, %zu counts differ; of %zu of them in MPFR, right with the table %d\n"
        "  (%d off by more than 1), without %d (%d off by more than 1)\n",
        disagree.size(), sample.size(), checkedRight.load(), checkedFar.load(), otherRight.load(), otherFar.load());
  }
  // Set against the load at the start, this shows whether other work came in during the run; the
  // benchmark's own threads raise it too.
  if (getloadavg(load, 3) >= 0) std::printf("\nload average %.2f %.2f %.2f at the end\n", load[0], load[1], load[2]);
  return 0;
}
