#include "cli/picture.h"

#include <algorithm>
#include <thread>

#include "cli/view_tools.h"
#include "core/graphics_start.h"
#include "core/kinds.h"
#include "core/startup.h"
#include "engines/attractor.h"
#include "engines/ifs_render.h"
#include "engines/ifs_table.h"
#include "engines/plane_rows.h"
#include "engines/render_threads.h"
#include "platform/front_end.h"
#include "platform/platform.h"

namespace velomi::cli {

namespace {

// Rows of a plane picture between two reports of its progress: a few per thread, a few MiB at most.
int BandRows(int width, int threads) {
  const int byBytes = std::max(1, (4 << 20) / std::max(1, width));
  return std::clamp(threads * 4, 1, byBytes);
}

// A keyboard that stays quiet for a number of key tests and then has two keys waiting: the
// renderers test the keyboard twice after every point (for a key, then for a key left waiting),
// act on the first key (one they do not use) and return because a second is waiting.
class CountingKeys : public FrontEnd {
 public:
  explicit CountingKeys(std::int64_t quietTests) : left_(quietTests) {}
  bool KeyPressed() override {
    if (left_ > 0) {
      --left_;
      return false;
    }
    return true;
  }
  std::uint8_t ReadKey() override { return 0xFF; }
  bool ShiftHeld() override { return false; }
  void Delay(int) override {}
  void WaitForRetrace() override {}

 private:
  std::int64_t left_;
};

int ModeOf(const ProgramState& s, Platform& io) {
  // The graphics start picks the mode; run it on a scratch state and keep the screen size.
  ProgramState t = s;
  SetPaletteName(t, "");  // nothing to load: the tools choose the colours themselves
  StartGraphics(t, io, t.width);
  return io.gfx.Mode();
}

}  // namespace

std::int64_t DefaultPoints(int width, int height) {
  const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
  constexpr std::int64_t kStartScreen = 640 * 480;
  constexpr std::int64_t kMostDefault = 1000000000;  // some five minutes
  return pixels <= kStartScreen ? kDefaultPoints : std::min(kMostDefault, kDefaultPoints * pixels / kStartScreen);
}

void ResizeView(ProgramState& s, const std::string& path, int width, int height, PictureOptions& o) {
  const Renderer kind = KindOf(s.fractalType).renderer;
  if (kind == Renderer::kAttractor) throw Fail(CliMessage::kSizeNotForAttractors, {"\"" + path + "\""});
  ResizePlaneView(s, width, height);
  if (kind == Renderer::kIfs) o.screen = {width, height};
}

void PictureSize(const ProgramState& s, const PictureOptions& o, int& width, int& height) {
  const Renderer kind = KindOf(s.fractalType).renderer;
  if (kind == Renderer::kEscapeTime || kind == Renderer::kNewton) {
    width = s.width;
    height = s.height;
    return;
  }
  if (o.screen) {
    width = o.screen->first;
    height = o.screen->second;
    return;
  }
  CountingKeys keys(0);
  Platform io(keys, 1);
  GraphicsSurface::ModeSize(ModeOf(s, io), width, height);
}

int PictureThreads(const PictureOptions& o) { return o.threads > 0 ? o.threads : AvailableCpus(); }

void DrawPicture(const ProgramState& s, const PictureOptions& o,
                 const std::function<void(int, const std::uint8_t*)>& row, const std::function<void(int)>& progress) {
  const int threads = PictureThreads(o);
  const Renderer kind = KindOf(s.fractalType).renderer;
  if (kind == Renderer::kEscapeTime || kind == Renderer::kNewton) {
    const int width = s.width, height = s.height;
    // The rows are handed out here while the other threads compute those after them.
    PlaneRows rows(s, width, threads);
    const int band = BandRows(width, threads);
    rows.Stream(
        0, height,
        [&](int r, const std::uint8_t* pixels) {
          row(r, pixels);
          if ((r + 1) % band == 0 || r + 1 == height) progress(r + 1);
        },
        nullptr);
    return;
  }
  // Orbits and the chaos game.
  int width = 0, height = 0;
  PictureSize(s, o, width, height);
  const std::int64_t points = o.points > 0 ? o.points : DefaultPoints(width, height);
  CountingKeys keys(2 * (points - 1));  // the first key test after the last point sees the keys
  DrawPointPicture(s, o, keys, [&](const Platform& io, bool done) {
    if (!done) return;
    for (int r = 0; r < height; ++r) row(r, io.gfx.Pixels().data() + static_cast<std::size_t>(r) * width);
  });
  progress(height);
}

void DrawPointPicture(const ProgramState& s, const PictureOptions& o, FrontEnd& keys,
                      const std::function<void(const Platform& io, bool done)>& screen) {
  int width = 0, height = 0;
  PictureSize(s, o, width, height);
  Platform io(keys, o.seed);
  ProgramState t = s;
  SetPaletteName(t, "");
  StartGraphics(t, io, t.width);
  if (o.screen) io.gfx.SetSize(width, height);
  screen(io, false);
  if (KindOf(s.fractalType).renderer == Renderer::kIfs) {
    const i16 builtIn = static_cast<i16>(t.fractalType > 100 ? t.fractalType - 100 : t.fractalType);
    LoadIfsPreset(t, builtIn);
    RenderIfs(t, io, ProgramTools());
  } else {
    RenderAttractor(t, io, ProgramTools());
  }
  screen(io, true);
}

}  // namespace velomi::cli
