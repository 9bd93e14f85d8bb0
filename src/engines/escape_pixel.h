// One pixel of the escape-time pictures as a pure function of the view.
//
// The result depends only on the view and the scan position, so pixels can be computed in any
// order, or ahead of the scan, and applied to the state afterwards with the same outcome. Between
// two keys the view of a picture does not change: the renderer writes only the iterate, the
// constant and the counter, and the constant it reads back (a picked Julia constant) is one it
// never changes.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "core/arith.h"
#include "core/program_state.h"

namespace velomi {

// The fields a pixel reads.
struct EscapeView {
  i16 fractalType = 0;
  double step = 0;
  double left = 0;
  double top = 0;
  double paramRe = 0;
  double paramIm = 0;
  double cRe = 0;  // as the state holds it: a picked Julia constant is taken from here
  double cIm = 0;
  Flag juliaPicked = 0;
  i16 maxIter = 0;
  u8 insideMethod = 0;
  u8 outsideMethod = 0;
};

inline EscapeView EscapeViewOf(const ProgramState& s) {
  EscapeView v;
  v.fractalType = s.fractalType;
  v.step = s.step;
  v.left = s.left;
  v.top = s.top;
  v.paramRe = s.paramRe;
  v.paramIm = s.paramIm;
  v.cRe = s.cRe;
  v.cIm = s.cIm;
  v.juliaPicked = s.juliaPicked;
  v.maxIter = s.maxIter;
  v.insideMethod = s.insideMethod;
  v.outsideMethod = s.outsideMethod;
  return v;
}

// What a pixel leaves in the state, and its colour.
struct EscapePixel {
  i16 count = 0;  // the iteration count n
  double zRe = 0;
  double zIm = 0;
  double prevRe = 0;
  double prevIm = 0;
  double cRe = 0;
  double cIm = 0;
  // The colour value; none when the colouring method is not one of the known ones.
  std::optional<std::int32_t> colour;
};

namespace escape_detail {

// 256 zRe / (|z| + 1), rounded; 0 becomes 1.
inline std::int32_t ScaledColour(double zRe, Ext m) {
  const std::int32_t v = Nearest32(256.0L * X(zRe) / (std::sqrt(m) + 1.0L));
  return v == 0 ? 1 : v;
}

inline std::optional<std::int32_t> Colour(const EscapeView& v, i16 n, double zRe, double zIm) {
  const Ext m = X(zRe) * X(zRe) + X(zIm) * X(zIm);
  if (m < 4.0L) {
    switch (v.insideMethod) {
      case 1: return 1;
      case 2: return ScaledColour(zRe, m);
      case 3: return Nearest32(m * 100.0L);
      default: return std::nullopt;
    }
  }
  switch (v.outsideMethod) {
    case 1: return n;
    case 2: return 50;
    case 3: return ScaledColour(zRe, m);
    case 4: return Nearest32(m);
    default: return std::nullopt;
  }
}

}  // namespace escape_detail

// Computes the pixel at scan position (scanX, scanY). Defined for the escape-time types (1, 2, 5,
// 101, 102, 105); for any other type nothing is iterated and no pixel results.
inline EscapePixel ComputeEscapePixel(const EscapeView& v, i16 scanX, i16 scanY) {
  EscapePixel p;
  const i16 type = v.fractalType;
  const bool mandelbrot = type == 1 || type == 101;
  const bool julia = type == 2 || type == 102;
  const bool helix = type == 5 || type == 105;
  if (!mandelbrot && !julia && !helix) {
    p.cRe = v.cRe;
    p.cIm = v.cIm;
    return p;
  }

  // Point set-up.
  double zRe, zIm, cRe = v.cRe, cIm = v.cIm;
  const Ext sx = static_cast<Ext>(scanX);
  const Ext sy = static_cast<Ext>(scanY);
  const Ext negSy = static_cast<Ext>(-static_cast<int>(scanY));  // the row negated as an integer
  if (mandelbrot) {
    zRe = v.paramRe;
    zIm = v.paramIm;
    cRe = Store(sx * X(v.step) + X(v.left));
    cIm = Store(negSy * X(v.step) + X(v.top));
  } else if (julia) {
    zRe = Store(sx * X(v.step) + X(v.left));
    zIm = Store(negSy * X(v.step) + X(v.top));
    if (!v.juliaPicked) {
      cRe = v.paramRe;
      cIm = v.paramIm;
    }
  } else {
    zRe = Store(sx * X(v.step) + X(v.left));
    zIm = Store(sy * X(v.step) - X(v.top));
    cRe = Store(0.85L);
    cIm = Store(0.6L);
  }

  // Iteration. The count is a 16-bit field: with a limit of 0 or below it wraps round until it
  // meets the limit, so the loop is always bounded.
  double prevRe = 0, prevIm = 0;
  i16 n = 0;
  const i16 maxIter = v.maxIter;
  if (helix) {
    for (;;) {
      prevRe = zRe;
      prevIm = zIm;
      const double x = prevRe, y = prevIm;
      zRe = Store((1.0L - X(x)) * X(x) - X(y) * X(y));
      zIm = Store((1.0L - X(x)) * X(y) + X(y) * X(x));
      prevRe = zRe;
      prevIm = zIm;
      zRe = Store(X(prevRe) * X(cRe) - X(prevIm) * X(cIm));
      zIm = Store(X(prevIm) * X(cRe) + X(cIm) * X(prevRe));
      n = Low16(n + 1);
      if (n == maxIter) break;
      const Ext m = X(zRe) * X(zRe) + X(zIm) * X(zIm);
      if (m > 4.0L) break;
    }
  } else {
    for (;;) {
      prevRe = zRe;
      prevIm = zIm;
      const double x = prevRe, y = prevIm;
      zRe = Store(X(x) * X(x) - X(y) * X(y));
      zIm = Store(X(y) * X(x) + X(y) * X(x));
      zRe = Store(X(zRe) + X(cRe));
      zIm = Store(X(zIm) + X(cIm));
      n = Low16(n + 1);
      if (n == maxIter) break;
      const Ext m = X(zRe) * X(zRe) + X(zIm) * X(zIm);
      if (m > 4.0L) break;
    }
  }

  p.colour = escape_detail::Colour(v, n, zRe, zIm);

  // The plain Mandelbrot type starts every pixel's iterate afresh from the parameter.
  if (type == 1) {
    zRe = v.paramRe;
    zIm = v.paramIm;
  }
  p.count = n;
  p.zRe = zRe;
  p.zIm = zIm;
  p.prevRe = prevRe;
  p.prevIm = prevIm;
  p.cRe = cRe;
  p.cIm = cIm;
  return p;
}

// Writes what a pixel leaves behind into the state.
inline void ApplyEscapePixel(ProgramState& s, const EscapePixel& p) {
  s.counter = p.count;
  s.zRe = p.zRe;
  s.zIm = p.zIm;
  s.prevRe = p.prevRe;
  s.prevIm = p.prevIm;
  s.cRe = p.cRe;
  s.cIm = p.cIm;
}

}  // namespace velomi
