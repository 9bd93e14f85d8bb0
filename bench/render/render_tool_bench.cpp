// velomi render against the loops anyone would write: the seahorse and deep views at 3840 x 2160
// (the tool run as a child process: its wall time and peak memory, getrusage of the child) against
// the plain double loop on 512-bit vectors (the machine's limit) and one pixel at a time, on every
// core in this process, one after the other in one run; then the start view at 16384 x 12288
// against the exact loop (x87 intermediates, one pixel at a time) and for the memory bound, and a
// view of that size where every pixel escapes at once (the cost of a pixel beside its iterations),
// and a picture of one pixel (the process start).
// Prints one table, with the CPU time (user + system) of each render beside its wall time. An
// argument names another velomi binary whose start and outside renders are timed beside this one's.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct View {
  const char* name;
  const char* lines;       // the .fid
  int width, height;       // the size rendered
  double left, top, step;  // at that size
  int maxIter;
};

// The deep view of bench/compare_bench.cpp (1024 x 768, step 2e-9) and a view of the seahorse
// valley, rendered at 3840 x 2160 (the plane's width kept, so the step shrinks), and the start view
// at 16384 x 12288.
const View kDeep = {"deep",
                    "Deep\r\n101\r\n-0.74364478600000000\r\n0.131825253600000000\r\n0.000000002000000000\r\n"
                    "1\r\n1\r\n1024\r\n768\r\nVELOMI.PAL\r\n0.000000000000000000\r\n0.000000000000000000\r\n1000\r\n",
                    3840,
                    2160,
                    -0.7436447860,
                    0.1318252536,
                    2e-9 * 1024 / 3840,
                    1000};
const View kSeahorse = {"seahorse",
                        "Seahorse\r\n101\r\n-0.75000000000000000\r\n0.115000000000000000\r\n0.000009765625000000\r\n"
                        "1\r\n1\r\n1024\r\n768\r\nVELOMI.PAL\r\n0.000000000000000000\r\n0.000000000000000000\r\n"
                        "1000\r\n",
                        3840,
                        2160,
                        -0.75,
                        0.115,
                        0.000009765625 * 1024 / 3840,
                        1000};
const View kStart = {"start",
                     "Start\r\n101\r\n-2.50000000000000000\r\n1.875000000000000000\r\n0.007812500000000000\r\n"
                     "1\r\n1\r\n640\r\n480\r\nVELOMI.PAL\r\n0.000000000000000000\r\n0.000000000000000000\r\n69\r\n",
                     16384,
                     12288,
                     -2.5,
                     1.875,
                     0.0078125 * 640 / 16384,
                     69};

// A picture of one pixel: what remains is the process start (loading the shared libraries) and the
// file's few chunks.
const View kOnePixel = {"one-pixel", kStart.lines, 1, 1, kStart.left, kStart.top, kStart.step, kStart.maxIter};

// A view where every pixel escapes at its first step (the plane around 3 + 3i): what remains is
// the set-up and colouring of each pixel, the rows' hand-out and the PNG.
const View kOutside = {"outside",
                       "Outside\r\n101\r\n3.00000000000000000\r\n3.000000000000000000\r\n0.000100000000000000\r\n"
                       "1\r\n1\r\n640\r\n480\r\nVELOMI.PAL\r\n0.000000000000000000\r\n0.000000000000000000\r\n"
                       "69\r\n",
                       16384,
                       12288,
                       3.0,
                       3.0,
                       0.0001 * 640 / 16384,
                       69};

// The CPU time (user + system) this process has used.
double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Rows handed out to every core, each computed by row(py, out); the CPU time it took into *cpu.
template <typename Row>
double OnEveryCore(const View& v, unsigned threads, Row row, double* cpu = nullptr) {
  const double cpuBefore = OwnCpuSeconds();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(v.width) * v.height);
  std::atomic<int> nextRow{0};
  auto work = [&] {
    for (int py; (py = nextRow.fetch_add(1)) < v.height;) row(py, &out[static_cast<std::size_t>(py) * v.width]);
  };
  const auto t0 = Clock::now();
  std::vector<std::thread> pool;
  for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (cpu) *cpu = OwnCpuSeconds() - cpuBefore;
  unsigned sum = 0;
  for (const std::uint8_t b : out) sum += b;
  std::printf("  (checksum %u)\n", sum);
  return seconds;
}

