// Drawing speed of the escape-time renderer, on one thread.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/program_state.h"
#include "core/startup.h"
#include "engines/escape_pixel.h"
#include "engines/escape_time.h"
#include "engines/render_threads.h"
#include "platform/platform.h"
#include "platform/scripted_front_end.h"

namespace velomi {
namespace {

// Times the same two pictures in two ways, so that the difference shows what the screen and
// keyboard handling cost. DrawPicture sets up a program state and platform and runs the full
// renderer, while ComputePixels calls the pixel function directly on a view filled in by hand.
// Both report pixels and iteration steps per second, and both rely on the same fractal type and
// colouring methods being set in SetUp and in ComputePixels.
struct Picture {
  int mode, width, height;
  double left, top, step;
  i16 maxIter;
};

// The start-up picture, and a deep view on the edge of the set.
constexpr Picture kDefault{2, 640, 480, -2.5, 1.875, 0.0078125, 69};
// 1024 steps of 2e-9 make it about 2e-6 wide, against 640 * 0.0078125 = 5 for the start-up
// picture.
constexpr Picture kDeep{4, 1024, 768, -0.7436447860, 0.1318252536, 2e-9, 1000};

void SetUp(ProgramState& s, Platform& io, const Picture& p) {
  s.width = static_cast<i16>(p.width);
  s.height = static_cast<i16>(p.height);
  s.left = p.left;
  s.top = p.top;
  s.step = p.step;
  s.maxIter = p.maxIter;
  s.fractalType = 1;
  s.insideMethod = 1;
  s.outsideMethod = 1;
  // Must come before the offsets, which use the screen size of the mode just set.
  io.InitGraph(p.mode);
  // Both halves are integer divisions: with a width of 640 and a MaxX of 639 the offset is 320 -
  // 319 = 1.
  s.offsetX = static_cast<i16>(p.width / 2 - io.gfx.MaxX() / 2);
  s.offsetY = static_cast<i16>(p.height / 2 - io.gfx.MaxY() / 2);
}

// The whole renderer: screen clearing, the scan, a key test after every pixel.
void DrawPicture(benchmark::State& state, const Picture& p) {
  SetRenderThreads(1);
  ScriptedFrontEnd frontEnd({}, 1L << 40);  // no key ever arrives
  Platform io(frontEnd, 1);
  ProgramState s;
  SetUp(s, io, p);
  std::int64_t iterations = 0;
  for (auto _ : state) {
    DrawEscapeTime(s, io, ProgramTools());
    benchmark::DoNotOptimize(io.gfx.Pixels().data());
  }
  // Iterations of one picture, for the rate of iteration steps.
  const EscapeView view = EscapeViewOf(s);
  // Counted after the timed loop, so this second calculation does not enter the figures.
  // Coordinates start at 2, so 2 to width + 1 is exactly width columns.
  for (int x = 2; x <= p.width + 1; ++x)
    for (int y = 2; y <= p.height + 1; ++y)
      iterations += ComputeEscapePixel(view, static_cast<i16>(x), static_cast<i16>(y)).count;
  const double pictures = static_cast<double>(state.iterations());
  // kIsRate divides by the measured time, so the value passed is the total over all pictures: 640
  // * 480 = 307200 pixels for each start-up picture.
  state.counters["pixels_per_s"] = benchmark::Counter(pictures * p.width * p.height, benchmark::Counter::kIsRate);
  state.counters["steps_per_s"] =
      benchmark::Counter(pictures * static_cast<double>(iterations), benchmark::Counter::kIsRate);
}

// The pixel function alone over the same pictures, without the screen and the keyboard.
void ComputePixels(benchmark::State& state, const Picture& p) {
  EscapeView view;
  view.fractalType = 1;
  view.left = p.left;
  view.top = p.top;
  view.step = p.step;
  view.maxIter = p.maxIter;
  view.insideMethod = 1;
  view.outsideMethod = 1;
  double steps = 0;
  // Here the steps are added up inside the timed loop, at the cost of one addition a pixel.
  for (auto _ : state) {
    std::int64_t n = 0;
    for (int x = 2; x <= p.width + 1; ++x) {
      for (int y = 2; y <= p.height + 1; ++y) {
        const EscapePixel px = ComputeEscapePixel(view, static_cast<i16>(x), static_cast<i16>(y));
        // Keeps the compiler from dropping the parts of the result that the sum does not use.
        benchmark::DoNotOptimize(px);
        n += px.count;
      }
    }
    steps += static_cast<double>(n);
  }
  const double pictures = static_cast<double>(state.iterations());
  state.counters["pixels_per_s"] = benchmark::Counter(pictures * p.width * p.height, benchmark::Counter::kIsRate);
  state.counters["steps_per_s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
}

void BM_DefaultPicture(benchmark::State& state) { DrawPicture(state, kDefault); }
void BM_DeepView(benchmark::State& state) { DrawPicture(state, kDeep); }

void BM_DefaultPixels(benchmark::State& state) { ComputePixels(state, kDefault); }
void BM_DeepPixels(benchmark::State& state) { ComputePixels(state, kDeep); }

BENCHMARK(BM_DefaultPicture)->Unit(benchmark::kMillisecond);
// A fixed three passes, as one deep picture can take up to 786432 * 1000 steps; the start-up
// picture leaves the number to the library.
BENCHMARK(BM_DeepView)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DefaultPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepPixels)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velomi
