#include "engines/newton.h"

#include <cstdint>
#include <optional>

#include "engines/drawing_keys.h"
#include "engines/newton_pixel.h"
#include "engines/pixel_engine.h"
#include "engines/scan_order.h"

namespace velomi {

namespace {

enum class AfterKey { kGoOn, kRestart, kLeave };

// One pixel computed on the spot (the per-pixel reference).
void DrawNewtonPixel(ProgramState& s, Platform& io) {
  s.counter = 0;
  const NewtonPixel p = ComputeNewtonPixel(s.step, s.left, s.top, s.scanX, s.scanY);
  ApplyNewtonPixel(s, p);
  if (p.drawn) io.gfx.PutPixel(Low16(s.scanX - s.offsetX), Low16(s.scanY - s.offsetY), p.colour);
}

// Reads and acts on the key a test has found.
AfterKey HandleKey(ProgramState& s, Platform& io, const ToolTable& tools, NewtonEngine* engine) {
  // No work ahead while a tool runs, the picture restarts or the renderer leaves.
  if (engine) engine->Cancel();
  s.lastKey = io.ReadKey();
  HandleDrawingKey(s, io, tools, tools.planeZoom, true);
  if (s.quitToSetup) return AfterKey::kLeave;
  if (s.zoomAccepted) {
    s.zoomAccepted = 0;
    return AfterKey::kRestart;
  }
  return AfterKey::kGoOn;
}

// Draws from the scan position on until a key test finds a key (true) or the picture is complete.
bool DrawOn(ProgramState& s, Platform& io, bool more, NewtonEngine* engine) {
  if (engine) return DrawAhead(*engine, s, io, more);
  for (; more; more = StepScan(s.pass, s.scanX, s.scanY, s.width, s.height)) {
    DrawNewtonPixel(s, io);
    if (io.KeyPressed()) return true;
  }
  return false;
}

// One picture from a cleared screen; false when it ended by a restart request.
bool DrawNewtonPicture(ProgramState& s, Platform& io, const ToolTable& tools, bool& left, NewtonEngine* engine) {
  io.gfx.ClearDevice();
  s.pass = 0;
  bool more = EnterScanPass(s.pass, s.scanX, s.scanY);
  while (DrawOn(s, io, more, engine)) {
    switch (HandleKey(s, io, tools, engine)) {
      case AfterKey::kGoOn: break;
      case AfterKey::kRestart: return false;
      case AfterKey::kLeave: left = true; return true;
    }
    more = StepScan(s.pass, s.scanX, s.scanY, s.width, s.height);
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
