// The lanes of quadratic_lanes.h on WebAssembly's 128-bit vectors (two doubles), for the page: the
// Highway at hand has no double operations for that unit, so the vector form of
// soft_quadratic::Step is written here once more, over the compiler's vector types (see
// quadratic_lanes.cpp and soft_quadratic.h for why the results are those of the 64-bit-significand
// operations). SIMD128 has no fused multiply-add, so the exact products take Dekker's split; the
// page's second build (VELOMI_SIMD128_FMA, compiled with relaxed SIMD) forms them with the relaxed
// multiply-add instead, where the engine fuses it (tested once when the program starts; where it
// does not, that build too takes Dekker's split).
//
// Written for the way the browser compiles it:
// - every constant is read once per call into a variable: a vector constant in the loop is built
//   anew at each use (a few instructions each, about as many as the step's arithmetic);
// - a rest rounded to the 64-bit grid at h is (lo + C) - C with C = 1.5 * 2^52 * u, u the grid's
//   spacing at h (|lo| <= 2^10 u): the sum lies where the doubles are u apart, so its rounding is
//   the rest's to a multiple of u, ties to even (C / u is even), and the difference is exact; the
//   same as rounding lo / u to an integer and scaling back, in fewer operations (wherever the step
//   applies h's exponent field is above 100, so C is a normal double, or h and lo are +0 and so is
//   the rounded rest). C is formed from h's exponent bits: by integer operations in the split form,
//   and in the fused form (where the browser's code runs faster so, measured) as h's power of two
//   times 1.5 * 2^-11, exactly;
// - the step's applicability is tested on the squares the escape test forms anyway, for the step
//   after: a block whose next step applies to every live lane takes it without selects; only a
//   block with a lane it does not apply to takes the step lane by lane (one round, then the caller
//   steps that lane).
#include "engines/quadratic_lanes.h"

// VELOMI_SIMD128_CHECK builds the step alone for the processor at hand (the compiler's vectors are
// the same operations there), as quadratic_lanes::simd128::Iterate, for velomi_ext_check.
#if (!defined(VELOMI_HAVE_HWY) && defined(__wasm_simd128__)) || defined(VELOMI_SIMD128_CHECK)

#include <cstdint>
#include <cstring>

