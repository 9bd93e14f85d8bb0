// The exact renderers against a textbook renderer, measured side by side in one run, and the cost
// of the key poll in the chaos game. Prints one table.
//
// Rates are pixels (points) per second of wall-clock time over whole pictures:
//   textbook   plain double arithmetic, one thread, the loop anyone would write;
//   exact 1    the renderer with the state, the screen and a key poll after every pixel, its pixels
//              computed in interleaved lanes on the scan's own thread;
//   exact all  the same with pixels computed ahead on one worker per core;
//   unbatched  the per-pixel reference path (one pixel at a time, every field after every pixel);
//   lanes      the pixels alone in the lane batches, without the scan: on one thread, and on every
//              core at once, each core computing the whole picture by itself. Their ratio is what
//              the machine allows for scaling (shared caches, clock rates under load, other work);
//   scan ns    what the scan adds to a pixel on one thread: 1/b - 1/(lanes 1), in nanoseconds;
//   headless d the picture drawn by the program itself, `velomi --headless --threads 1` (the binary
//              next to this one, in a fresh folder, the view loaded as a saved view), start-up,
//              setup screen and program end included.
// "Cores" are the CPUs the process may use (affinity mask, cgroup quota).
// Then the nested-restart script (' ' then '{poll:1}zz{enter}' x 3000: every zoom accepted after
// two pixels of the picture before it, and the innermost picture drawn to its end) through the
// binary with all threads and with one, and the Julia picker's preview: the time of one cross move
// (the preview drawn anew) in the default picture, over many moves.
// The chaos game runs RenderIfs in the headless front end (the scripted keyboard) and in a front
// end whose key test only counts; the difference is the cost of the poll.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/program_state.h"
#include "core/startup.h"
#include "engines/escape_batch.h"
#include "engines/escape_time.h"
#include "engines/ifs_render.h"
#include "engines/ifs_table.h"
#include "engines/newton.h"
#include "engines/newton_batch.h"
#include "engines/pixel_engine.h"
#include "engines/render_threads.h"
#include "engines/scan_order.h"
#include "platform/platform.h"
#include "platform/script.h"
#include "platform/scripted_front_end.h"
#include "tools/julia_picker.h"

extern char** environ;

