// One pixel of the Newton picture, as a pure function of the region and the scan position, so that
// pixels can be computed ahead of the scan on other threads.
#pragma once

#include <cstdint>

#include "core/arith.h"
#include "core/program_state.h"

namespace velomi {

// A pixel whose iterates never repeat exactly (or become a non-number, e.g. after an exact zero)
// would never be finished. It is given up after this many steps and left undrawn. The slowest
// pixel of the default view, the one at the origin, needs 1025 steps.
constexpr int kNewtonStepLimit = 100000;

struct NewtonPixel {
  int count = 0;  // steps taken
  double zRe = 0, zIm = 0;
  double prevRe = 0, prevIm = 0;
  bool drawn = false;
  int colour = 0;  // count + 40, + 120 or + 200 by the root; only meaningful when drawn
};

// The Newton step for z^3 = 1 on one field pair; prevRe/prevIm receive the iterate before it.
inline void NewtonStep(double& zRe, double& zIm, double& prevRe, double& prevIm) {
  const Ext x = X(zRe);
  const Ext y = X(zIm);
  prevRe = zRe;
  prevIm = zIm;
  const Ext d = ((x * x * x * x + y * y * y * y) + 2.0_x * x * x * y * y) * 3.0_x;
  zRe = Store((2.0_x * x) / 3.0_x + (x * x - y * y) / d);
  zIm = Store((2.0_x * y) / 3.0_x + (-2.0_x * x * y) / d);
}

// Iterates the pixel (scanX, scanY) of the region until a step changes neither part.
NewtonPixel ComputeNewtonPixel(double step, double left, double top, std::int16_t scanX, std::int16_t scanY);
// Colours a settled pixel by the root it reached and its step count; a real value other than 1
// is left undrawn.
void ColourNewtonPixel(NewtonPixel& p);

// Writes what a pixel leaves behind into the state.
inline void ApplyNewtonPixel(ProgramState& s, const NewtonPixel& p) {
  s.counter = Low16(p.count);
  s.zRe = p.zRe;
  s.zIm = p.zIm;
  s.prevRe = p.prevRe;
  s.prevIm = p.prevIm;
}

}  // namespace velomi
