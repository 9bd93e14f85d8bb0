#include "engines/newton_pixel.h"

#include <cmath>

namespace velomi {

NewtonPixel ComputeNewtonPixel(double step, double left, double top, std::int16_t scanX, std::int16_t scanY) {
  NewtonPixel p;
  // The tiny offset keeps the origin off the pole of the step; its fourth power needs the wide
  // exponent range of the extended type.
  p.zRe = Store((Ext(scanX) * X(step) + X(left)) + 1e-90_x);
  p.zIm = Store((Ext(scanY) * X(step) - X(top)) + 1e-90_x);
  for (;;) {
    NewtonStep(p.zRe, p.zIm, p.prevRe, p.prevIm);
    ++p.count;
    if (p.zRe == p.prevRe && p.zIm == p.prevIm) break;
    // Give up on a pixel that does not settle; a non-number never does.
    if (p.count >= kNewtonStepLimit || std::isnan(p.zRe) || std::isnan(p.zIm)) return p;
  }
  ColourNewtonPixel(p);
  return p;
}

void ColourNewtonPixel(NewtonPixel& p) {
  if (p.zRe == 1.0 && p.zIm == 0.0) {
    p.drawn = true;
    p.colour = p.count + 40;
  } else if (p.zIm < 0) {
    p.drawn = true;
    p.colour = p.count + 120;
  } else if (p.zIm > 0) {
    p.drawn = true;
    p.colour = p.count + 200;
  }
}

}  // namespace velomi