namespace velomi {
namespace {

struct PlaneView {
  const char* name;
  i16 type;
  i16 width, height;
  double left, top, step;
  i16 maxIter;
  int mode;
};

const PlaneView kViews[] = {
    {"default", 1, 640, 480, -2.5, 1.875, 0.0078125, 69, 2},
    {"deep", 1, 1024, 768, -0.7436447860, 0.1318252536, 2e-9, 1000, 4},
    {"newton", 6, 640, 480, -2.5, 1.875, 0.0078125, 0, 2},
};

std::int64_t Pixels(const PlaneView& v) { return static_cast<std::int64_t>(v.width) * v.height; }

// ---- textbook renderers -------------------------------------------------------------------------

void TextbookEscape(const PlaneView& v, std::vector<std::uint8_t>& out) {
  for (int py = 0; py < v.height; ++py) {
    const double ci = v.top - py * v.step;
    for (int px = 0; px < v.width; ++px) {
      const double cr = v.left + px * v.step;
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
}

void TextbookNewton(const PlaneView& v, std::vector<std::uint8_t>& out) {
  for (int py = 0; py < v.height; ++py) {
    for (int px = 0; px < v.width; ++px) {
      double x = px * v.step + v.left + 1e-90, y = py * v.step - v.top + 1e-90;
      int n = 0;
      while (n < 2000) {
        const double x2 = x * x, y2 = y * y;
        const double d = 3 * (x2 + y2) * (x2 + y2);
        const double nx = 2 * x / 3 + (x2 - y2) / d;
        const double ny = 2 * y / 3 - 2 * x * y / d;
        ++n;
        // In doubles the iterates can end in a cycle of neighbouring values: stop when the step is
        // below the last bits.
        const double dx = nx - x, dy = ny - y;
        x = nx;
        y = ny;
        if (dx * dx + dy * dy <= 1e-30) break;
      }
      const int colour = (std::abs(x - 1.0) < 1e-9 && std::abs(y) < 1e-9) ? n + 40 : y < 0 ? n + 120 : n + 200;
      out[static_cast<std::size_t>(py) * v.width + px] = static_cast<std::uint8_t>(colour);
    }
  }
}

void DrawTextbook(const PlaneView& v, std::vector<std::uint8_t>& out) {
  if (v.type == 6) {
    TextbookNewton(v, out);
  } else {
    TextbookEscape(v, out);
  }
}

void BM_Textbook(benchmark::State& state, const PlaneView* v) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(Pixels(*v)));
  for (auto _ : state) {
    DrawTextbook(*v, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Pixels(*v));
}

// ---- the exact renderers ------------------------------------------------------------------------

enum class Path { kUnbatched, kOneThread, kAllCores };

void SetPath(Path path) {
  SetRenderThreads(path == Path::kAllCores ? 0 : 1);
  SetPerPixelReference(path == Path::kUnbatched);
}

void ResetPath() {
  SetRenderThreads(0);
  SetPerPixelReference(false);
}

// A picture of the view, ready to be drawn to its end without a key: the front end, the screen
// and the state as the program makes them.
struct Picture {
  explicit Picture(const PlaneView& v) : frontEnd({}, 1L << 40), io(frontEnd, 1) {
    io.InitGraph(v.mode);
    s.fractalType = v.type;
    s.width = v.width;
    s.height = v.height;
    s.left = v.left;
    s.top = v.top;
    s.step = v.step;
    s.maxIter = v.maxIter;
    s.insideMethod = 1;
    s.outsideMethod = 1;
  }
  void Draw() {
    if (s.fractalType == 6) {
      RenderNewton(s, io, ProgramTools());
    } else {
      DrawEscapeTime(s, io, ProgramTools());
    }
    benchmark::DoNotOptimize(io.gfx.Pixels().data());
  }
  ScriptedFrontEnd frontEnd;
  Platform io;
  ProgramState s;
};

void BM_Exact(benchmark::State& state, const PlaneView* v, Path path) {
  SetPath(path);
  for (auto _ : state) {
    state.PauseTiming();
    auto picture = std::make_unique<Picture>(*v);
    state.ResumeTiming();
    picture->Draw();
    state.PauseTiming();
    picture.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Pixels(*v));
  ResetPath();
}

// ---- the lane batches alone ------------------------------------------------------------------------

void ComputeAlone(const PlaneView& v, const std::vector<ScanPoint>& points) {
  constexpr std::size_t kChunk = 1024;
  if (v.type == 6) {
    std::vector<NewtonPixel> out(kChunk);
    for (std::size_t k = 0; k < points.size(); k += kChunk)
      ComputeNewtonBatch(v.step, v.left, v.top, points.data() + k, std::min(kChunk, points.size() - k), out.data());
    benchmark::DoNotOptimize(out.data());
  } else {
    EscapeView view;
    view.fractalType = v.type;
    view.step = v.step;
    view.left = v.left;
    view.top = v.top;
    view.maxIter = v.maxIter;
    view.insideMethod = 1;
    view.outsideMethod = 1;
    std::vector<EscapePixel> out(kChunk);
    for (std::size_t k = 0; k < points.size(); k += kChunk)
      ComputeEscapeBatch(view, points.data() + k, std::min(kChunk, points.size() - k), out.data());
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_Lanes(benchmark::State& state, const PlaneView* v, bool allCores) {
  const ScanOrder order(v->width, v->height);
  std::vector<ScanPoint> points(static_cast<std::size_t>(order.Size()));
  order.Fill(0, order.Size(), points.data());
  const int threads = allCores ? AvailableCpus() : 1;
  for (auto _ : state) {
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) pool.emplace_back([&] { ComputeAlone(*v, points); });
    ComputeAlone(*v, points);
    for (std::thread& t : pool) t.join();
  }
  state.SetItemsProcessed(state.iterations() * threads * Pixels(*v));
}

// The same measures side by side, alternating within each iteration, so that a change of the
// machine's load between two benchmarks does not enter their ratio: the lanes alone and the
// renderer on one thread (their difference per pixel is what the scan costs), and on every core
// (the renderer's rate against the lanes' rate).
void BM_Paired(benchmark::State& state, const PlaneView* v) {
  const ScanOrder order(v->width, v->height);
  std::vector<ScanPoint> points(static_cast<std::size_t>(order.Size()));
  order.Fill(0, order.Size(), points.data());
  const int threads = AvailableCpus();
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
  };
  double lanes1 = 0, exact1 = 0, lanesAll = 0, exactAll = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    ComputeAlone(*v, points);
    lanes1 += seconds(start);
    for (const Path path : {Path::kOneThread, Path::kAllCores}) {
      SetPath(path);
      Picture picture(*v);
      start = Clock::now();
      picture.Draw();
      (path == Path::kOneThread ? exact1 : exactAll) += seconds(start);
      ResetPath();
    }
    start = Clock::now();
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) pool.emplace_back([&] { ComputeAlone(*v, points); });
    ComputeAlone(*v, points);
    for (std::thread& t : pool) t.join();
    lanesAll += seconds(start);
  }
  const double pixels = static_cast<double>(state.iterations()) * static_cast<double>(Pixels(*v));
  state.counters["scan_ns"] = 1e9 * (exact1 - lanes1) / pixels;
  state.counters["engine_vs_lanes"] = lanesAll / (threads * exactAll);
}

// ---- the program itself, headless --------------------------------------------------------------

// The velomi binary built next to this benchmark.
std::filesystem::path VelomiBinary() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path("velomi") : self.parent_path() / "velomi";
}

