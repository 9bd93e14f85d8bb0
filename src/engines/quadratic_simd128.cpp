// The lanes of quadratic_lanes.h on WebAssembly's 128-bit vectors (two doubles), for the page: the
// Highway at hand has no double operations for that unit, so the vector form of
// soft_quadratic::Step is written here once more, over the compiler's vector types, operation for
// operation as quadratic_lanes.cpp has it (see there and soft_quadratic.h for why the results are
// those of the 64-bit-significand operations). WebAssembly has no fused multiply-add, so the exact
// products take Dekker's split, as Highway's units without one do.
#include "engines/quadratic_lanes.h"

#if !defined(VELOMI_HAVE_HWY) && defined(__wasm_simd128__)

#include <cstdint>
#include <cstring>

namespace velomi::quadratic_lanes {

namespace {

using V = double __attribute__((vector_size(16)));
using VU = std::uint64_t __attribute__((vector_size(16)));
using M = std::int64_t __attribute__((vector_size(16)));  // all ones where true

constexpr int kWidth = 2;
constexpr std::uint64_t kExponent = 0x7FFULL << 52;

inline V Set(double v) { return V{v, v}; }
inline VU SetU(std::uint64_t v) { return VU{v, v}; }
inline VU Bits(V v) { return reinterpret_cast<VU>(v); }
inline V FromBits(VU v) { return reinterpret_cast<V>(v); }
inline V Select(M m, V yes, V no) {
  const VU mu = reinterpret_cast<VU>(m);
  return FromBits((Bits(yes) & mu) | (Bits(no) & ~mu));
}
inline V Load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline M LoadMask(const std::uint64_t* p) {
  M m;
  std::memcpy(&m, p, sizeof m);
  return m;
}
inline void Store(V v, double* p) { std::memcpy(p, &v, sizeof v); }
inline void StoreMask(M m, std::uint64_t* p) { std::memcpy(p, &m, sizeof m); }

// hi + lo = a * b exactly (Dekker's split).
inline void TwoProduct(V a, V b, V& hi, V& lo) {
  hi = a * b;
  const V split = Set(134217729.0);  // 2^27 + 1
  const V ca = split * a, cb = split * b;
  const V ah = ca - (ca - a), bh = cb - (cb - b);
  const V al = a - ah, bl = b - bh;
  lo = (((ah * bh - hi) + ah * bl) + al * bh) + al * bl;
}

inline void TwoSum(V a, V b, V& hi, V& lo) {
  hi = a + b;
  const V bb = hi - a;
  lo = (a - (hi - bb)) + (b - bb);
}

// R64(p + e) - p, for p >= 0 the double nearest p + e.
inline V Correction(V p, V e) {
  const VU b = Bits(p);
  const M finer = ((b & SetU((1ULL << 52) - 1)) == SetU(0)) & (e < Set(0.0));  // below a power of two
  const VU ubits = ((b & SetU(kExponent)) - SetU(63ULL << 52)) - (reinterpret_cast<VU>(finer) & SetU(1ULL << 52));
  const V u = FromBits(ubits);
  const V inverse = FromBits(SetU(2046ULL << 52) - ubits);
  const V round = Set(6755399441055744.0);  // 1.5 * 2^52
  const V k = (e * inverse + round) - round;
  return k * u;
}

// Store(R64(hi + lo)), for hi the double nearest hi + lo (quadratic_lanes.cpp says why).
inline V Stored(V hi, V lo) {
  const VU ubits = (Bits(hi) & SetU(kExponent)) - SetU(63ULL << 52);
  const V u = FromBits(ubits);
  const V inverse = FromBits(SetU(2046ULL << 52) - ubits);
  const V round = Set(6755399441055744.0);
  const V k = (lo * inverse + round) - round;
  return hi + k * u;
}

// One step of the lanes in x, y; ok: where it applies (the conditions of quadratic_lanes.cpp).
inline void Step(V& x, V& y, V cr, V ci, M cOk, M& ok) {
  V p1, e1, p2, e2, p3, e3;
  TwoProduct(x, x, p1, e1);
  TwoProduct(y, y, p2, e2);
  const M firstLow = p1 < p2;
  const V low = Select(firstLow, p1, p2), high = Select(firstLow, p2, p1);
  ok = cOk & (low >= Set(0x1p-800)) & (high < Set(0x1p800)) & (high < low * Set(0x1p37));
  TwoProduct(y, x, p3, e3);
  const V half = Stored(p3, e3);
  const V tIm = half + half;
  V s, g;
  TwoSum(p1, -p2, s, g);
  const V w = g + (Correction(p1, e1) - Correction(p2, e2));
  V dd, r;
  TwoSum(s, w, dd, r);
  const V tRe = Stored(dd, r);
  V a, b;
  TwoSum(tRe, cr, a, b);
  x = Stored(a, b);
  TwoSum(tIm, ci, a, b);
  y = Stored(a, b);
}

// 2^-400 <= |v| < 2^400.
inline M Ordinary(V v) {
  const V a = FromBits(Bits(v) & SetU(~(1ULL << 63)));
  return (a >= Set(0x1p-400)) & (a < Set(0x1p400));
}

}  // namespace

std::uint32_t Iterate(Block& blk, std::uint32_t budget) {
  const V inside = Set(3.999999999999995);
  std::uint64_t cOk[kLanes];
  for (int g = 0; g < kLanes; g += kWidth)
    StoreMask(Ordinary(Load(blk.cRe + g)) & Ordinary(Load(blk.cIm + g)), cOk + g);
  std::uint32_t r = 0;
  while (r < budget) {
    ++r;
    M stop = M{0, 0};
    for (int g = 0; g < kLanes; g += kWidth) {
      const V x = Load(blk.zRe + g), y = Load(blk.zIm + g);
      const M live = LoadMask(blk.live + g);
      V nx = x, ny = y;
      M ok;
      Step(nx, ny, Load(blk.cRe + g), Load(blk.cIm + g), LoadMask(cOk + g), ok);
      Store(Select(ok, nx, x), blk.zRe + g);
      Store(Select(ok, ny, y), blk.zIm + g);
      Store(Select(ok, x, Load(blk.prevRe + g)), blk.prevRe + g);
      Store(Select(ok, y, Load(blk.prevIm + g)), blk.prevIm + g);
      const M pending = live & ~ok;
      StoreMask(pending, blk.pending + g);
      const V m = nx * nx + ny * ny;
      const M near = live & ok & ~(m < inside);
      stop |= pending | near;
    }
    if ((stop[0] | stop[1]) != 0) break;
  }
  return r;
}

namespace {
// The one unit, named by a bit of its own (no Highway target bits here).
constexpr std::int64_t kSimd128 = 1;
}  // namespace

std::uint32_t IterateOn(std::int64_t target, Block& b, std::uint32_t budget) {
  return target == kSimd128 ? Iterate(b, budget) : 0;
}
std::vector<std::int64_t> Targets() { return {kSimd128}; }
const char* TargetName(std::int64_t target) { return target == kSimd128 ? "WASM_SIMD128" : "none"; }
std::int64_t CurrentTarget() { return kSimd128; }
void UseTarget(std::int64_t) {}
bool Wide() { return false; }

}  // namespace velomi::quadratic_lanes

#endif