// The machine's limit: the plain double loop on 512-bit vectors, eight pixels at a time.
typedef double D8 __attribute__((vector_size(64)));
typedef std::int64_t I8 __attribute__((vector_size(64)));
__attribute__((target("avx512f"))) void WideRow(const View& v, int py, std::uint8_t* out) {
  const double ci = v.top - (py + 2) * v.step;
  for (int px = 0; px < v.width; px += 8) {
    D8 cr, x{}, y{}, x2{}, y2{};
    for (int i = 0; i < 8; ++i) cr[i] = v.left + (px + i + 2) * v.step;
    I8 n{};
    for (int k = 0; k < v.maxIter; ++k) {
      const I8 in = x2 + y2 <= 4;
      bool any = false;
      for (int i = 0; i < 8; ++i) any |= in[i] != 0;
      if (!any) break;
      n -= in;  // in is -1 where the lane goes on
      y = 2 * x * y + ci;
      x = x2 - y2 + cr;
      x2 = x * x;
      y2 = y * y;
    }
    for (int i = 0; i < 8 && px + i < v.width; ++i) out[px + i] = static_cast<std::uint8_t>(n[i]);
  }
}

// The exact loop anyone would write: the pixel's formulas with the x87's 64-bit intermediates, a
// double stored at each assignment, one pixel at a time.
void ExactRow(const View& v, int py, std::uint8_t* out) {
  const double ci = static_cast<double>(static_cast<long double>(-(py + 2)) * v.step + v.top);
  for (int px = 0; px < v.width; ++px) {
    const double cr = static_cast<double>(static_cast<long double>(px + 2) * v.step + v.left);
    double x = 0, y = 0;
    int n = 0;
    for (;;) {
      const long double lx = x, ly = y;
      const double t1 = static_cast<double>(lx * lx - ly * ly);
      const double t2 = static_cast<double>(ly * lx + ly * lx);
      x = static_cast<double>(static_cast<long double>(t1) + cr);
      y = static_cast<double>(static_cast<long double>(t2) + ci);
      if (++n == v.maxIter || static_cast<long double>(x) * x + static_cast<long double>(y) * y > 4) break;
    }
    out[px] = static_cast<std::uint8_t>(n);
  }
}

// The loop anyone would write, rows handed out to every core.
[[maybe_unused]] double TextbookSeconds(const View& v, unsigned threads) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(v.width) * v.height);
  std::atomic<int> nextRow{0};
  auto work = [&] {
    for (int py; (py = nextRow.fetch_add(1)) < v.height;) {
      const double ci = v.top - (py + 2) * v.step;
      for (int px = 0; px < v.width; ++px) {
        const double cr = v.left + (px + 2) * v.step;
        double x = 0, y = 0, x2 = 0, y2 = 0;
        int n = 0;
        while (x2 + y2 <= 4 && n < v.maxIter) {
          y = 2 * x * y + ci;
          x = x2 - y2 + cr;
          x2 = x * x;
          y2 = y * y;
          ++n;
        }
        out[static_cast<std::size_t>(py) * v.width + px] = static_cast<std::uint8_t>(n);
      }
    }
  };
  const auto t0 = Clock::now();
  std::vector<std::thread> pool;
  for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("  (textbook checksum %u)\n", static_cast<unsigned>(out[out.size() / 2]));
  return seconds;
}

struct ChildRun {
  bool ok = false;
  double seconds = 0;
  double cpuSeconds = 0;  // user + system
  long maxRssKiB = 0;
};