// A fresh working folder with a save counter and, for a plane view, the view as saved view 1.fid
// (escape-time views as their loaded variant, which keeps the region).
std::filesystem::path WorkFolder(const PlaneView* v) {
  static int made = 0;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("velomi-bench-" + std::to_string(getpid()) + "-" + std::to_string(made++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "velomi.mem", std::ios::binary).write("\0\0", 2);
  if (v) {
    // Each real in its shortest exact form, well within the 20 characters a line holds.
    const auto real = [](double x) {
      char text[32];
      const auto end = std::to_chars(text, text + sizeof text, x).ptr;
      return std::string(text, end);
    };
    std::ofstream(dir / "1.fid", std::ios::binary) << "bench\r\n"
                                                   << (v->type + 100) << "\r\n"
                                                   << real(v->left) << "\r\n"
                                                   << real(v->top) << "\r\n"
                                                   << real(v->step) << "\r\n1\r\n1\r\n"
                                                   << v->width << "\r\n"
                                                   << v->height << "\r\nVELOMI.PAL\r\n0\r\n0\r\n"
                                                   << v->maxIter << "\r\n";
  }
  return dir;
}

// Runs the binary in `dir` with a key script file and the thread count; the wall-clock seconds.
double RunHeadless(const std::filesystem::path& dir, const std::string& keys, int threads) {
  std::ofstream(dir / "keys.txt", std::ios::binary) << keys;
  const std::string binary = VelomiBinary().string();
  std::vector<std::string> args = {
      binary,       "--headless", "--dir",     dir.string(),           "--keys-file", (dir / "keys.txt").string(),
      "--patience", "100000000",  "--threads", std::to_string(threads)};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The view drawn to its end: the default view from the setup screen's defaults, Newton's from its
// chooser cell, any other loaded from the first saved-view cell.
void BM_Headless(benchmark::State& state, const PlaneView* v) {
  const std::string name = v->name;
  const auto dir = WorkFolder(name == "default" || name == "newton" ? nullptr : v);
  const std::string keys = name == "default"  ? "{space}"
                           : name == "newton" ? "{enter}{down}{right}{enter}{space}"
                                              : "{enter}{down}{down}{right}{right}{enter}{space}";
  for (auto _ : state) {
    const double seconds = RunHeadless(dir, keys, 1);
    if (seconds < 0) {
      state.SkipWithError("the headless run failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * Pixels(*v));
  std::filesystem::remove_all(dir);
}

void BM_NestedRestarts(benchmark::State& state, int threads) {
  const auto dir = WorkFolder(nullptr);
  std::string keys = " ";
  for (int i = 0; i < 3000; ++i) keys += "{poll:1}zz{enter}";
  for (auto _ : state) {
    const double seconds = RunHeadless(dir, keys, threads);
    if (seconds < 0) {
      state.SkipWithError("the headless run failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations());
  std::filesystem::remove_all(dir);
}

// ---- the Julia picker's preview -----------------------------------------------------------------

constexpr int kPickerMoves = 200;

void BM_PickerPreview(benchmark::State& state) {
  std::string keys;
  for (int i = 0; i < kPickerMoves; ++i) keys += (i / 20) % 2 ? "{left}" : "{right}";
  keys += "q";
  const auto script = ParseScript(keys);
  for (auto _ : state) {
    state.PauseTiming();
    ScriptedFrontEnd frontEnd(script, 0);
    Platform io(frontEnd, 1);
    io.InitGraph(2);
    ProgramState s;
    s.width = 640;
    s.height = 480;
    s.left = -2.5;
    s.top = 1.875;
    s.step = 0.0078125;
    state.ResumeTiming();
    PickJuliaConstant(s, io);
    benchmark::DoNotOptimize(io.gfx.Pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * kPickerMoves);
}

// ---- the chaos game -------------------------------------------------------------------------------

constexpr long kPolls = 4'000'000;  // two key tests per point

// A front end whose key test only counts; it ends the run after as many tests as the script would.
class CountingFrontEnd : public FrontEnd {
 public:
  bool KeyPressed() override {
    if (++tests_ > kPolls) throw ProgramExit{0};
    return false;
  }
  std::uint8_t ReadKey() override { throw ProgramExit{0}; }
  bool ShiftHeld() override { return false; }
  void Delay(int) override {}
  void WaitForRetrace() override {}

 private:
  long tests_ = 0;
};

void RunChaosGame(FrontEnd& frontEnd) {
  Platform io(frontEnd, 7);
  io.InitGraph(2);
  ProgramState s;
  s.width = 640;
  s.height = 480;
  s.fractalType = 7;
  LoadIfsPreset(s, 7);
  try {
    RenderIfs(s, io, ProgramTools());
  } catch (const ProgramExit&) {
  }
  benchmark::DoNotOptimize(io.gfx.Pixels().data());
}

void BM_ChaosGame(benchmark::State& state, bool scripted) {
  for (auto _ : state) {
    if (scripted) {
      // An empty script: after kPolls key tests the program waits for a key and the run ends.
      ScriptedFrontEnd frontEnd({}, kPolls);
      RunChaosGame(frontEnd);
    } else {
      CountingFrontEnd frontEnd;
      RunChaosGame(frontEnd);
    }
  }
  state.SetItemsProcessed(state.iterations() * (kPolls / 2));
}

// ---- the table ----------------------------------------------------------------------------------

class TableReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        rates_[run.benchmark_name()] = -1;
        continue;
      }
      const auto it = run.counters.find("items_per_second");
      rates_[run.benchmark_name()] = it == run.counters.end() ? 0 : it->second.value;
      for (const char* name : {"scan_ns", "engine_vs_lanes"}) {
        const auto counter = run.counters.find(name);
        if (counter != run.counters.end())
          rates_[std::string(name) + "|" + run.benchmark_name()] = counter->second.value;
      }
      // Benchmarks outside the table are listed after it with their rates.
      const auto pixels = run.counters.find("pixels_per_s");
      if (pixels != run.counters.end()) {
        char line[160];
        std::snprintf(line, sizeof line, "%-28s %10.2fM pixels per second", run.benchmark_name().c_str(),
                      pixels->second.value / 1e6);
        others_.emplace_back(line);
      }
    }
  }
  void Finalize() override {
    const int cores = AvailableCpus();
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 0) load[0] = -1;
    std::printf(
        "\nvelomi renderers, %d cores (of %u on the machine; render threads %d), load average %.2f, "
        "pixels per second (M = 10^6)\n\n",
        cores, std::thread::hardware_concurrency(), RenderThreads(), load[0]);
    std::printf("%-9s %11s %11s %11s %11s %11s %7s %7s %7s %11s %11s %11s %8s %11s\n", "view", "textbook a",
                "exact 1 b", "exact all c", "headless d", "unbatched", "b/a", "c/a", "d/a", "c/(cores b)", "lanes 1",
                "lanes scale", "scan ns", "c/lanes all");
    for (const PlaneView& v : kViews) {
      const double a = Rate("textbook/", v.name), b = Rate("exact1/", v.name), c = Rate("exactall/", v.name),
                   d = Rate("headless/", v.name), u = Rate("unbatched/", v.name), l1 = Rate("lanes1/", v.name),
                   lall = Rate("lanesall/", v.name);
      std::printf("%-9s %10.2fM %10.2fM %10.2fM %10.2fM %10.2fM %7.2f %7.2f %7.2f %11.2f %10.2fM %11.2f %8.2f %11.2f\n",
                  v.name, a / 1e6, b / 1e6, c / 1e6, d / 1e6, u / 1e6, b / a, c / a, d / a, c / (cores * b), l1 / 1e6,
                  lall / (cores * l1), Rate("scan_ns|paired/", v.name), Rate("engine_vs_lanes|paired/", v.name));
    }
    const double all = Rate("restarts/", "all"), one = Rate("restarts/", "one");
    std::printf(
        "\nnested restarts (' ' + '{poll:1}zz{enter}' x 3000, headless): all threads %.2f s, one thread %.2f s, "
        "all / one %.2f\n",
        1 / all, 1 / one, one / all);
    std::printf("Julia picker preview: %.3f ms per cross move\n", 1e3 / Rate("picker/", "preview"));
    const double with = Rate("chaos/", "scripted"), without = Rate("chaos/", "counting");
    std::printf(
        "\nchaos game (RenderIfs, Ormbunke), points per second: with the scripted key poll %.2fM, "
        "with a counting key test %.2fM; the poll costs %.1f %% of the rate\n",
        with / 1e6, without / 1e6, 100.0 * (1.0 - with / without));
    std::printf(
        "goals: d/a >= 0.6 (deep), >= 0.5 (newton); c/a >= 3 and scan ns < 7 (default); c/(cores b) >= 0.9 x lanes "
        "scale (deep, newton); restarts all / one <= 1.25; preview < 8 ms; poll cost <= 10 %%\n");
    std::printf(
        "lanes scale: (lanes on every core) / (cores x lanes on one), the scaling the machine allows; scan ns and "
        "c/lanes all (the engine against the lanes alone on every core, goal >= 0.9) are measured side by side, "
        "alternating in one benchmark\n");
    if (!others_.empty()) std::printf("\nother benchmarks\n");
    for (const std::string& line : others_) std::printf("%s\n", line.c_str());
  }

 private:
  double Rate(const std::string& prefix, const std::string& name) const {
    for (const auto& [key, rate] : rates_)
      if (key.rfind(prefix + name, 0) == 0) return rate;
    return 0;
  }
  std::map<std::string, double> rates_;
  std::vector<std::string> others_;
};

void Register() {
  for (const PlaneView& v : kViews) {
    const std::string n = v.name;
    benchmark::RegisterBenchmark(("textbook/" + n).c_str(), BM_Textbook, &v)->UseRealTime()->MinTime(1.0);
    benchmark::RegisterBenchmark(("exact1/" + n).c_str(), BM_Exact, &v, Path::kOneThread)->UseRealTime()->MinTime(1.0);
    benchmark::RegisterBenchmark(("exactall/" + n).c_str(), BM_Exact, &v, Path::kAllCores)->UseRealTime()->MinTime(1.0);
    benchmark::RegisterBenchmark(("unbatched/" + n).c_str(), BM_Exact, &v, Path::kUnbatched)
        ->UseRealTime()
        ->MinTime(0.5);
    benchmark::RegisterBenchmark(("lanes1/" + n).c_str(), BM_Lanes, &v, false)->UseRealTime()->MinTime(0.5);
    benchmark::RegisterBenchmark(("lanesall/" + n).c_str(), BM_Lanes, &v, true)->UseRealTime()->MinTime(0.5);
    benchmark::RegisterBenchmark(("headless/" + n).c_str(), BM_Headless, &v)->UseManualTime()->MinTime(1.0);
    benchmark::RegisterBenchmark(("paired/" + n).c_str(), BM_Paired, &v)
        ->Iterations(n == "deep" ? 1 : 12)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("restarts/all", BM_NestedRestarts, 0)->UseManualTime()->MinTime(2.0);
  benchmark::RegisterBenchmark("restarts/one", BM_NestedRestarts, 1)->UseManualTime()->MinTime(2.0);
  benchmark::RegisterBenchmark("picker/preview", BM_PickerPreview)->UseRealTime()->MinTime(1.0);
  benchmark::RegisterBenchmark("chaos/scripted", BM_ChaosGame, true)->UseRealTime()->MinTime(1.0);
  benchmark::RegisterBenchmark("chaos/counting", BM_ChaosGame, false)->UseRealTime()->MinTime(1.0);
}

}  // namespace

int ProfilePicture(const std::string& what) {
  const std::size_t slash = what.find('/');
  const std::string view = what.substr(0, slash), path = slash == std::string::npos ? "" : what.substr(slash + 1);
  for (const PlaneView& v : kViews) {
    if (view != v.name) continue;
    if (path == "textbook") {
      std::vector<std::uint8_t> out(static_cast<std::size_t>(Pixels(v)));
      DrawTextbook(v, out);
      benchmark::DoNotOptimize(out.data());
    } else if (path == "exact1" || path == "exactall" || path == "unbatched") {
      SetPath(path == "exact1" ? Path::kOneThread : path == "exactall" ? Path::kAllCores : Path::kUnbatched);
      Picture(v).Draw();
      ResetPath();
    } else {
      break;
    }
    std::printf("%s: %lld pixels\n", what.c_str(), static_cast<long long>(Pixels(v)));
    return 0;
  }
  std::fprintf(stderr, "unknown picture %s\n", what.c_str());
  return 2;
}

}  // namespace velomi

// `--picture=VIEW/PATH` (PATH: textbook, exact1, exactall or unbatched) draws one picture and
// ends, for instruction counts under a profiler.
int main(int argc, char** argv) {
  const std::string picture = "--picture=";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(picture, 0) == 0) return velomi::ProfilePicture(arg.substr(picture.size()));
  }
  benchmark::Initialize(&argc, argv);
  velomi::Register();
  velomi::TableReporter table;
  benchmark::RunSpecifiedBenchmarks(&table);
  benchmark::Shutdown();
  return 0;
}
