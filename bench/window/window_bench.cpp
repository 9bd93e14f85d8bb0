// The cost of drawing in the window: the default picture (640 x 480 Mandelbrot, the renderer
// polling the keyboard after every pixel) drawn over the headless front end and over the window.
// The window's share is the difference; it should stay within a tenth of the headless time.
//
//   SDL_VIDEODRIVER=dummy velomi_window_bench      (no display)
//   DISPLAY=:99 velomi_window_bench                (a real X server, e.g. Xvfb)
#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>

#include "core/graphics_start.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "engines/escape_time.h"
#include "engines/render_threads.h"
#include "platform/platform.h"
#include "platform/scripted_front_end.h"
#include "platform/sdl/window_front_end.h"

namespace velomi {
namespace {

void SetDefaults(ProgramState& s) {
  s.width = 640;
  s.height = 480;
  s.outsideMethod = 1;
  s.insideMethod = 1;
  s.fractalType = 1;
  s.left = -2.5;
  s.top = 1.875;
  s.step = 0.0078125;
  s.maxIter = 69;
  SetPaletteName(s, "VELOMI.PAL");
}

// The escape-time renderer on the start-up defaults, as Space on the setup screen starts it.
void DrawDefaultPicture(Platform& io) {
  ProgramState s;
  SetDefaults(s);
  StartGraphics(s, io, s.width);
  DrawEscapeTime(s, io, ProgramTools());
}

// The same loop shape written out: four interlaced passes, z <- z^2 + c in extended precision,
// a key poll after every pixel.
int pixelLoopLimit = 69;

void DrawPixelLoop(Platform& io) {
  const int limit = pixelLoopLimit;
  io.InitGraph(2);
  const long double left = -2.5L, top = 1.875L, step = 0.0078125L;
  for (int pass = 0; pass < 4; ++pass) {
    const int x0 = pass == 1 || pass == 3 ? 1 : 0, y0 = pass == 1 || pass == 2 ? 1 : 0;
    for (int x = x0; x < 640; x += 2)
      for (int y = y0; y < 480; y += 2) {
        const long double cr = left + x * step, ci = top - y * step;
        long double zr = 0, zi = 0;
        int n = 0;
        while (n < limit && zr * zr + zi * zi < 4.0L) {
          const long double t = zr * zr - zi * zi + cr;
          zi = 2.0L * zr * zi + ci;
          zr = t;
          ++n;
        }
        io.gfx.PutPixel(x, y, n);
        if (io.KeyPressed()) io.ReadKey();
      }
  }
}

template <void (*Draw)(Platform&)>
void Headless(benchmark::State& state) {
  SetRenderThreads(static_cast<int>(state.range(0)));
  pixelLoopLimit = static_cast<int>(state.range(1));
  for (auto _ : state) {
    ScriptedFrontEnd frontEnd(ParseScript("x"), LONG_MAX);  // a key that never comes in time
    Platform io(frontEnd, 1);
    Draw(io);
  }
}

template <void (*Draw)(Platform&)>
void InWindow(benchmark::State& state) {
  SetRenderThreads(static_cast<int>(state.range(0)));
  pixelLoopLimit = static_cast<int>(state.range(1));
  std::string error;
  auto frontEnd = sdl::WindowFrontEnd::Open(WindowOptions{1, false, {}}, error);
  if (!frontEnd) {
    state.SkipWithError(error.c_str());
    return;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(SDL_GetRenderer(frontEnd->Window()), &info);
  Platform io(*frontEnd, 1);
  const std::uint64_t presentsBefore = frontEnd->Presents();
  const auto timeBefore = frontEnd->PresentTime();
  for (auto _ : state) Draw(io);
  state.counters["present_ms"] =
      benchmark::Counter(std::chrono::duration<double, std::milli>(frontEnd->PresentTime() - timeBefore).count(),
                         benchmark::Counter::kAvgIterations);
  state.counters["presents"] = benchmark::Counter(static_cast<double>(frontEnd->Presents() - presentsBefore),
                                                  benchmark::Counter::kAvgIterations);
  state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + ", " + info.name);
}

// One present of a graphics screen whose every row changed.
void Present(benchmark::State& state) {
  std::string error;
  auto frontEnd = sdl::WindowFrontEnd::Open(WindowOptions{static_cast<int>(state.range(0)), false, {}}, error);
  if (!frontEnd) {
    state.SkipWithError(error.c_str());
    return;
  }
  Platform io(*frontEnd, 1);
  io.InitGraph(2);
  int colour = 0;
  for (auto _ : state) {
    for (int y = 0; y < 480; ++y) io.gfx.PutPixel(y, y, ++colour);
    frontEnd->PresentNow();
  }
}
BENCHMARK(Present)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Arguments: render threads (0: all cores), and the iteration limit of the written-out loop (69 as
// in the default picture, 1000 for a long render).
BENCHMARK(Headless<DrawDefaultPicture>)
    ->Name("DefaultPicture/headless")
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(InWindow<DrawDefaultPicture>)
    ->Name("DefaultPicture/window")
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Headless<DrawPixelLoop>)
    ->Name("PixelLoop/headless")
    ->Args({1, 69})
    ->Args({1, 1000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(InWindow<DrawPixelLoop>)
    ->Name("PixelLoop/window")
    ->Args({1, 69})
    ->Args({1, 1000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velomi

BENCHMARK_MAIN();
