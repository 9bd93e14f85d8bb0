// A plain model of the escape-time pixels for the tests: the formulas written out directly, with
// every intermediate in the arithmetic type T and every assignment to a field stored as a double.
// With T = Ext it is the program's arithmetic; with T = double it is what a plain double
// evaluation would give, which lets the tests find pixels that depend on the wide intermediates.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "support/ext_model.h"

namespace velomi::test {

struct RefView {
  int type = 1;
  double step = 0.0078125;
  double left = -2.5;
  double top = 1.875;
  double paramRe = 0;
  double paramIm = 0;
  double cRe = -0.5;
  double cIm = 0.3;
  bool juliaPicked = false;
  int maxIter = 69;
  int inside = 1;
  int outside = 1;
};

struct RefPixel {
  int n = 0;
  double zRe = 0, zIm = 0, prevRe = 0, prevIm = 0, cRe = 0, cIm = 0;
  bool drawn = false;
  long long colour = 0;
  bool inside = false;
};

// Nearest integer, halves to even; NaN and values outside 32 bits give the lowest 32-bit value.
template <typename T>
long long RefNearest(T v) {
  if (!(v >= T(-2147483648.0) && v <= T(2147483647.0))) return INT32_MIN;
  T r = ModelNearbyint(v);
  if (r > T(2147483647.0)) return INT32_MIN;
  return ModelInt(r);
}

template <typename T>
RefPixel RefCompute(const RefView& v, int scanX, int scanY) {
  const int kind = v.type % 100;
  double zRe, zIm, cRe = v.cRe, cIm = v.cIm;
  if (kind == 1) {
    zRe = v.paramRe;
    zIm = v.paramIm;
    cRe = static_cast<double>(T(scanX) * v.step + v.left);
    cIm = static_cast<double>(T(-scanY) * v.step + v.top);
  } else if (kind == 2) {
    zRe = static_cast<double>(T(scanX) * v.step + v.left);
    zIm = static_cast<double>(T(-scanY) * v.step + v.top);
    if (!v.juliaPicked) {
      cRe = v.paramRe;
      cIm = v.paramIm;
    }
  } else {
    zRe = static_cast<double>(T(scanX) * v.step + v.left);
    zIm = static_cast<double>(T(scanY) * v.step - v.top);
    cRe = 0.85;
    cIm = 0.6;
  }
  double prevRe = 0, prevIm = 0;
  std::int16_t n = 0;
  for (;;) {
    prevRe = zRe;
    prevIm = zIm;
    const double x = prevRe, y = prevIm;
    if (kind == 5) {
      const double a = static_cast<double>((T(1) - x) * x - T(y) * y);
      const double b = static_cast<double>((T(1) - x) * y + T(y) * x);
      prevRe = a;
      prevIm = b;
      zRe = static_cast<double>(T(a) * cRe - T(b) * cIm);
      zIm = static_cast<double>(T(b) * cRe + T(cIm) * a);
    } else {
      zRe = static_cast<double>(T(x) * x - T(y) * y);
      zIm = static_cast<double>(T(y) * x + T(y) * x);
      zRe = static_cast<double>(T(zRe) + cRe);
      zIm = static_cast<double>(T(zIm) + cIm);
    }
    n = static_cast<std::int16_t>(n + 1);
    if (n == v.maxIter) break;
    if (T(zRe) * zRe + T(zIm) * zIm > T(4)) break;
  }
  RefPixel r;
  r.n = n;
  const T m = T(zRe) * zRe + T(zIm) * zIm;
  auto scaled = [&] {
    const long long c = RefNearest<T>(T(256) * zRe / (ModelSqrt(m) + T(1)));
    return c == 0 ? 1 : c;
  };
  r.inside = m < T(4);
  r.drawn = true;
  if (r.inside) {
    if (v.inside == 1)
      r.colour = 1;
    else if (v.inside == 2)
      r.colour = scaled();
    else if (v.inside == 3)
      r.colour = RefNearest<T>(m * T(100));
    else
      r.drawn = false;
  } else {
    if (v.outside == 1)
      r.colour = n;
    else if (v.outside == 2)
      r.colour = 50;
    else if (v.outside == 3)
      r.colour = scaled();
    else if (v.outside == 4)
      r.colour = RefNearest<T>(m);
    else
      r.drawn = false;
  }
  if (v.type == 1) {
    zRe = v.paramRe;
    zIm = v.paramIm;
  }
  r.zRe = zRe;
  r.zIm = zIm;
  r.prevRe = prevRe;
  r.prevIm = prevIm;
  r.cRe = cRe;
  r.cIm = cIm;
  return r;
}

// The screen a complete picture leaves: scan pixel (x, y), x in 2..width+1 and y in 2..height+1,
// at (x - offsetX, y - offsetY) on a cleared screen of the given size, low 8 bits of the colour.
template <typename T>
std::vector<std::uint8_t> RefScreen(const RefView& v, int width, int height, int offsetX, int offsetY, int screenW,
                                    int screenH) {
  std::vector<std::uint8_t> screen(static_cast<std::size_t>(screenW) * static_cast<std::size_t>(screenH), 0);
  for (int x = 2; x <= width + 1; ++x) {
    for (int y = 2; y <= height + 1; ++y) {
      const int sx = x - offsetX, sy = y - offsetY;
      if (sx < 0 || sy < 0 || sx >= screenW || sy >= screenH) continue;
      const RefPixel p = RefCompute<T>(v, x, y);
      if (p.drawn)
        screen[static_cast<std::size_t>(sy) * static_cast<std::size_t>(screenW) + static_cast<std::size_t>(sx)] =
            static_cast<std::uint8_t>(p.colour & 0xFF);
    }
  }
  return screen;
}

}  // namespace velomi::test
