#include "engines/newton.h"

#include <cstdint>
#include <optional>

#include "engines/drawing_keys.h"
#include "engines/newton_pixel.h"
#include "engines/pixel_engine.h"
#include "engines/scan_order.h"

namespace velomi {

namespace {

enum class AfterPixel { kGoOn, kRestart, kLeave };

void DrawNewtonPixel(ProgramState& s, Platform& io, NewtonEngine* engine) {
  s.counter = 0;
  const NewtonPixel p = engine ? engine->Take(s) : ComputeNewtonPixel(s.step, s.left, s.top, s.scanX, s.scanY);
  s.counter = Low16(p.count);
  s.zRe = p.zRe;
  s.zIm = p.zIm;
  s.prevRe = p.prevRe;
  s.prevIm = p.prevIm;
  if (p.drawn) io.gfx.PutPixel(Low16(s.scanX - s.offsetX), Low16(s.scanY - s.offsetY), p.colour);
}

AfterPixel PollKeys(ProgramState& s, Platform& io, const ToolTable& tools, NewtonEngine* engine) {
  if (!io.KeyPressed()) return AfterPixel::kGoOn;
  // No work ahead while a tool runs, the picture restarts or the renderer leaves.
  if (engine) engine->Cancel();
  s.lastKey = io.ReadKey();
  HandleDrawingKey(s, io, tools, tools.planeZoom, true);
  if (s.quitToSetup) return AfterPixel::kLeave;
  if (s.zoomAccepted) {
    s.zoomAccepted = 0;
    return AfterPixel::kRestart;
  }
  return AfterPixel::kGoOn;
}

// One picture from a cleared screen; false when it ended by a restart request.
bool DrawNewtonPicture(ProgramState& s, Platform& io, const ToolTable& tools, bool& left, NewtonEngine* engine) {
  io.gfx.ClearDevice();
  s.pass = 0;
  for (bool more = EnterScanPass(s.pass, s.scanX, s.scanY); more;
       more = StepScan(s.pass, s.scanX, s.scanY, s.width, s.height)) {
    DrawNewtonPixel(s, io, engine);
    switch (PollKeys(s, io, tools, engine)) {
      case AfterPixel::kGoOn: break;
      case AfterPixel::kRestart: return false;
      case AfterPixel::kLeave: left = true; return true;
    }
  }
  return true;
}

}  // namespace

void RenderNewton(ProgramState& s, Platform& io, const ToolTable& tools) {
  bool left = false;
  std::optional<EngineLease<NewtonKind>> engine;
  if (const auto workers = EngineWorkers()) engine.emplace(*workers);
  NewtonEngine* const ahead = engine ? engine->get() : nullptr;
  while (!DrawNewtonPicture(s, io, tools, left, ahead)) {
  }
  if (!left) io.StopSound();
}

}  // namespace velomi