namespace velomi::quadratic_lanes {
#if defined(VELOMI_SIMD128_CHECK) && defined(VELOMI_SIMD128_FMA)
namespace simd128_fma {
#elif defined(VELOMI_SIMD128_CHECK)
namespace simd128 {
#endif

namespace {

constexpr int kWidth = 2;
using V = double __attribute__((vector_size(8 * kWidth)));
using VU = std::uint64_t __attribute__((vector_size(8 * kWidth)));
using M = std::int64_t __attribute__((vector_size(8 * kWidth)));  // all ones where true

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

// The constants of the step, as the bits of doubles.
struct Constants {
  std::uint64_t split, exponent, grid, half, lowest, highest, apart, inside, magnitude, low, high, fields, rounder;
};
// Read through a volatile reference, so that each call holds them in variables.
volatile Constants kConstants = {
    __builtin_bit_cast(std::uint64_t, 134217729.0),  // 2^27 + 1: Dekker's split
    0x7FFULL << 52,
    11ULL << 52,
    1ULL << 51,
    __builtin_bit_cast(std::uint64_t, 0x1p-800),
    __builtin_bit_cast(std::uint64_t, 0x1p800),
    __builtin_bit_cast(std::uint64_t, 0x1p37),
    __builtin_bit_cast(std::uint64_t, 3.999999999999995),
    ~(1ULL << 63),
    __builtin_bit_cast(std::uint64_t, 0x1p-400),
    __builtin_bit_cast(std::uint64_t, 0x1p400),
    10ULL << 52,
    __builtin_bit_cast(std::uint64_t, 0x1.8p-11),
};

struct K {
  V split, lowest, highest, apart, inside, low, high;
  VU exponent, grid, half, magnitude;
  M fields, lessFields;  // 10 exponent fields, and -10
  V rounder;
};

inline K ReadConstants() {
  const auto d = [](std::uint64_t b) {
    const double v = __builtin_bit_cast(double, b);
    return V{} + v;
  };
  const auto u = [](std::uint64_t b) { return VU{} + b; };
  return {d(kConstants.split),
          d(kConstants.lowest),
          d(kConstants.highest),
          d(kConstants.apart),
          d(kConstants.inside),
          d(kConstants.low),
          d(kConstants.high),
          u(kConstants.exponent),
          u(kConstants.grid),
          u(kConstants.half),
          u(kConstants.magnitude),
          M{} + static_cast<std::int64_t>(kConstants.fields),
          M{} - static_cast<std::int64_t>(kConstants.fields),
          d(kConstants.rounder)};
}

// A double in two halves of 26 bits or fewer, whose products are exact (Dekker's split).
struct Halves {
  V hi, lo;
};
inline Halves Split(const K& k, V a) {
  const V c = k.split * a;
  const V hi = c - (c - a);
  return {hi, a - hi};
}

// hi + lo = a * b exactly. For a square the two cross products are one: each partial sum of
// Dekker's form is exact, so adding it twice at once gives the same rest.
inline void TwoProduct(V a, V b, const Halves& sa, const Halves& sb, V& hi, V& lo) {
  hi = a * b;
  lo = (((sa.hi * sb.hi - hi) + sa.hi * sb.lo) + sa.lo * sb.hi) + sa.lo * sb.lo;
}
inline void TwoSquare(V a, const Halves& sa, V& hi, V& lo) {
  hi = a * a;
  const V cross = sa.hi * sa.lo;
  lo = ((sa.hi * sa.hi - hi) + (cross + cross)) + sa.lo * sa.lo;
}

#if defined(VELOMI_SIMD128_FMA)
// c - a * b rounded once: for c = fl(a * b), the rest of the product with its sign turned (a
// negated rest costs nothing more below: rounding to nearest is symmetric, so each rounded rest is
// the negated one of the rest, and the sums take it with the other sign).
inline V NegMulAdd(V a, V b, V c) {
#if defined(__wasm_relaxed_simd__)
  // This compiler's name for the relaxed negated multiply-add; its encoding is the proposal's
  // early one, which the build rewrites to the final f64x2.relaxed_nmadd (-(a * b) + c, in this
  // operand order: scripts/wasm-relaxed-madd.py).
  return __builtin_wasm_fms_f64x2(a, b, c);
#else
  V r;
  for (int i = 0; i < kWidth; ++i) r[i] = __builtin_fma(-a[i], b[i], c[i]);
  return r;
#endif
}
#endif

inline void TwoSum(V a, V b, V& hi, V& lo) {
  hi = a + b;
  const V bb = hi - a;
  lo = (a - (hi - bb)) + (b - bb);
}
// hi + lo = a - b exactly.
inline void TwoDifference(V a, V b, V& hi, V& lo) {
  hi = a - b;
  const V bb = hi - a;
  lo = (a - (hi - bb)) - (b + bb);
}

// 1.5 * 2^52 times the spacing of the 64-bit grid at h (h normal, or +0 or -0 for any): the
// exponent field 11 lower and the significand's top bit; or (kFloat) h's power of two, its
// exponent bits alone, times 1.5 * 2^-11.
template <bool kFloat>
inline V Rounder(const K& k, V h) {
  const VU field = Bits(h) & k.exponent;
  if constexpr (kFloat) {
    return FromBits(field) * k.rounder;
  } else {
    return FromBits((field - k.grid) | k.half);
  }
}

// R64(p + e) - p, for p = fl(x * x) and e the rest, x a double. The grid below a power of two is
// finer, but a square never rounds up to one: p = 2^k from below would need 2^k - x^2 <= 2^(k-54),
// that is 2^N - m^2 <= 2^(N-54) for x's significand m (2^52 <= m < 2^53, N = 105 or 106), and the
// largest m below 2^(N/2) leaves 3.19 and 4 times that.
template <bool kFloat>
inline V Correction(const K& k, V p, V e) {
  const V c = Rounder<kFloat>(k, p);
  return (e + c) - c;
}

// Store(R64(hi + lo)), for hi the double nearest hi + lo (quadratic_lanes.cpp says why).
template <bool kFloat>
inline V Stored(const K& k, V hi, V lo) {
  const V c = Rounder<kFloat>(k, hi);
  return hi + ((lo + c) - c);
}

// Where the exponent fields of a and b lie more than 10 apart. Elsewhere, b ordinary,
// Store(R64(a + b)) is the double sum a + b: a is then not zero nor subnormal, a + b is a multiple
// of the last place of the one with the smaller field, f, and below 2^(F + 2) for F the leading
// place of the larger: an integer of at most F + 2 - (f - 52) <= 64 bits in those places, which
// R64 leaves as it is (an exact zero sum is +0 both ways).
inline M Apart(const K& k, V a, V b) {
  const M apart = reinterpret_cast<M>((Bits(a) & k.exponent) - (Bits(b) & k.exponent));
  return (apart > k.fields) | (k.lessFields > apart);
}

inline bool Any(M m) {
#if defined(__wasm_simd128__)
  return __builtin_wasm_any_true_v128(reinterpret_cast<char __attribute__((vector_size(16)))>(m)) != 0;
#else
  std::int64_t a = 0;
  for (int i = 0; i < kWidth; ++i) a |= m[i];
  return a != 0;
#endif
}

// Whether the step applies to lanes whose squares are xx, yy (the conditions of
// quadratic_lanes.cpp); cOk: the constant is ordinary.
inline M Applies(const K& k, V xx, V yy, M cOk) {
  const M firstLow = xx < yy;
  const V low = Select(firstLow, xx, yy), high = Select(firstLow, yy, xx);
  return cOk & (low >= k.lowest) & (high < k.highest) & (high < low * k.apart);
}

// One step of the lanes in x, y; kFused: the exact products by the fused multiply-add.
template <bool kFused>
inline void Step(const K& k, V& x, V& y, V cr, V ci) {
  V p1, p2, p3, half, corrections;  // corrections: R64(p1 + e1) - p1 - (R64(p2 + e2) - p2)
#if defined(VELOMI_SIMD128_FMA)
  if constexpr (kFused) {
    p1 = x * x;
    p2 = y * y;
    p3 = y * x;
    const V n1 = NegMulAdd(x, x, p1), n2 = NegMulAdd(y, y, p2), n3 = NegMulAdd(y, x, p3);  // -e1, -e2, -e3
    const V c = Rounder<true>(k, p3);
    half = p3 - ((n3 + c) - c);
    corrections = Correction<true>(k, p2, n2) - Correction<true>(k, p1, n1);
  } else
#endif
  {
    const Halves sx = Split(k, x), sy = Split(k, y);
    V e1, e2, e3;
    TwoSquare(x, sx, p1, e1);
    TwoSquare(y, sy, p2, e2);
    TwoProduct(y, x, sy, sx, p3, e3);
    half = Stored<false>(k, p3, e3);
    corrections = Correction<false>(k, p1, e1) - Correction<false>(k, p2, e2);
  }
  const V tIm = half + half;
  V s, g;
  TwoDifference(p1, p2, s, g);
  const V w = g + corrections;
  V dd, r;
  TwoSum(s, w, dd, r);
  const V tRe = Stored<kFused>(k, dd, r);  // an exact zero difference is +0
  // The constants are ordinary in the lanes the step applies to (the others take either).
  if (!Any(Apart(k, tRe, cr) | Apart(k, tIm, ci))) {
    x = tRe + cr;
    y = tIm + ci;
    return;
  }
  V a, b;
  TwoSum(tRe, cr, a, b);
  x = Stored<kFused>(k, a, b);
  TwoSum(tIm, ci, a, b);
  y = Stored<kFused>(k, a, b);
}

// 2^-400 <= |v| < 2^400.
inline M Ordinary(const K& k, V v) {
  const V a = FromBits(Bits(v) & k.magnitude);
  return (a >= k.low) & (a < k.high);
}

template <bool kFused>
std::uint32_t IterateWith(Block& blk, std::uint32_t budget) {
  const K k = ReadConstants();
  std::uint64_t cOk[kLanes];
  bool all = true;  // the first step applies to every live lane
  for (int g = 0; g < kLanes; g += kWidth) {
    const M c = Ordinary(k, Load(blk.cRe + g)) & Ordinary(k, Load(blk.cIm + g));
    StoreMask(c, cOk + g);
    const V x = Load(blk.zRe + g), y = Load(blk.zIm + g);
    all = all && !Any(LoadMask(blk.live + g) & ~Applies(k, x * x, y * y, c));
    StoreMask(M{}, blk.pending + g);
  }
  if (!all) {
    // One round lane by lane: the lanes the step does not apply to are left to the caller.
    for (int g = 0; g < kLanes; g += kWidth) {
      const V x = Load(blk.zRe + g), y = Load(blk.zIm + g);
      const M ok = Applies(k, x * x, y * y, LoadMask(cOk + g));
      V nx = x, ny = y;
      Step<kFused>(k, nx, ny, Load(blk.cRe + g), Load(blk.cIm + g));
      Store(Select(ok, nx, x), blk.zRe + g);
      Store(Select(ok, ny, y), blk.zIm + g);
      Store(Select(ok, x, Load(blk.prevRe + g)), blk.prevRe + g);
      Store(Select(ok, y, Load(blk.prevIm + g)), blk.prevIm + g);
      StoreMask(LoadMask(blk.live + g) & ~ok, blk.pending + g);
    }
    return 1;
  }
  // Every round's step applies to every live lane (tested on the round before): stop after a round
  // where a lane may have escaped, or where the next step would not apply to one. The empty lanes
  // take an orbit that does neither (z -> z^2 + c toward its fixed point near -0.09 + 0.08i), so
  // that no lane needs a mask; of the tests, a lane that goes on has squares below 4, so only
  // their lower bound and their gap are left to test, and every constant is ordinary.
  for (int l = 0; l < kLanes; ++l) {
    if (blk.live[l] != 0) continue;
    blk.zRe[l] = blk.cRe[l] = -0.1;
    blk.zIm[l] = blk.cIm[l] = 0.1;
  }
  std::uint32_t r = 0;
  while (r < budget) {
    ++r;
    M go = ~M{};
    for (int g = 0; g < kLanes; g += kWidth) {
      V x = Load(blk.zRe + g), y = Load(blk.zIm + g);
      Store(x, blk.prevRe + g);
      Store(y, blk.prevIm + g);
      Step<kFused>(k, x, y, Load(blk.cRe + g), Load(blk.cIm + g));
      Store(x, blk.zRe + g);
      Store(y, blk.zIm + g);
      const V xx = x * x, yy = y * y;
      const M firstLow = xx < yy;
      const V low = Select(firstLow, xx, yy), high = Select(firstLow, yy, xx);
      go &= ((xx + yy) < k.inside) & (low >= k.lowest) & (high < low * k.apart);
    }
    if (Any(~go)) break;
  }
  return r;
}

#if defined(VELOMI_SIMD128_FMA)
// Whether the engine fuses the multiply-add (the relaxed form may round the product first): the
// rest of (1 + 2^-30)^2 is 2^-60, which an unfused form loses.
bool MulAddFused() {
  volatile double one = 1.0;
  const V a = V{} + (one + 0x1p-30);
  const V n = NegMulAdd(a, a, a * a);
  return n[0] == -0x1p-60 && n[1] == -0x1p-60;
}
const bool kMulAddFused = MulAddFused();
#endif

}  // namespace

std::uint32_t Iterate(Block& blk, std::uint32_t budget) {
#if defined(VELOMI_SIMD128_FMA)
  if (kMulAddFused) return IterateWith<true>(blk, budget);
#endif
  return IterateWith<false>(blk, budget);
}

#if defined(VELOMI_SIMD128_CHECK)
}  // namespace simd128 or simd128_fma
#else
namespace {
// The one unit, named by a bit of its own (no Highway target bits here).
constexpr std::int64_t kSimd128 = 1;
}  // namespace

std::uint32_t IterateOn(std::int64_t target, Block& b, std::uint32_t budget) {
  return target == kSimd128 ? Iterate(b, budget) : 0;
}
std::vector<std::int64_t> Targets() { return {kSimd128}; }
const char* TargetName(std::int64_t target) {
  if (target != kSimd128) return "none";
#if defined(VELOMI_SIMD128_FMA)
  if (kMulAddFused) return "WASM_SIMD128_FMA";
#endif
  return "WASM_SIMD128";
}
std::int64_t CurrentTarget() { return kSimd128; }
void UseTarget(std::int64_t) {}
bool Wide() { return false; }
#endif

}  // namespace velomi::quadratic_lanes

#endif
