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

// The fields a pixel reads, in one list: X(type, name) for each field of the state it copies.
// cRe and cIm are held as the state holds them: a picked Julia constant is taken from there.
#define VELOMI_ESCAPE_VIEW_FIELDS(X) \
  X(i16, fractalType)                \
  X(double, step)                    \
  X(double, left)                    \
  X(double, top)                     \
  X(double, paramRe)                 \
  X(double, paramIm)                 \
  X(double, cRe)                     \
  X(double, cIm)                     \
  X(Flag, juliaPicked)               \
  X(i16, maxIter)                    \
  X(u8, insideMethod)                \
  X(u8, outsideMethod)

struct EscapeView {
#define VELOMI_VIEW_FIELD(type, name) type name = 0;
  VELOMI_ESCAPE_VIEW_FIELDS(VELOMI_VIEW_FIELD)
#undef VELOMI_VIEW_FIELD
};

inline EscapeView EscapeViewOf(const ProgramState& s) {
  EscapeView v;
#define VELOMI_VIEW_FIELD(type, name) v.name = s.name;
  VELOMI_ESCAPE_VIEW_FIELDS(VELOMI_VIEW_FIELD)
#undef VELOMI_VIEW_FIELD
  return v;
}

// Calls visit(field) for each field of the view, in the list's order.
template <class Visit>
void ForEachViewField(const EscapeView& v, Visit&& visit) {
#define VELOMI_VIEW_FIELD(type, name) visit(v.name);
  VELOMI_ESCAPE_VIEW_FIELDS(VELOMI_VIEW_FIELD)
#undef VELOMI_VIEW_FIELD
}

