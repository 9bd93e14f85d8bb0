#include "engines/newton.h"

#include <cstdint>
#include <optional>

#include "engines/drawing_keys.h"
#include "engines/newton_pixel.h"
#include "engines/pixel_engine.h"
#include "tools/panels.h"
#include "tools/zoom.h"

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

// A scan position goes on by 2 while it is below its limit. A position that could not take another
// step in 16 bits ends its column or pass as well, so that a limit near 32767 cannot make the scan
// wrap round for ever.
bool GoesOn(i16 position, i16 limit) { return position < limit && position <= INT16_MAX - 2; }

AfterPixel PollKeys(ProgramState& s, Platform& io, NewtonEngine* engine) {
  if (!io.KeyPressed()) return AfterPixel::kGoOn;
  // No work ahead while a tool runs, the picture restarts or the renderer leaves.
  if (engine) engine->Cancel();
  s.lastKey = io.ReadKey();
  HandleDrawingKey(s, io, ChoosePlaneZoom, ShowInfoPanel);
  if (s.quitToSetup) return AfterPixel::kLeave;
  if (s.zoomAccepted) {
    s.zoomAccepted = 0;
    return AfterPixel::kRestart;
  }
  return AfterPixel::kGoOn;
}

// One picture from a cleared screen; false when it ended by a restart request.
bool DrawNewtonPicture(ProgramState& s, Platform& io, bool& left, NewtonEngine* engine) {
  io.gfx.ClearDevice();
  for (s.pass = 0; s.pass < 4; ++s.pass) {
    s.scanX = (s.pass == 1 || s.pass == 3) ? 1 : 0;
    do {
      s.scanX = Low16(s.scanX + 2);
      s.scanY = (s.pass == 1 || s.pass == 2) ? 1 : 0;
      do {
        s.scanY = Low16(s.scanY + 2);
        DrawNewtonPixel(s, io, engine);
        switch (PollKeys(s, io, engine)) {
          case AfterPixel::kGoOn: break;
          case AfterPixel::kRestart: return false;
          case AfterPixel::kLeave: left = true; return true;
        }
      } while (GoesOn(s.scanY, s.height));
    } while (GoesOn(s.scanX, s.width));
  }
  return true;
}

}  // namespace

void RenderNewton(ProgramState& s, Platform& io) {
  bool left = false;
  std::optional<EngineLease<NewtonKind>> engine;
  if (const auto workers = EngineWorkers()) engine.emplace(*workers);
  NewtonEngine* const ahead = engine ? engine->get() : nullptr;
  while (!DrawNewtonPicture(s, io, left, ahead)) {
  }
  if (!left) io.StopSound();
}

}  // namespace velomi