ChildRun RenderSeconds(const fs::path& folder, const View& v, const char* binary = VELOMI_BINARY) {
  const fs::path fid = folder / (std::string(v.name) + ".fid");
  std::ofstream(fid, std::ios::binary) << v.lines;
  const std::string size = std::to_string(v.width) + "x" + std::to_string(v.height);
  const std::string out = (folder / (std::string(v.name) + ".png")).string();
  ChildRun r;
  const auto t0 = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execl(binary, binary, "render", fid.c_str(), "-o", out.c_str(), "--force", "--size", size.c_str(), "--quiet",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return r;
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  r.maxRssKiB = usage.ru_maxrss;
  r.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  fs::remove(out);
  return r;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Another velomi binary (e.g. an earlier build) whose start and outside pictures are timed beside
  // this one's, in the same run.
  const char* other = argc > 1 ? argv[1] : nullptr;
  const fs::path folder = fs::temp_directory_path() / ("velomi-render-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::printf("\nvelomi render, %u cores, load average before: %s\n", cores, LoadAverage().c_str());
  const bool wide = __builtin_cpu_supports("avx512f") != 0;

  struct Row {
    const View* view;
    ChildRun render;
    double limit = 0, textbook = 0;
  };
  std::vector<Row> rows;
  for (const View* v : {&kSeahorse, &kDeep}) {
    Row r{v, RenderSeconds(folder, *v)};
    if (wide) r.limit = OnEveryCore(*v, cores, [&](int py, std::uint8_t* out) { WideRow(*v, py, out); });
    r.textbook = TextbookSeconds(*v, cores);
    rows.push_back(r);
  }
  const ChildRun large = RenderSeconds(folder, kStart);
  const ChildRun largeOther = other ? RenderSeconds(folder, kStart, other) : ChildRun{true};
  double exactCpu = 0, outsideExactCpu = 0;
  const double exact = OnEveryCore(
      kStart, cores, [&](int py, std::uint8_t* out) { ExactRow(kStart, py, out); }, &exactCpu);
  const ChildRun outside = RenderSeconds(folder, kOutside);
  const ChildRun outsideOther = other ? RenderSeconds(folder, kOutside, other) : ChildRun{true};
  const double outsideExact = OnEveryCore(
      kOutside, cores, [&](int py, std::uint8_t* out) { ExactRow(kOutside, py, out); }, &outsideExactCpu);
  // The process start: the best of 7 one-pixel renders (the machine's load only ever adds to it).
  const auto startUp = [&](const char* binary) {
    ChildRun best;
    for (int i = 0; i < 7; ++i) {
      const ChildRun r = RenderSeconds(folder, kOnePixel, binary);
      if (i == 0 || !r.ok || r.seconds < best.seconds) best = r;
      if (!r.ok) break;
    }
    return best;
  };
  const ChildRun start = startUp(VELOMI_BINARY);
  const ChildRun startOther = other ? startUp(other) : ChildRun{true};
  fs::remove_all(folder);
  bool ok = large.ok && outside.ok && largeOther.ok && outsideOther.ok && start.ok && startOther.ok;
  for (const Row& r : rows) ok = ok && r.render.ok;
  if (!ok) {
    std::fprintf(stderr, "velomi render failed (%s%s%s)\n", VELOMI_BINARY, other ? " or " : "", other ? other : "");
    return 1;
  }
  std::printf("load average after: %s\n\n", LoadAverage().c_str());
  std::printf("%-30s %10s %8s %14s %12s\n", "every core, seconds", "render", "its CPU", "plain doubles", "render / it");
  for (const Row& r : rows) {
    const std::string what =
        std::string(r.view->name) + " at " + std::to_string(r.view->width) + " x " + std::to_string(r.view->height);
    if (wide)
      std::printf("%-30s %10.2f %8.2f %14.2f %12.2f   (AVX-512, 8 a vector)\n", what.c_str(), r.render.seconds,
                  r.render.cpuSeconds, r.limit, r.limit / r.render.seconds);
    std::printf("%-30s %10s %8s %14.2f %12.2f   (one at a time)\n", wide ? "" : what.c_str(), "", "", r.textbook,
                r.textbook / r.render.seconds);
  }
  // On a busy machine the wall times say little; the CPU times' ratio stands beside them, and how many
  // cores each kept busy (CPU / wall time: what the machine left it, and how well it spreads).
  const auto largeRow = [&](const char* what, const ChildRun& r, double loop, double loopCpu, const char* note) {
    std::printf(
        "%-30s %10.2f %8.2f %14.2f %12.2f   (%s; its CPU %.2f, CPU ratio %.2f; cores busy: render %.1f, "
        "loop %.1f)\n",
        what, r.seconds, r.cpuSeconds, loop, loop / r.seconds, note, loopCpu, loopCpu / r.cpuSeconds,
        r.cpuSeconds / r.seconds, loopCpu / loop);
  };
  largeRow("start at 16384 x 12288", large, exact, exactCpu, "the exact loop, x87");
  if (other) largeRow("  the other binary", largeOther, exact, exactCpu, other);
  largeRow("outside at 16384 x 12288", outside, outsideExact, outsideExactCpu,
           "the exact loop; every pixel escapes at once");
  if (other) largeRow("  the other binary", outsideOther, outsideExact, outsideExactCpu, other);
  std::printf("%-30s render's wall time x cores / pixels: %.1f ns\n", "",
              outside.seconds * cores * 1e9 / (static_cast<double>(kOutside.width) * kOutside.height));
  std::printf("%-30s %10.3f %8.3f   (best of 7: the process start and the file)\n", "one pixel", start.seconds,
              start.cpuSeconds);
  if (other)
    std::printf("%-30s %10.3f %8.3f   (%s)\n", "  the other binary", startOther.seconds, startOther.cpuSeconds, other);
  std::printf("goals: render / AVX-512 doubles >= 0.15 on the seahorse and deep views; render / exact loop >= 2\n\n");
  auto memory = [](const char* what, const View& v, const ChildRun& r) {
    const double bytes = static_cast<double>(v.width) * v.height;  // the indexed picture
    const double bound = 2 * bytes + 64.0 * 1024 * 1024;
    std::printf("%-30s peak memory %8.1f MiB, bound 2 x %.1f MiB + 64 MiB = %.1f MiB: %s\n", what, r.maxRssKiB / 1024.0,
                bytes / 1048576, bound / 1048576, r.maxRssKiB * 1024.0 < bound ? "kept" : "EXCEEDED");
  };
  memory("deep view at 3840 x 2160", kDeep, rows[1].render);
  memory("start view at 16384 x 12288", kStart, large);
  return 0;
}
