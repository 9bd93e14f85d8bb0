// velomi render against the textbook loop: the deep view of the renderer benchmarks at 4096 x 3072,
// the tool run as a child process (its wall time and peak memory, getrusage of the child) and the
// textbook loop on every core in this process, one after the other in one run. Then the start view
// at 16384 x 12288 for the memory bound alone. Prints one table.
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

// The deep view of bench/compare_bench.cpp (1024 x 768, step 2e-9), rendered four times as wide.
const View kDeep = {"deep",
                    "Deep\r\n101\r\n-0.74364478600000000\r\n0.131825253600000000\r\n0.000000002000000000\r\n"
                    "1\r\n1\r\n1024\r\n768\r\nVELOMI.PAL\r\n0.000000000000000000\r\n0.000000000000000000\r\n1000\r\n",
                    4096,
                    3072,
                    -0.7436447860,
                    0.1318252536,
                    2e-9 * 1024 / 4096,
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

// The loop anyone would write, rows handed out to every core.
double TextbookSeconds(const View& v, unsigned threads) {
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
  long maxRssKiB = 0;
};

ChildRun RenderSeconds(const fs::path& folder, const View& v) {
  const fs::path fid = folder / (std::string(v.name) + ".fid");
  std::ofstream(fid, std::ios::binary) << v.lines;
  const std::string size = std::to_string(v.width) + "x" + std::to_string(v.height);
  const std::string out = (folder / (std::string(v.name) + ".png")).string();
  ChildRun r;
  const auto t0 = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execl(VELOMI_BINARY, VELOMI_BINARY, "render", fid.c_str(), "-o", out.c_str(), "--size", size.c_str(), "--quiet",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return r;
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  r.maxRssKiB = usage.ru_maxrss;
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

int main() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const fs::path folder = fs::temp_directory_path() / ("velomi-render-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::printf("\nvelomi render, %u cores, load average before: %s\n", cores, LoadAverage().c_str());

  const ChildRun deep = RenderSeconds(folder, kDeep);
  const double textbook = TextbookSeconds(kDeep, cores);
  const ChildRun large = RenderSeconds(folder, kStart);
  fs::remove_all(folder);
  if (!deep.ok || !large.ok) {
    std::fprintf(stderr, "velomi render failed (%s)\n", VELOMI_BINARY);
    return 1;
  }
  const double pixels = static_cast<double>(kDeep.width) * kDeep.height;
  std::printf("load average after: %s\n\n", LoadAverage().c_str());
  std::printf("%-34s %10s %14s\n", "deep view at 4096 x 3072", "seconds", "M pixels/s");
  std::printf("%-34s %10.2f %14.2f\n", "textbook loop, every core (a)", textbook, pixels / textbook / 1e6);
  std::printf("%-34s %10.2f %14.2f\n", "velomi render, every core (b)", deep.seconds, pixels / deep.seconds / 1e6);
  std::printf("b/a = %.2f (exact extended-precision arithmetic against plain doubles)\n\n", textbook / deep.seconds);
  auto memory = [](const char* what, const View& v, const ChildRun& r) {
    const double bytes = static_cast<double>(v.width) * v.height;  // the indexed picture
    const double bound = 2 * bytes + 64.0 * 1024 * 1024;
    std::printf("%-30s peak memory %8.1f MiB, bound 2 x %.1f MiB + 64 MiB = %.1f MiB: %s\n", what, r.maxRssKiB / 1024.0,
                bytes / 1048576, bound / 1048576, r.maxRssKiB * 1024.0 < bound ? "kept" : "EXCEEDED");
  };
  memory("deep view at 4096 x 3072", kDeep, deep);
  memory("start view at 16384 x 12288", kStart, large);
  std::printf("(start view at 16384 x 12288: %.1f s)\n", large.seconds);
  return 0;
}
