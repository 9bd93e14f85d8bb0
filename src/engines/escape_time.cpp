#include "engines/escape_time.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engines/escape_pixel.h"
#include "engines/pixel_engine.h"
#include "engines/scan_order.h"

namespace velomi {

namespace {

// What the renderer does next. A restart starts a new picture inside the current one; the current
// picture waits, and when the new one has ended it goes on with the flag test after the restart.
enum class Next : std::uint8_t {
  kStart,       // start a picture
  kScan,        // continue the scan with the next pixel
  kAfterZoom,   // the flag tests from the Julia restart on
  kAfterJulia,  // the flag tests from the setup test on
  kReturn,      // the current picture has ended
};

// The pictures waiting for a restarted picture to end, innermost last. Restarts come in long runs
// of the same kind (every accepted zoom while drawing adds one), so runs are kept as counts.
class WaitingPictures {
 public:
  void Push(Next resumeAt) {
    if (!runs_.empty() && runs_.back().first == resumeAt) {
      ++runs_.back().second;
    } else {
      runs_.emplace_back(resumeAt, 1);
    }
  }
  bool Empty() const { return runs_.empty(); }
  Next Pop() {
    const Next resumeAt = runs_.back().first;
    if (--runs_.back().second == 0) runs_.pop_back();
    return resumeAt;
  }

 private:
  std::vector<std::pair<Next, std::uint64_t>> runs_;
};

}  // namespace

i16 IterationLimitForStep(double step) {
  const auto r = NearestChecked(0.07_x / X(step) + 60.0_x);
  return (r && *r < 1000) ? Low16(*r) : static_cast<i16>(1000);
}

namespace {

void StartPicture(ProgramState& s, Platform& io) {
  io.gfx.ClearDevice();
  if (s.zoomAccepted) {
    s.maxIter = IterationLimitForStep(s.step);
    s.zoomAccepted = 0;
  }
  s.pass = 0;
  if (IsVariantCode(s.fractalType)) {
    s.savedParamRe = s.paramRe;
    s.savedParamIm = s.paramIm;
  }
}

// Acts on a key read during the scan.
void HandleKey(ProgramState& s, Platform& io, const ToolTable& tools) {
  switch (s.lastKey) {
    case 'z':
    case 'Z':
      tools.planeZoom(s, io);
      s.resumeRender = 1;
      break;
    case 'c':
    case 'C':
      tools.rotate(s, io);
      s.resumeRender = 1;
      break;
    case 'l':
    case 'L':
      tools.enterName(s, io);
      s.resumeRender = 1;
      break;
    case 'o':
    case 'O':
    case 'q':
    case 'Q':
      s.quitToSetup = 1;
      tools.toSetup(s, io);
      break;
    case 'j':
    case 'J':
      s.resumeRender = 1;
      tools.pickJulia(s, io);
      break;
    case 'i':
    case 'I':
      s.infoShown = 1;
      tools.info(s, io);
      break;
    case 'h':
    case 'H':
      s.resumeRender = 1;
      tools.help(s, io);
      break;
    case 's':
    case 'S': tools.save(s, io); break;
    default: break;
  }
}

// The flag tests after a key, from `from` on (1: the zoom restart, 2: the Julia restart, 3: the
// setup test).
Next FlagTests(ProgramState& s, int from, WaitingPictures& waiting) {
  if (from <= 1 && s.zoomAccepted) {
    waiting.Push(Next::kAfterZoom);
    return Next::kStart;
  }
  if (from <= 2 && s.juliaPicked && s.ifsScale == 0) {
    s.ifsScale = 1;
    waiting.Push(Next::kAfterJulia);
    return Next::kStart;
  }
  if (s.quitToSetup) return Next::kReturn;
  if (s.resumeRender) {
    s.resumeRender = 0;
    return Next::kScan;
  }
  if (s.infoShown) {
    s.infoShown = 0;
    return Next::kScan;
  }
  return Next::kReturn;
}

// One pixel at the current scan position, computed on the spot (the per-pixel reference).
void DrawPixel(ProgramState& s, Platform& io) {
  const EscapePixel p = ComputeEscapePixel(EscapeViewOf(s), s.scanX, s.scanY);
  ApplyEscapePixel(s, p);
  if (p.colour) io.gfx.PutPixel(Low16(s.scanX - s.offsetX), Low16(s.scanY - s.offsetY), Low16(*p.colour));
}

// Runs the scan from the start of the picture (`fresh`) or from just after the last pixel, until a
// key is waiting (true) or the scan is complete (false).
bool Scan(ProgramState& s, Platform& io, bool fresh, EscapeEngine* engine) {
  bool more = fresh ? EnterScanPass(s.pass, s.scanX, s.scanY) : StepScan(s.pass, s.scanX, s.scanY, s.width, s.height);
  if (engine) return DrawAhead(*engine, s, io, more);
  while (more) {
    DrawPixel(s, io);
    if (io.KeyPressed()) return true;
    more = StepScan(s.pass, s.scanX, s.scanY, s.width, s.height);
  }
  return false;
}

// Scans on until a key or the end of the picture, and says what follows.
Next ScanOn(ProgramState& s, Platform& io, const ToolTable& tools, bool fresh, WaitingPictures& waiting,
            EscapeEngine* engine) {
  if (Scan(s, io, fresh, engine)) {
    // No work ahead while a tool runs, the picture restarts or the drawing stops.
    if (engine) engine->Cancel();
    s.lastKey = io.ReadKey();
    HandleKey(s, io, tools);
    return FlagTests(s, 1, waiting);
  }
  io.StopSound();
  return Next::kReturn;
}

}  // namespace

void DrawEscapeTime(ProgramState& s, Platform& io, const ToolTable& tools) {
  WaitingPictures waiting;
  std::optional<EngineLease<EscapeKind>> engine;
  if (const auto workers = EngineWorkers()) engine.emplace(*workers);
  EscapeEngine* const ahead = engine ? engine->get() : nullptr;
  Next next = Next::kStart;
  for (;;) {
    switch (next) {
      case Next::kStart:
        // Only the escape-time types are drawn here; another type (chosen on the setup screen
        // before a pending Julia restart) ends the picture at once.
        if (!IsEscapeTimeType(s.fractalType)) {
          next = Next::kReturn;
          break;
        }
        StartPicture(s, io);
        next = ScanOn(s, io, tools, true, waiting, ahead);
        break;
      case Next::kScan: next = ScanOn(s, io, tools, false, waiting, ahead); break;
      case Next::kAfterZoom: next = FlagTests(s, 2, waiting); break;
      case Next::kAfterJulia: next = FlagTests(s, 3, waiting); break;
      case Next::kReturn:
        if (waiting.Empty()) return;
        next = waiting.Pop();
        break;
    }
  }
}

}  // namespace velomi