// Calls visit(a's field, b's field) for each field of two views.
template <class Visit>
void ForEachViewFieldPair(const EscapeView& a, const EscapeView& b, Visit&& visit) {
#define VELOMI_VIEW_FIELD(type, name) visit(a.name, b.name);
  VELOMI_ESCAPE_VIEW_FIELDS(VELOMI_VIEW_FIELD)
#undef VELOMI_VIEW_FIELD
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

// The colour number a pixel of this colour leaves on the screen: the low 8 bits the surface keeps of
// the colour put, and 0 (the cleared screen) where no pixel is put.
inline std::uint8_t ColourNumber(const std::optional<std::int32_t>& colour) {
  return colour ? static_cast<std::uint8_t>(*colour & 0xFF) : 0;
}
inline std::uint8_t ColourNumber(const EscapePixel& p) { return ColourNumber(p.colour); }

namespace escape_detail {

// 256 zRe / (|z| + 1), rounded; 0 becomes 1.
inline std::int32_t ScaledColour(double zRe, Ext m) {
  const std::int32_t v = Nearest32(256.0_x * X(zRe) / (Sqrt(m) + 1.0_x));
  return v == 0 ? 1 : v;
}

// The colour of an iterate after n iterations (the program's counts are 16-bit; deeper engines count
// further).
inline std::optional<std::int32_t> Colour(const EscapeView& v, std::int32_t n, double zRe, double zIm) {
  const Ext m = X(zRe) * X(zRe) + X(zIm) * X(zIm);
  if (m < 4.0_x) {
    switch (v.insideMethod) {
      case 1: return 1;
      case 2: return ScaledColour(zRe, m);
      case 3: return Nearest32(m * 100.0_x);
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

// The fields the iteration leaves.
struct Iterate {
  double zRe, zIm, prevRe, prevIm;
  i16 n;
};

// A value stored in a double field and read back. The iteration keeps its fields widened (a
// widened double is exact), which lets the compiler keep them in registers between the stores.
inline Ext Stored(Ext v) { return X(Store(v)); }

// z <- z^2 + c.
inline Iterate IterateQuadratic(double zRe, double zIm, double cRe, double cIm, i16 maxIter) {
  Ext zr = X(zRe), zi = X(zIm), x = 0, y = 0;
  const Ext cr = X(cRe), ci = X(cIm);
  i16 n = 0;
  for (;;) {
    x = zr;  // the previous iterate
    y = zi;
    zr = Stored(x * x - y * y);
    zi = Stored(y * x + y * x);
    zr = Stored(zr + cr);
    zi = Stored(zi + ci);
    n = Low16(n + 1);
    if (n == maxIter) break;
    if (zr * zr + zi * zi > 4.0_x) break;
  }
  return {Store(zr), Store(zi), Store(x), Store(y), n};
}

// The Dubbelhelix's constant c.
inline double HelixConstantRe() { return Store(0.85_x); }
inline double HelixConstantIm() { return Store(0.6_x); }

// z <- c z (1 - conj z), by way of the intermediate (1 - x) x - y y, (1 - x) y + y x, which is
// left as the previous iterate.
inline Iterate IterateHelix(double zRe, double zIm, double cRe, double cIm, i16 maxIter) {
  Ext zr = X(zRe), zi = X(zIm), a = 0, b = 0;
  const Ext cr = X(cRe), ci = X(cIm);
  i16 n = 0;
  for (;;) {
    const Ext x = zr, y = zi;
    a = Stored((1.0_x - x) * x - y * y);
    b = Stored((1.0_x - x) * y + y * x);
    zr = Stored(a * cr - b * ci);
    zi = Stored(b * cr + ci * a);
    n = Low16(n + 1);
    if (n == maxIter) break;
    if (zr * zr + zi * zi > 4.0_x) break;
  }
  return {Store(zr), Store(zi), Store(a), Store(b), n};
}

// The pixel an iteration that ended with count n at z (its prev, its constant c) gives, of the
// colour Colour(v, n, zRe, zIm): the fields it leaves behind, where the plain Mandelbrot type, which
// starts every pixel's iterate afresh from the parameter, leaves the parameter as z.
inline EscapePixel FinishedPixel(const EscapeView& v, i16 n, std::optional<std::int32_t> colour, double zRe, double zIm,
                                 double prevRe, double prevIm, double cRe, double cIm) {
  EscapePixel p;
  p.colour = colour;
  p.count = n;
  p.zRe = v.fractalType == kMandelbrot ? v.paramRe : zRe;
  p.zIm = v.fractalType == kMandelbrot ? v.paramIm : zIm;
  p.prevRe = prevRe;
  p.prevIm = prevIm;
  p.cRe = cRe;
  p.cIm = cIm;
  return p;
}

}  // namespace escape_detail

// Computes the pixel at scan position (scanX, scanY). Defined for the escape-time kinds; for any
// other type nothing is iterated and no pixel results.
inline EscapePixel ComputeEscapePixel(const EscapeView& v, i16 scanX, i16 scanY) {
  EscapePixel p;
  const i16 type = v.fractalType;
  const EscapeShape shape = KindOf(type).shape;
  const bool mandelbrot = shape == EscapeShape::kMandelbrot;
  const bool julia = shape == EscapeShape::kJulia;
  const bool helix = shape == EscapeShape::kDoubleHelix;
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
    cRe = escape_detail::HelixConstantRe();
    cIm = escape_detail::HelixConstantIm();
  }

  // Iteration. The count is a 16-bit field: with a limit of 0 or below it wraps round until it
  // meets the limit, so the loop is always bounded.
  const escape_detail::Iterate it = helix ? escape_detail::IterateHelix(zRe, zIm, cRe, cIm, v.maxIter)
                                          : escape_detail::IterateQuadratic(zRe, zIm, cRe, cIm, v.maxIter);
  const i16 n = it.n;
  zRe = it.zRe;
  zIm = it.zIm;
  const double prevRe = it.prevRe, prevIm = it.prevIm;

  return escape_detail::FinishedPixel(v, n, escape_detail::Colour(v, n, zRe, zIm), zRe, zIm, prevRe, prevIm, cRe, cIm);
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
