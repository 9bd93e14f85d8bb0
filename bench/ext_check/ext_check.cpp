// The software extended type against the x87 on random operands, to the last bit.
//
//   velomi_ext_check [--ops N] [--texts N] [--steps N] [--newton N] [--helix N] [--threads T] [--seed S]
//
// Every round draws operands of many kinds (normal across the whole exponent range, near 1, tiny,
// denormal, huge, sparse significands that make exact ties, pairs that cancel or sit 63 to 66
// binary places apart, doubles, integers, zeros, infinities, quiet and signalling NaNs) and checks
// addition, subtraction, multiplication, division, square root, the comparisons, conversion to
// and from double and to and from 64-bit integers. Then random decimal texts of up to 20
// characters (and halfway integers, denormal and overflow exponents) go through the parser and
// through strtold, and the lanes' escape-time step in double arithmetic (soft_quadratic.h, and its
// vector form quadratic_lanes.cpp on every vector unit the processor runs, step by step and along
// orbits) goes against the same step by the software type's operations, and the Newton lanes' step on unpacked
// values (soft_newton.h) and the Dubbelhelix lanes' step in double arithmetic (soft_helix.h)
// against the same steps by the software type's operations and by the x87, and the Newton step in
// double arithmetic on every vector unit (newton_lanes.cpp) and its operations against the x87.
// Prints the counts and the first mismatches; exits 1 on any mismatch.
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ext_decimal.h"
#include "core/soft_ext.h"
#include "core/x87_bits.h"
#include "engines/newton_lanes.h"
#include "engines/quadratic_lanes.h"
#include "engines/soft_helix.h"
#include "engines/soft_newton.h"
#include "engines/soft_quadratic.h"

#if !defined(__x86_64__) && !defined(__i386__)
#error "the check needs the x87 long double"
#endif

#if defined(VELOMI_SIMD128_CHECK)
namespace velomi::quadratic_lanes::simd128 {
std::uint32_t Iterate(Block& b, std::uint32_t budget);
}
namespace velomi::quadratic_lanes::simd128_fma {
std::uint32_t Iterate(Block& b, std::uint32_t budget);
}
#endif

namespace velomi {
namespace {

// The units the escape-time lanes are checked on: every vector unit the processor runs, and the
// page's step on WebAssembly's vectors (quadratic_simd128.cpp) in its two forms, Dekker's split and
// the fused multiply-add, built here for this processor.
constexpr std::int64_t kPageUnit = 0;
constexpr std::int64_t kPageFmaUnit = -1;
std::vector<std::int64_t> StepUnits() {
  std::vector<std::int64_t> units = quadratic_lanes::Targets();
#if defined(VELOMI_SIMD128_CHECK)
  units.push_back(kPageUnit);
  units.push_back(kPageFmaUnit);
#endif
  return units;
}
std::uint32_t IterateUnit(std::int64_t unit, quadratic_lanes::Block& b, std::uint32_t budget) {
#if defined(VELOMI_SIMD128_CHECK)
  if (unit == kPageUnit) return quadratic_lanes::simd128::Iterate(b, budget);
  if (unit == kPageFmaUnit) return quadratic_lanes::simd128_fma::Iterate(b, budget);
#endif
  return quadratic_lanes::IterateOn(unit, b, budget);
}
const char* UnitName(std::int64_t unit) {
  if (unit == kPageUnit) return "WASM_SIMD128";
  if (unit == kPageFmaUnit) return "WASM_SIMD128_FMA";
  return quadratic_lanes::TargetName(unit);
}

struct Rng {
  std::uint64_t s;
  std::uint64_t Next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
};

constexpr std::uint64_t kInt = SoftExt::kIntBit;

SoftExt Make(bool negative, int e, std::uint64_t m) {
  if (e <= 0) {  // denormal: no integer bit
    e = 0;
    m &= ~kInt;
  } else if (e >= 0x7FFF) {
    e = 0x7FFE;
    m |= kInt;
  } else {
    m |= kInt;
  }
  return SoftExt::FromBits(m, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | e));
}

std::uint64_t Sparse(Rng& r) {
  const int bits = 1 + r.Below(64);
  const std::uint64_t m = r.Next() | kInt;
  return bits == 64 ? m : m & ~((1ULL << (64 - bits)) - 1);
}

SoftExt Special(Rng& r) {
  const bool neg = r.Below(2) != 0;
  const std::uint16_t s = neg ? 0x8000 : 0;
  switch (r.Below(12)) {
    case 0: return SoftExt::Zero(neg);
    case 1: return SoftExt::Infinity(neg);
    case 2: return SoftExt::Indefinite();
    case 3: return SoftExt::FromBits(kInt | SoftExt::kQuietBit | (r.Next() >> 2), s | 0x7FFF);  // quiet NaN
    case 4: {
      std::uint64_t p = r.Next() >> 2;
      if (p == 0) p = 1;
      return SoftExt::FromBits(kInt | p, s | 0x7FFF);  // signalling NaN
    }
    case 5: return SoftExt::FromBits(~0ULL, s | 0x7FFE);  // the largest
    case 6: return SoftExt::FromBits(kInt, s | 1);        // the smallest normal
    case 7: return SoftExt::FromBits(1, s);               // the smallest denormal
    case 8: return SoftExt::FromBits(kInt - 1, s);        // the largest denormal
    case 9: return SoftExt::FromBits(kInt, s | 16383);    // 1
    case 10: return SoftExt::FromBits(kInt | (r.Next() >> 1), s | (16383 + 63));
    default: return SoftExt::FromBits(kInt, s | (16383 + r.Below(130) - 65));
  }
}

SoftExt Random(Rng& r) {
  const bool neg = r.Below(2) != 0;
  switch (r.Below(16)) {
    case 0: return Special(r);
    case 1: return Make(neg, 0, (r.Next() >> r.Below(64)) | 1);
    case 2: return Make(neg, 1 + r.Below(140), r.Next());
    case 3: return Make(neg, 0x7FFE - r.Below(140), r.Next());
    case 4:
    case 5: return Make(neg, 1 + r.Below(0x7FFE), r.Next());
    case 6:
    case 7:
    case 8:
    case 9: return Make(neg, 16383 + r.Below(141) - 70, r.Next());
    case 10:
    case 11: return Make(neg, 16383 + r.Below(141) - 70, Sparse(r));
    case 12: {
      const std::uint64_t bits = r.Next();
      double d = 0;
      std::memcpy(&d, &bits, 8);
      return SoftExt(d);
    }
    case 13: return SoftExt(static_cast<long long>(r.Next() >> r.Below(64)) * (neg ? -1 : 1));
    case 14: return Make(neg, 1 + r.Below(0x7FFE), Sparse(r));
    default: return Make(neg, r.Below(2) ? 1 + r.Below(80) : 0x7FFE - r.Below(80), Sparse(r));
  }
}

// A second operand, often related to the first so that sums cancel or round at a tie.
SoftExt Partner(Rng& r, SoftExt a) {
  const int e = a.SignExponent() & 0x7FFF;
  if (e == 0x7FFF || r.Below(3) != 0) return Random(r);
  const bool neg = r.Below(2) ? a.SignBit() : !a.SignBit();
  switch (r.Below(5)) {
    case 0: return Make(neg, e - 62 - r.Below(6), r.Below(2) ? kInt : Sparse(r));           // 62 to 67 places apart
    case 1: return Make(neg, e - r.Below(3), a.Significand() ^ (r.Next() >> r.Below(64)));  // cancels
    case 2: return Make(neg, e - r.Below(130), Sparse(r));
    case 3: return Make(neg, 16383 * 2 - e + r.Below(5) - 2, Sparse(r));  // products near 1
    default: return Make(neg, e + r.Below(9) - 4, Sparse(r));
  }
}

enum Op { kAdd, kSub, kMul, kDiv, kSqrt, kCmp, kToDouble, kFromDouble, kToInt, kFromInt, kOps };
const char* const kOpNames[kOps] = {"add",     "sub",       "mul",         "div",      "sqrt",
                                    "compare", "to double", "from double", "to int64", "from int64"};

struct Tally {
  std::atomic<std::uint64_t> count[kOps] = {};
  std::atomic<std::uint64_t> wrong[kOps] = {};
  std::atomic<std::uint64_t> texts{0}, wrongTexts{0};
  std::atomic<std::uint64_t> steps{0}, fastSteps{0}, wrongSteps{0};
  std::atomic<std::uint64_t> vectorSteps{0}, orbitSteps{0};
  std::atomic<std::uint64_t> newton{0}, fastNewton{0}, wrongNewton{0};
  std::atomic<std::uint64_t> newtonVectorSteps{0}, newtonOrbitSteps{0}, newtonOperations{0}, newtonRunSteps{0};
  std::atomic<std::uint64_t> helix{0}, fastHelix{0}, wrongHelix{0}, helixRoundings{0};
  std::atomic<std::uint64_t> helixVectorSteps{0}, helixOrbitSteps{0}, planePoints{0};
  std::atomic<std::uint64_t> helixGapStarts{0}, helixTieStarts{0}, helixSmallStarts{0}, helixCommonSteps{0};
  std::mutex printing;
  int printed = 0;
};

void Report(Tally& t, Op op, SoftExt a, SoftExt b, const char* what, std::uint64_t want, std::uint64_t got) {
  t.wrong[op].fetch_add(1, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(t.printing);
  if (t.printed++ >= 20) return;
  std::printf("MISMATCH %s: a=%04x:%016" PRIx64 " b=%04x:%016" PRIx64 " %s x87=%016" PRIx64 " soft=%016" PRIx64 "\n",
              kOpNames[op], a.SignExponent(), a.Significand(), b.SignExponent(), b.Significand(), what, want, got);
}

void CheckExt(Tally& t, Op op, SoftExt a, SoftExt b, long double want, SoftExt got) {
  const SoftExt w = FromX87(want);
  if (!SameBits(w, got)) {
    char what[64];
    std::snprintf(what, sizeof what, "x87 se=%04x soft se=%04x", w.SignExponent(), got.SignExponent());
    Report(t, op, a, b, what, w.Significand(), got.Significand());
  }
}

std::uint64_t Bits(double d) {
  std::uint64_t u = 0;
  std::memcpy(&u, &d, 8);
  return u;
}

void Operations(Tally& t, std::uint64_t seed, std::uint64_t rounds) {
  Rng r{seed};
  std::uint64_t local[kOps] = {};
  for (std::uint64_t i = 0; i < rounds; ++i) {
    const SoftExt a = Random(r);
    const SoftExt b = Partner(r, a);
    const long double na = ToX87(a), nb = ToX87(b);
    CheckExt(t, kAdd, a, b, na + nb, a + b);
    CheckExt(t, kSub, a, b, na - nb, a - b);
    CheckExt(t, kMul, a, b, na * nb, a * b);
    CheckExt(t, kDiv, a, b, na / nb, a / b);
    CheckExt(t, kSqrt, a, b, std::sqrt(na), Sqrt(a));
    const unsigned wantCmp =
        (na < nb) | (na == nb) << 1 | (na <= nb) << 2 | (na > nb) << 3 | (na >= nb) << 4 | (na != nb) << 5;
    const unsigned gotCmp = (a < b) | (a == b) << 1 | (a <= b) << 2 | (a > b) << 3 | (a >= b) << 4 | (a != b) << 5;
    if (wantCmp != gotCmp) Report(t, kCmp, a, b, "flags", wantCmp, gotCmp);
    const double wd = static_cast<double>(na), gd = a.ToDouble();
    if (Bits(wd) != Bits(gd)) Report(t, kToDouble, a, b, "", Bits(wd), Bits(gd));
    const std::uint64_t dbits = r.Below(4) == 0 ? Bits(b.ToDouble()) : r.Next();
    double d = 0;
    std::memcpy(&d, &dbits, 8);
    CheckExt(t, kFromDouble, a, b, static_cast<long double>(d), SoftExt(d));
    // llrint gives the integer-indefinite value where the result does not fit.
    const auto want = static_cast<std::int64_t>(std::llrint(na));
    const std::int64_t got = a.ToInt64().value_or(INT64_MIN);
    if (want != got) Report(t, kToInt, a, b, "", static_cast<std::uint64_t>(want), static_cast<std::uint64_t>(got));
    const auto n = static_cast<long long>(r.Next() >> r.Below(64)) * (r.Below(2) ? -1 : 1);
    CheckExt(t, kFromInt, a, b, static_cast<long double>(n), SoftExt(n));
    for (auto& c : local) ++c;
  }
  for (int op = 0; op < kOps; ++op) t.count[op].fetch_add(local[op]);
}

// A double of magnitude 2^e with two to four bits set in its significand, at random places: their
// squares and products end early, so that sums of them land exactly on, or a few bits beside, the
// midpoints of the 64-bit grid.
double FewBits(Rng& r, int e) {
  std::uint64_t m = 1ULL << 52;
  for (int k = 1 + r.Below(3); k > 0; --k) m |= 1ULL << r.Below(52);
  return std::ldexp(static_cast<double>(m), e - 52) * (r.Below(2) ? -1 : 1);
}

// A double for the lanes' step: ordinary magnitudes, sparse significands (exact ties), values near
// the others (cancellation), and now and then one outside the fast form's range.
double StepOperand(Rng& r, double near) {
  const bool neg = r.Below(2) != 0;
  std::uint64_t bits = 0;
  switch (r.Below(8)) {
    case 0: {  // near the other operand: cancels
      double v = near * (r.Below(2) ? 1 : -1);
      std::uint64_t b = 0;
      std::memcpy(&b, &v, 8);
      b ^= r.Next() >> (12 + r.Below(52));
      std::memcpy(&v, &b, 8);
      return v;
    }
    case 1:
      bits = (static_cast<std::uint64_t>(1023 - 3 + r.Below(5)) << 52) | (Sparse(r) >> 11 & ((1ULL << 52) - 1));
      break;
    case 2: bits = (static_cast<std::uint64_t>(1 + r.Below(2046)) << 52) | (r.Next() >> 12); break;
    case 3: bits = (static_cast<std::uint64_t>(1023 - 420 + r.Below(840)) << 52) | (r.Next() >> 12); break;
    default: bits = (static_cast<std::uint64_t>(1023 - 30 + r.Below(32)) << 52) | (r.Next() >> 12); break;
  }
  double v = 0;
  std::memcpy(&v, &bits, 8);
  return neg ? -v : v;
}

// R64(v^2) of v = 1 + c 2^-52 (0 <= c < 2^50), as its 64-bit significand: 2^63 + 2^12 c +
// round(c^2 / 2^41), ties to even.
std::uint64_t SquareSignificand(std::uint64_t c) {
  const SoftU128 cc = static_cast<SoftU128>(c) * c;
  std::uint64_t low = static_cast<std::uint64_t>(cc >> 41);
  const SoftU128 rest = cc & ((static_cast<SoftU128>(1) << 41) - 1);
  const SoftU128 half = static_cast<SoftU128>(1) << 40;
  if (rest > half || (rest == half && (low & 1) != 0)) ++low;
  return (1ULL << 63) + (c << 12) + low;
}

// A start z = (x, y) whose squares lie 2^A apart (A even, 42 to 62: around the bound on their gap)
// and whose difference R64(x^2) - R64(y^2) is within a few of the small square's last bits of a
// midpoint of the 64-bit grid, with the larger square's last bits placed so that the stored
// difference depends on which way that tie goes. Only an exact sum of the two squares' rests gets
// it right; random operands come this near once in about 2^40 draws. The constant is too small to
// hide a wrong difference.
// The small square of a gap of `gap` binary places (14 to 63): v = 1 + c 2^-52 with the low `gap`
// bits of R64(v^2) within a few units of 2^12 of a half; returns c.
std::uint64_t SmallSquare(Rng& r, int gap) {
  const std::uint64_t top = 1ULL << (gap - 13);
  std::int64_t d = 0;
  for (int k = 0; k < 4; ++k) {
    const std::uint64_t m = SquareSignificand(top + static_cast<std::uint64_t>(d));
    const std::uint64_t off = (m - (1ULL << (gap - 1))) & ((1ULL << gap) - 1);  // m - half, mod 2^gap
    const std::int64_t signedOff =
        off >= (1ULL << (gap - 1)) ? static_cast<std::int64_t>(off - (1ULL << gap)) : static_cast<std::int64_t>(off);
    d -= signedOff >> 12;
  }
  d += static_cast<std::int64_t>(r.Below(5)) - 2;
  return top + static_cast<std::uint64_t>(d);
}

void GapStart(Rng& r, double& zRe, double& zIm, double& cRe, double& cIm) {
  const int gap = 42 + 2 * r.Below(11);
  const std::uint64_t c = SmallSquare(r, gap);
  const std::uint64_t my = SquareSignificand(c);
  const std::uint64_t j = my >> gap;  // the small square in the large one's 64-bit units, rounded down
  // The large square: u = 1 + c' 2^-52 with the low 11 bits of R64(u^2) - j at the stored midpoint.
  const std::uint64_t want = (j + 1024 + static_cast<std::uint64_t>(r.Below(2))) & 2047;
  std::uint64_t cx = 0;
  for (int tries = 0; tries < 64; ++tries) {
    const double q = static_cast<double>((1ULL << 38) + (r.Next() >> 30));
    cx = static_cast<std::uint64_t>(std::sqrt((q * 2048 + static_cast<double>(want)) * 0x1p41));
    for (int k = -3; k <= 3; ++k) {
      if (((SquareSignificand(cx + k) - j) & 2047) == want) {
        cx += static_cast<std::uint64_t>(k);
        tries = 64;
        break;
      }
    }
  }
  const int e = -2 + r.Below(3);
  const double big = std::ldexp(1.0 + static_cast<double>(cx) * 0x1p-52, e) * (r.Below(2) ? -1 : 1);
  const double small = std::ldexp(1.0 + static_cast<double>(c) * 0x1p-52, e - gap / 2) * (r.Below(2) ? -1 : 1);
  const bool swap = r.Below(2) != 0;
  zRe = swap ? small : big;
  zIm = swap ? big : small;
  cRe = FewBits(r, -300 - r.Below(90));
  cIm = FewBits(r, -2 - r.Below(60));
}

// A start for the lanes' step aimed at the rare edges: squares whose exponents lie 30 to 64 apart
// (around the bound on their gap) with short significands, so that the small one's last bits
// decide a 64-bit tie of the difference, and a constant too small to hide it; values just inside
// and just outside the magnitudes the fast forms take; constants whose sum with the squares'
// difference lands on or beside a midpoint of the 64-bit grid.
void EdgeStart(Rng& r, double& zRe, double& zIm, double& cRe, double& cIm) {
  auto tiny = [&r] { return FewBits(r, -300 - r.Below(90)); };
  switch (r.Below(3)) {
    case 0: {
      const int e = -4 + r.Below(6);
      const double big = FewBits(r, e), small = FewBits(r, e - 15 - r.Below(18));
      zRe = r.Below(2) ? big : small;
      zIm = zRe == big ? small : big;
      cRe = tiny();
      cIm = r.Below(2) ? tiny() : FewBits(r, e - r.Below(60));
      return;
    }
    case 1: {
      auto edge = [&r] { return FewBits(r, (r.Below(2) ? 1 : -1) * (398 + r.Below(5)) - r.Below(2)); };
      zRe = edge();
      zIm = r.Below(2) ? edge() : zRe * std::ldexp(1.0, r.Below(9) - 4);
      cRe = r.Below(2) ? edge() : FewBits(r, -2 + r.Below(3));
      cIm = r.Below(2) ? edge() : FewBits(r, -2 + r.Below(3));
      return;
    }
    default: {
      const int e = -3 + r.Below(4);
      zRe = FewBits(r, e);
      zIm = FewBits(r, e - r.Below(12));
      const double d = zRe * zRe - zIm * zIm;
      const int de = std::ilogb(d == 0 ? 1.0 : d);
      cRe = FewBits(r, de - r.Below(70));
      cIm = FewBits(r, std::ilogb(2 * zRe * zIm) - r.Below(70));
      return;
    }
  }
}

// The step with fused multiply-add, compiled for processors that have it.
__attribute__((target("fma"))) bool FmaStep(double& zRe, double& zIm, double cRe, double cIm, double& t1, double& t2) {
  return soft_quadratic::Step<true>(zRe, zIm, cRe, cIm, t1, t2);
}

constexpr int kBlock = quadratic_lanes::kLanes;

// The generic step (the software type's operations), as the lanes' pixel forms it.
void GenericStep(double& zRe, double& zIm, double cRe, double cIm) {
  const SoftExt x = zRe, y = zIm;
  const SoftExt yx = y * x;
  const double g2 = (yx + yx).ToDouble();
  const double g1 = (x * x - y * y).ToDouble();
  zRe = (SoftExt(g1) + SoftExt(cRe)).ToDouble();
  zIm = (SoftExt(g2) + SoftExt(cIm)).ToDouble();
}

void Mismatch(Tally& t, const char* what, std::int64_t target, const quadratic_lanes::Block& in, int lane, double gotRe,
              double gotIm, double wantRe, double wantIm) {
  (std::strncmp(what, "helix", 5) == 0 ? t.wrongHelix : t.wrongSteps).fetch_add(1);
  std::lock_guard<std::mutex> lock(t.printing);
  if (t.printed++ < 20) {
    std::printf("MISMATCH %s (%s) lane %d: z=(%a, %a) c=(%a, %a): vectors %a %a, generic %a %a\n", what,
                UnitName(target), lane, in.zRe[lane], in.zIm[lane], in.cRe[lane], in.cIm[lane], gotRe, gotIm, wantRe,
                wantIm);
  }
}

// Steps gathered for the vector lanes: the inputs and the generic operations' results.
struct Gathered {
  quadratic_lanes::Block in{};
  double wantRe[kBlock] = {}, wantIm[kBlock] = {}, wantPrevRe[kBlock] = {}, wantPrevIm[kBlock] = {};
  int n = 0;
};

// One step of a block on every vector unit against the generic operations: where a lane is not
// pending its result is theirs, and a pending lane is left as it was. (The Dubbelhelix step leaves
// its intermediate in prev, which the gathered steps hold in wantPrev.)
template <bool kHelix = false>
std::uint64_t CheckBlock(Tally& t, const Gathered& g) {
  std::uint64_t all = 0;
  for (const std::int64_t target : kHelix ? quadratic_lanes::Targets() : StepUnits()) {
    quadratic_lanes::Block b = g.in;
    const std::uint32_t r = kHelix ? quadratic_lanes::IterateHelixOn(target, b, 1) : IterateUnit(target, b, 1);
    std::uint64_t applied = 0;
    for (int l = 0; l < kBlock; ++l) {
      const bool pending = b.pending[l] != 0;
      const double wantRe = pending ? g.in.zRe[l] : g.wantRe[l], wantIm = pending ? g.in.zIm[l] : g.wantIm[l];
      const double wantPrevRe = pending ? g.in.prevRe[l] : kHelix ? g.wantPrevRe[l] : g.in.zRe[l];
      const double wantPrevIm = pending ? g.in.prevIm[l] : kHelix ? g.wantPrevIm[l] : g.in.zIm[l];
      applied += pending ? 0 : 1;
      if (r != 1 || Bits(b.zRe[l]) != Bits(wantRe) || Bits(b.zIm[l]) != Bits(wantIm) ||
          Bits(b.prevRe[l]) != Bits(wantPrevRe) || Bits(b.prevIm[l]) != Bits(wantPrevIm))
        Mismatch(t, kHelix ? "helix vector step" : "vector step", target, g.in, l, b.zRe[l], b.zIm[l], wantRe, wantIm);
    }
    (kHelix ? t.helixVectorSteps : t.vectorSteps).fetch_add(applied);
    all += applied;
  }
  return all;
}

// Orbits of a block on every vector unit, many steps at a time, against as many generic steps:
// the constants are points of the plane near the set and its edge, the budgets random.
void Orbits(Tally& t, std::uint64_t seed, std::uint64_t count) {
  Rng r{seed ^ 0x0EB17ULL};
  std::uint64_t done = 0;
  while (done < count) {
    quadratic_lanes::Block start{};
    for (int l = 0; l < kBlock; ++l) {
      const double scale = std::ldexp(1.0, -static_cast<int>(r.Below(48)));
      start.cRe[l] = -0.7436447860 + (static_cast<double>(r.Next() >> 11) * 0x1p-53 - 0.5) * scale;
      start.cIm[l] = 0.1318252536 + (static_cast<double>(r.Next() >> 11) * 0x1p-53 - 0.5) * scale;
      if (r.Below(4) == 0) start.cRe[l] = -2.5 + 3.5 * (static_cast<double>(r.Next() >> 11) * 0x1p-53);
      start.zRe[l] = start.cRe[l];
      start.zIm[l] = start.cIm[l];
      start.live[l] = r.Below(16) == 0 ? 0 : ~std::uint64_t{0};
    }
    const auto budget = static_cast<std::uint32_t>(1 + r.Below(400));
    std::uint64_t lanes = 0;
    for (const std::int64_t target : StepUnits()) {
      quadratic_lanes::Block b = start;
      const std::uint32_t steps = IterateUnit(target, b, budget);
      bool ok = steps >= 1 && steps <= budget;
      for (int l = 0; l < kBlock && ok; ++l) {
        if (start.live[l] == 0) continue;
        double re = start.zRe[l], im = start.zIm[l], prevRe = 0, prevIm = 0;
        const std::uint32_t n = b.pending[l] != 0 ? steps - 1 : steps;
        for (std::uint32_t k = 0; k < n; ++k) {
          prevRe = re;
          prevIm = im;
          GenericStep(re, im, start.cRe[l], start.cIm[l]);
          // No lane is carried past a step where it may have escaped.
          if (k + 1 < steps && !(re * re + im * im < 3.999999999999995)) ok = false;
        }
        lanes += n;
        if (!ok || Bits(b.zRe[l]) != Bits(re) || Bits(b.zIm[l]) != Bits(im) ||
            (n > 0 && (Bits(b.prevRe[l]) != Bits(prevRe) || Bits(b.prevIm[l]) != Bits(prevIm)))) {
          Mismatch(t, "vector orbit", target, start, l, b.zRe[l], b.zIm[l], re, im);
          ok = false;
        }
      }
    }
    done += lanes + 1;
  }
  t.orbitSteps.fetch_add(done);
}

// The lanes' step in double arithmetic (with and, where the processor has it, without fused
// multiply-add) against the same step by the software type's operations; every block of steps
// goes through the vector lanes as well, on every vector unit the processor runs.
void Steps(Tally& t, std::uint64_t seed, std::uint64_t count) {
  Rng r{seed ^ 0xA5A5A5A5ULL};
  std::uint64_t fast = 0;
  const bool hasFma = __builtin_cpu_supports("fma") != 0;
  Gathered block;
  double zRe = 0.1, zIm = 0.2, cRe = -0.7, cIm = 0.2;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (r.Below(16) != 0 && std::fabs(zRe) < 2 && std::fabs(zIm) < 2) {
      // continue an orbit (as the lanes do), now and then with a fresh constant
      if (r.Below(64) == 0) cRe = StepOperand(r, zRe), cIm = StepOperand(r, zIm);
    } else if (r.Below(4) == 0) {
      GapStart(r, zRe, zIm, cRe, cIm);
    } else if (r.Below(2) == 0) {
      EdgeStart(r, zRe, zIm, cRe, cIm);
    } else {
      zRe = StepOperand(r, 1.0);
      zIm = StepOperand(r, zRe);
      cRe = StepOperand(r, zRe * zRe - zIm * zIm);
      cIm = StepOperand(r, 2 * zRe * zIm);
    }
    double fr = zRe, fi = zIm, f1 = 0, f2 = 0;
    const bool used = soft_quadratic::Step<false>(fr, fi, cRe, cIm, f1, f2);
    if (hasFma) {
      double hr = zRe, hi = zIm, h1 = 0, h2 = 0;
      const bool fmaUsed = FmaStep(hr, hi, cRe, cIm, h1, h2);
      if (fmaUsed != used ||
          (used && (Bits(h1) != Bits(f1) || Bits(h2) != Bits(f2) || Bits(hr) != Bits(fr) || Bits(hi) != Bits(fi)))) {
        t.wrongSteps.fetch_add(1);
        std::lock_guard<std::mutex> lock(t.printing);
        if (t.printed++ < 20) {
          std::printf("MISMATCH fma step z=(%a, %a) c=(%a, %a): fma %a %a %a %a, without %a %a %a %a\n", zRe, zIm, cRe,
                      cIm, h1, h2, hr, hi, f1, f2, fr, fi);
        }
      }
    }
    const SoftExt x = zRe, y = zIm;
    const SoftExt yx = y * x;
    const double g2 = (yx + yx).ToDouble();
    const double g1 = (x * x - y * y).ToDouble();
    const double gr = (SoftExt(g1) + SoftExt(cRe)).ToDouble();
    const double gi = (SoftExt(g2) + SoftExt(cIm)).ToDouble();
    const int slot = block.n++;
    block.in.zRe[slot] = zRe;
    block.in.zIm[slot] = zIm;
    block.in.cRe[slot] = cRe;
    block.in.cIm[slot] = cIm;
    block.in.prevRe[slot] = cRe;  // anything: kept where the step does not apply
    block.in.prevIm[slot] = -cIm;
    block.in.live[slot] = ~std::uint64_t{0};
    block.wantRe[slot] = gr;
    block.wantIm[slot] = gi;
    if (block.n == kBlock) {
      CheckBlock(t, block);
      block = Gathered{};
    }
    if (used) {
      ++fast;
      if (Bits(f1) != Bits(g1) || Bits(f2) != Bits(g2) || Bits(fr) != Bits(gr) || Bits(fi) != Bits(gi)) {
        t.wrongSteps.fetch_add(1);
        std::lock_guard<std::mutex> lock(t.printing);
        if (t.printed++ < 20) {
          std::printf("MISMATCH step z=(%a, %a) c=(%a, %a): fast %a %a %a %a, generic %a %a %a %a\n", zRe, zIm, cRe,
                      cIm, f1, f2, fr, fi, g1, g2, gr, gi);
        }
      }
    }
    zRe = gr;
    zIm = gi;
  }
  t.steps.fetch_add(count);
  t.fastSteps.fetch_add(fast);
}

__attribute__((target("fma"))) bool FmaHelix(double& zRe, double& zIm, double cRe, double cIm, double& pr, double& pi) {
  return soft_helix::Step<true>(zRe, zIm, cRe, cIm, pr, pi);
}

// The Dubbelhelix step of the lanes on either extended type: T is SoftExt or the x87 long double.
template <typename T>
void GenericHelix(double& zRe, double& zIm, double cRe, double cIm, double& prevRe, double& prevIm) {
  const T x = zRe, y = zIm, one = 1.0;
  prevRe = static_cast<double>((one - x) * x - y * y);
  prevIm = static_cast<double>((one - x) * y + y * x);
  const T a = prevRe, b = prevIm, cr = cRe, ci = cIm;
  zRe = static_cast<double>(a * cr - b * ci);
  zIm = static_cast<double>(b * cr + ci * a);
}

// An iterate for the Dubbelhelix step: the plane of its pictures, values near 1 (1 - x cancels),
// near 2^-11 and 2^62 (where 1 - x stops being exact in 64 bits), parts far apart, sparse
// significands (exact ties) and now and then anything at all.
double HelixOperand(Rng& r, double other) {
  const bool neg = r.Below(2) != 0;
  std::uint64_t bits = 0;
  switch (r.Below(12)) {
    case 0: {  // near 1
      double v = 1.0;
      std::uint64_t b = 0;
      std::memcpy(&b, &v, 8);
      b -= r.Next() >> (12 + r.Below(52));
      std::memcpy(&v, &b, 8);
      return r.Below(4) == 0 ? 2 - v : v;
    }
    case 1: bits = static_cast<std::uint64_t>(1023 - 12 + r.Below(3)) << 52 | (r.Next() >> 12); break;
    case 2: bits = static_cast<std::uint64_t>(1023 + 61 + r.Below(2)) << 52 | (r.Next() >> 12); break;
    case 3: bits = (static_cast<std::uint64_t>(1 + r.Below(2046)) << 52) | (r.Next() >> 12); break;
    case 4: return StepOperand(r, other);
    case 5:
      bits = (static_cast<std::uint64_t>(1023 - 8 + r.Below(10)) << 52) | (Sparse(r) >> 11 & ((1ULL << 52) - 1));
      break;
    case 6:
    case 7: return FewBits(r, -12 + r.Below(14));
    default: bits = (static_cast<std::uint64_t>(1023 - 12 + r.Below(14)) << 52) | (r.Next() >> 12); break;
  }
  double v = 0;
  std::memcpy(&v, &bits, 8);
  return neg ? -v : v;
}

// The 64-bit significand and the exponent of R64((1 - x) x), by the software type's operations.
std::uint64_t HelixSignificand(double x, int& exponent) {
  const SoftExt h = (SoftExt(1.0) - SoftExt(x)) * SoftExt(x);
  exponent = (h.SignExponent() & SoftExt::kExpMask) - SoftExt::kBias;
  return h.Significand();
}

// A start aimed at the bound on the gap between the two terms of the Dubbelhelix's first sum,
// R((1 - x) x) - R(y y): their exponents lie 35 to 54 apart (around the bound, 37, and beyond it,
// where an inexact sum of their rests shows within some ten places), the small square's last bits within a
// few units of a half of the large one's 64-bit grid, and the large one's last 11 bits placed so
// that the stored difference depends on which way that half goes (as GapStart does for the
// escape-time step's squares). x is small (2^-11 to 2^-2), so that y stays within 2^17 of the
// difference, as the lanes' test asks.
bool HelixGapStart(Rng& r, double& zRe, double& zIm) {
  const int big = -3 - r.Below(9);  // the exponent of R((1 - x) x)
  const int gap = 35 + ((big + 35) & 1) + 2 * r.Below(10);
  const std::uint64_t c = SmallSquare(r, gap);
  const std::uint64_t j = SquareSignificand(c) >> gap;
  const std::uint64_t want = (j + 1024 + static_cast<std::uint64_t>(r.Below(2))) & 2047;
  zIm = std::ldexp(1.0 + static_cast<double>(c) * 0x1p-52, (big - gap) / 2) * (r.Below(2) ? -1 : 1);
  for (int tries = 0; tries < 20000; ++tries) {
    const double x = std::ldexp(1.0 + static_cast<double>(r.Next() >> 11) * 0x1p-53, big);
    int e = 0;
    const std::uint64_t m = HelixSignificand(x, e);
    if (e == big && ((m - j) & 2047) == want) {
      zRe = x;
      return true;
    }
  }
  zRe = std::ldexp(1.3, big);  // not found: some start of the same size
  return false;
}

// Starts x = 2^p (1 + 2^-a + 2^-b) (and their negatives) for which the three-term sum of
// R((1 - x) x) lies exactly on a midpoint of the 64-bit grid with a non-zero rest beyond it that
// points away from the even neighbour: only the rest decides the rounding, and a rounding with
// ties to even gets it wrong. Found once by the error-free sums themselves; each with both
// roundings, h + k g (the right one) and h + k' g.
struct HelixTie {
  double x, h, right, wrong;
};
const std::vector<HelixTie>& HelixTies() {
  static const std::vector<HelixTie> ties = [] {
    std::vector<HelixTie> found;
    for (int p = -11; p <= 0; ++p)
      for (int a = 1; a < 52; ++a)
        for (int b = a + 1; b <= 52; ++b) {
          const double x = std::ldexp(1.0 + std::ldexp(1.0, -a) + std::ldexp(1.0, -b), p);
          for (const double v : {x, -x}) {
            double pp = 0, e = 0, sum = 0, t = 0, t2 = 0, e2 = 0, h = 0, m0 = 0, m = 0, l = 0;
            soft_quadratic::TwoProduct<false>(v, v, soft_quadratic::Split(v), soft_quadratic::Split(v), pp, e);
            soft_quadratic::TwoSum(v, -pp, sum, t);
            soft_quadratic::TwoSum(t, -e, t2, e2);
            soft_quadratic::TwoSum(sum, t2, h, m0);
            soft_quadratic::TwoSum(m0, e2, m, l);
            if (h == 0 || l == 0) continue;
            const double g = soft_helix::Spacing(h, m), q = m / g, even = std::nearbyint(q);
            if (std::fabs(q - std::trunc(q)) != 0.5 || (even > q) == (l > 0)) continue;
            found.push_back({v, h, (even + (l > 0 ? 1 : -1)) * g, even * g});
          }
        }
    return found;
  }();
  return ties;
}

// y such that the stored R(right - R(y y)) and R(wrong - R(y y)) differ, for two 64-bit values
// of R((1 - x) x) (a few in a thousand of y draw that); false where none is found.
bool ShowingY(Rng& r, const SoftExt& right, const SoftExt& wrong, int e, double& zIm) {
  for (int tries = 0; tries < 8192; ++tries) {
    const double y = std::ldexp(1.0 + static_cast<double>(r.Next() >> 11) * 0x1p-53, (e - 20 - r.Below(12)) / 2);
    const SoftExt yy = SoftExt(y) * SoftExt(y);
    if ((right - yy).ToDouble() == (wrong - yy).ToDouble()) continue;
    zIm = r.Below(2) ? -y : y;
    return true;
  }
  return false;
}

// A start at such a tie, with y that shows which way it went.
bool HelixTieStart(Rng& r, double& zRe, double& zIm) {
  const std::vector<HelixTie>& ties = HelixTies();
  if (ties.empty()) return false;
  const HelixTie& tie = ties[r.Below(static_cast<int>(ties.size()))];
  zRe = tie.x;
  return ShowingY(r, SoftExt(tie.h) + SoftExt(tie.right), SoftExt(tie.h) + SoftExt(tie.wrong), std::ilogb(tie.h), zIm);
}

// A start with |x| < 2^-11, where 1 - x is not exact in 64 bits: x an odd multiple of 2^-65 (or
// 2^-64 below zero), a tie of the 64-bit grid of 1 - x, and y that shows whether R(1 - x) went to
// the even neighbour or the other.
bool HelixSmallStart(Rng& r, double& zRe, double& zIm) {
  const bool negative = r.Below(2) != 0;
  const double unit = negative ? 0x1p-64 : 0x1p-65;
  const auto k = static_cast<double>((r.Next() >> (12 + r.Below(40))) | 1);
  const double x = (negative ? -k : k) * unit;
  if (!(std::fabs(x) < 0x1p-11) || x == 0) return false;
  const SoftExt one(1.0), sx(x);
  const SoftExt right = (one - sx) * sx;
  // 1 - x lies halfway between 1 - (x - unit) and 1 - (x + unit), both on its grid: the wrong
  // rounding is the one R(1 - x) is not.
  const SoftExt below = one - SoftExt(x - unit), above = one - SoftExt(x + unit);
  const SoftExt wrong = ((one - sx) == below ? above : below) * sx;
  zRe = x;
  return ShowingY(r, right, wrong, std::ilogb(x), zIm);
}

// The range where the Dubbelhelix lanes take their cheapest form (every lane of a vector in it):
// x in [-1, -2^-10] or [2^-10, 1/2], |y| in [2^-18, 4).
bool InCommonRange(double x, double y) {
  const double ax = std::fabs(x), ay = std::fabs(y);
  return x >= -1 && x <= 0.5 && ax >= 0x1p-10 && ay >= 0x1p-18 && ay < 4;
}

// An x for that form: short significands (exact ties of the 64-bit rounding of x (1 - x)), any
// significand (2^-12 up, across the lower end), the ends of the range and their neighbours, and x
// where x (1 - x) is near a power of two (either side).
double CommonX(Rng& r) {
  const bool neg = r.Below(2) != 0;
  switch (r.Below(6)) {
    case 0:
    case 1: return std::fabs(FewBits(r, -10 + r.Below(neg ? 10 : 9))) * (neg ? -1 : 1);
    case 2: return std::ldexp(1.0 + static_cast<double>(r.Next() >> 11) * 0x1p-53, -12 + r.Below(12)) * (neg ? -1 : 1);
    case 3: {
      const double ends[] = {0x1p-10, -0x1p-10, 0x1p-11, -0x1p-11, 0.5, -1.0};
      double x = ends[r.Below(6)];
      for (int k = r.Below(4); k > 0; --k) x = std::nextafter(x, r.Below(2) ? 2.0 : -2.0);
      return x;
    }
    case 4: {
      // x (1 - x) = s 2^-k: x = (1 - sqrt(1 - 4 s 2^-k)) / 2, a few units off.
      const long double v = std::ldexp(neg ? -1.0L : 1.0L, -(2 + r.Below(10)));
      double x = static_cast<double>((1 - std::sqrt(1 - 4 * v)) / 2);
      for (int k = r.Below(3); k > 0; --k) x = std::nextafter(x, r.Below(2) ? 2.0 : -2.0);
      return x;
    }
    default: return std::ldexp(1.0 + static_cast<double>(r.Next() >> 11) * 0x1p-53, -10 + r.Below(9)) * (neg ? -1 : 1);
  }
}

// A y for x: where x (1 - x) > 0, near its square root (the first sum cancels and the stored a shows
// the last bits of R((1 - x) x)); one whose square shows R((1 - x) x) against either 64-bit
// neighbour; any; short; the ends of the range and their neighbours.
double CommonY(Rng& r, double x) {
  const bool neg = r.Below(2) != 0;
  const SoftExt right = (SoftExt(1.0) - SoftExt(x)) * SoftExt(x);
  const double h = right.ToDouble();
  switch (r.Below(6)) {
    case 0:
      if (h > 0)
        return std::sqrt(h) * (1 - std::ldexp(static_cast<double>(r.Next() >> 11) * 0x1p-53, -(10 + r.Below(6))));
      break;
    case 1: {
      const int e = std::ilogb(h);
      double y = 0;
      if (ShowingY(r, right, right + SoftExt(std::ldexp(r.Below(2) ? 1.0 : -1.0, e - 63)), e, y)) return y;
      break;
    }
    case 2: return std::fabs(FewBits(r, -18 + r.Below(20))) * (neg ? -1 : 1);
    case 3: {
      double y = r.Below(2) ? 0x1p-18 : 4.0;
      for (int k = r.Below(4); k > 0; --k) y = std::nextafter(y, r.Below(2) ? 8.0 : 0.0);
      return neg ? -y : y;
    }
    default: break;
  }
  return std::ldexp(1.0 + static_cast<double>(r.Next() >> 11) * 0x1p-53, -18 + r.Below(20)) * (neg ? -1 : 1);
}

// A block of Dubbelhelix steps in that range on every vector unit against the generic operations:
// most blocks wholly in it, a quarter with lanes just outside (which must take the general form).
void HelixCommonBlock(Tally& t, Rng& r) {
  Gathered g;
  const bool pure = r.Below(4) != 0;
  for (int l = 0; l < kBlock; ++l) {
    double x = 0, y = 0;
    do {
      x = CommonX(r);
      y = CommonY(r, x);
    } while (pure && !InCommonRange(x, y));
    const bool usual = r.Below(8) != 0;
    const double cRe = usual ? 0.85 : HelixOperand(r, x), cIm = usual ? 0.6 : HelixOperand(r, y);
    double gr = x, gi = y, gpr = 0, gpi = 0, xr = x, xi = y, xpr = 0, xpi = 0;
    GenericHelix<SoftExt>(gr, gi, cRe, cIm, gpr, gpi);
    GenericHelix<long double>(xr, xi, cRe, cIm, xpr, xpi);
    if (Bits(gr) != Bits(xr) || Bits(gi) != Bits(xi) || Bits(gpr) != Bits(xpr) || Bits(gpi) != Bits(xpi)) {
      t.wrongHelix.fetch_add(1);
      std::lock_guard<std::mutex> lock(t.printing);
      if (t.printed++ < 20) std::printf("MISMATCH helix generic against x87: z=(%a, %a) c=(%a, %a)\n", x, y, cRe, cIm);
    }
    g.in.zRe[l] = x;
    g.in.zIm[l] = y;
    g.in.cRe[l] = cRe;
    g.in.cIm[l] = cIm;
    g.in.prevRe[l] = cRe;
    g.in.prevIm[l] = -cIm;
    g.in.live[l] = ~std::uint64_t{0};
    g.wantRe[l] = gr;
    g.wantIm[l] = gi;
    g.wantPrevRe[l] = gpr;
    g.wantPrevIm[l] = gpi;
  }
  t.helixCommonSteps.fetch_add(CheckBlock<true>(t, g), std::memory_order_relaxed);
}

// The step's 64-bit roundings of three-term sums, R((1 - x) x), against the software type's, on
// their own: most of their last bits vanish in the stores that follow, so the whole step would
// seldom show a fault in them.
void HelixRoundings(Tally& t, Rng& r) {
  const std::vector<HelixTie>& ties = HelixTies();
  const double x = r.Below(8) == 0 && !ties.empty() ? ties[r.Below(static_cast<int>(ties.size()))].x
                   : r.Below(2)                     ? FewBits(r, -11 + r.Below(13))
                                                    : HelixOperand(r, 1.0);
  const double y = r.Below(2) ? FewBits(r, -11 + r.Below(13)) : HelixOperand(r, x);
  const double a = std::fabs(x);
  if (!(a >= 0x1p-11 && a < 0x1p62)) return;
  for (const double z : {x, y}) {
    double p = 0, e = 0, h = 0, k = 0;
    soft_quadratic::TwoProduct<false>(x, z, soft_quadratic::Split(x), soft_quadratic::Split(z), p, e);
    if (!soft_helix::Three(z, p, e, h, k)) continue;
    const SoftExt want = (SoftExt(1.0) - SoftExt(x)) * SoftExt(z), got = SoftExt(h) + SoftExt(k);
    t.helixRoundings.fetch_add(1, std::memory_order_relaxed);
    if (SameBits(want, got)) continue;
    t.wrongHelix.fetch_add(1);
    std::lock_guard<std::mutex> lock(t.printing);
    if (t.printed++ < 20) std::printf("MISMATCH helix rounding (1 - x) z, x=%a z=%a: %a + %a\n", x, z, h, k);
  }
}

// The set-up of a pixel's point in double arithmetic, Store(s * step + offset), against the
// software type's operations and the x87: scan positions of any 16-bit value, steps and offsets
// of all sizes, offsets near the product (cancellation) and short significands (ties).
void PlanePoints(Tally& t, Rng& r) {
  const int s = static_cast<int>(static_cast<std::int16_t>(r.Next()));
  const double step = r.Below(3) ? FewBits(r, -40 + r.Below(40)) : StepOperand(r, 1.0);
  const double product = static_cast<double>(s) * step;
  const double offset = r.Below(3) == 0
                            ? -product * (1 + std::ldexp(1.0, -r.Below(60)))
                            : (r.Below(2) ? FewBits(r, std::ilogb(product == 0 ? 1.0 : product) - 64 + r.Below(128))
                                          : StepOperand(r, product));
  double got = 0;
  if (!soft_helix::PlanePoint<false>(s, step, offset, got)) return;
  const double soft = (SoftExt(s) * SoftExt(step) + SoftExt(offset)).ToDouble();
  const double x87 = static_cast<double>(static_cast<long double>(s) * step + offset);
  t.planePoints.fetch_add(1, std::memory_order_relaxed);
  if (Bits(got) == Bits(soft) && Bits(soft) == Bits(x87)) return;
  t.wrongHelix.fetch_add(1);
  std::lock_guard<std::mutex> lock(t.printing);
  if (t.printed++ < 20)
    std::printf("MISMATCH set-up %d * %a + %a: fast %a, soft %a, x87 %a\n", s, step, offset, got, soft, x87);
}

// The Dubbelhelix lanes' step in double arithmetic (with and, where the processor has it, without
// fused multiply-add) against the same step by the software type's operations and by the x87,
// along orbits as the lanes follow them; where it does not apply it must leave the fields alone.
void Helix(Tally& t, std::uint64_t seed, std::uint64_t count) {
  Rng r{seed ^ 0x4E11CULL};
  std::uint64_t fast = 0;
  const bool hasFma = __builtin_cpu_supports("fma") != 0;
  double zRe = 0.3, zIm = 0.4, cRe = 0.85, cIm = 0.6;
  Gathered block;
  for (std::uint64_t i = 0; i < count; ++i) {
    HelixRoundings(t, r);
    PlanePoints(t, r);
    if (i % 256 == 128) HelixCommonBlock(t, r);
    if (i % 64 == 0) {
      if (i % 1024 == 512 && HelixTieStart(r, zRe, zIm))
        t.helixTieStarts.fetch_add(1, std::memory_order_relaxed);
      else if (i % 1024 == 256 && HelixSmallStart(r, zRe, zIm))
        t.helixSmallStarts.fetch_add(1, std::memory_order_relaxed);
      else if (HelixGapStart(r, zRe, zIm))
        t.helixGapStarts.fetch_add(1, std::memory_order_relaxed);
      cRe = 0.85;
      cIm = 0.6;
    } else if (r.Below(16) == 0 || !(zRe * zRe + zIm * zIm <= 4)) {
      zRe = HelixOperand(r, 1.0);
      zIm = HelixOperand(r, zRe);
      if (r.Below(8) == 0) {
        cRe = HelixOperand(r, zRe);
        cIm = HelixOperand(r, zIm);
      } else {
        cRe = 0.85;
        cIm = 0.6;
      }
    }
    double gr = zRe, gi = zIm, gpr = 0, gpi = 0, xr = zRe, xi = zIm, xpr = 0, xpi = 0;
    GenericHelix<SoftExt>(gr, gi, cRe, cIm, gpr, gpi);
    GenericHelix<long double>(xr, xi, cRe, cIm, xpr, xpi);
    bool same = Bits(gr) == Bits(xr) && Bits(gi) == Bits(xi) && Bits(gpr) == Bits(xpr) && Bits(gpi) == Bits(xpi);
    for (int fma = 0; fma <= (hasFma ? 1 : 0); ++fma) {
      double fr = zRe, fi = zIm, fpr = 0.25, fpi = -0.25;
      const bool used =
          fma ? FmaHelix(fr, fi, cRe, cIm, fpr, fpi) : soft_helix::Step<false>(fr, fi, cRe, cIm, fpr, fpi);
      fast += used && fma == 0 ? 1 : 0;
      if (used)
        same = same && Bits(fr) == Bits(gr) && Bits(fi) == Bits(gi) && Bits(fpr) == Bits(gpr) && Bits(fpi) == Bits(gpi);
      else
        same = same && Bits(fr) == Bits(zRe) && Bits(fi) == Bits(zIm) && fpr == 0.25 && fpi == -0.25;
      if (!same) {
        t.wrongHelix.fetch_add(1);
        std::lock_guard<std::mutex> lock(t.printing);
        if (t.printed++ < 20) {
          std::printf("MISMATCH helix%s z=(%a, %a) c=(%a, %a): fast %d %a %a %a %a, generic %a %a %a %a, x87 %a %a\n",
                      fma ? " fma" : "", zRe, zIm, cRe, cIm, used ? 1 : 0, fpr, fpi, fr, fi, gpr, gpi, gr, gi, xr, xi);
        }
        break;
      }
    }
    const int slot = block.n++;
    block.in.zRe[slot] = zRe;
    block.in.zIm[slot] = zIm;
    block.in.cRe[slot] = cRe;
    block.in.cIm[slot] = cIm;
    block.in.prevRe[slot] = cRe;  // anything: kept where the step does not apply
    block.in.prevIm[slot] = -cIm;
    block.in.live[slot] = ~std::uint64_t{0};
    block.wantRe[slot] = gr;
    block.wantIm[slot] = gi;
    block.wantPrevRe[slot] = gpr;
    block.wantPrevIm[slot] = gpi;
    if (block.n == kBlock) {
      CheckBlock<true>(t, block);
      block = Gathered{};
    }
    zRe = gr;
    zIm = gi;
  }
  t.helix.fetch_add(count);
  t.fastHelix.fetch_add(fast);
}

// Dubbelhelix orbits of a block on every vector unit, many steps at a time, against as many generic
// steps: start points over its pictures' plane and small regions of it, the budgets random.
void HelixOrbits(Tally& t, std::uint64_t seed, std::uint64_t count) {
  Rng r{seed ^ 0x4E11C0ULL};
  std::uint64_t done = 0;
  while (done < count) {
    quadratic_lanes::Block start{};
    const double scale = std::ldexp(1.0, -static_cast<int>(r.Below(40)));
    const double x0 = -1.0 + 2.0 * (static_cast<double>(r.Next() >> 11) * 0x1p-53);
    const double y0 = -1.0 + 2.0 * (static_cast<double>(r.Next() >> 11) * 0x1p-53);
    for (int l = 0; l < kBlock; ++l) {
      start.zRe[l] = x0 + (static_cast<double>(r.Next() >> 11) * 0x1p-53 - 0.5) * scale;
      start.zIm[l] = y0 + (static_cast<double>(r.Next() >> 11) * 0x1p-53 - 0.5) * scale;
      start.cRe[l] = 0.85;
      start.cIm[l] = 0.6;
      start.live[l] = r.Below(16) == 0 ? 0 : ~std::uint64_t{0};
    }
    const auto budget = static_cast<std::uint32_t>(1 + r.Below(400));
    std::uint64_t lanes = 0;
    for (const std::int64_t target : quadratic_lanes::Targets()) {
      quadratic_lanes::Block b = start;
      const std::uint32_t steps = quadratic_lanes::IterateHelixOn(target, b, budget);
      bool ok = steps >= 1 && steps <= budget;
      for (int l = 0; l < kBlock && ok; ++l) {
        if (start.live[l] == 0) continue;
        double re = start.zRe[l], im = start.zIm[l], prevRe = 0, prevIm = 0;
        const std::uint32_t n = b.pending[l] != 0 ? steps - 1 : steps;
        for (std::uint32_t k = 0; k < n; ++k) {
          GenericHelix<SoftExt>(re, im, 0.85, 0.6, prevRe, prevIm);
          if (k + 1 < steps && !(re * re + im * im < 3.999999999999995)) ok = false;
        }
        lanes += n;
        if (!ok || Bits(b.zRe[l]) != Bits(re) || Bits(b.zIm[l]) != Bits(im) ||
            (n > 0 && (Bits(b.prevRe[l]) != Bits(prevRe) || Bits(b.prevIm[l]) != Bits(prevIm)))) {
          Mismatch(t, "helix vector orbit", target, start, l, b.zRe[l], b.zIm[l], re, im);
          ok = false;
        }
      }
    }
    done += lanes + 1;
  }
  t.helixOrbitSteps.fetch_add(done);
}

// NewtonStep (newton_pixel.h) on either extended type: T is SoftExt or the x87 long double.
template <typename T>
void GenericNewton(double& zRe, double& zIm, double& prevRe, double& prevIm) {
  const T x = zRe, y = zIm, two = 2.0, three = 3.0, minusTwo = -2.0;
  prevRe = zRe;
  prevIm = zIm;
  const T d = ((x * x * x * x + y * y * y * y) + two * x * x * y * y) * three;
  zRe = static_cast<double>((two * x) / three + (x * x - y * y) / d);
  zIm = static_cast<double>((two * y) / three + (minusTwo * x * y) / d);
}

// An iterate for the Newton step: ordinary values, sparse significands, both parts of one
// magnitude (|x| = |y| makes x*x - y*y an exact zero), points near the roots, tiny, huge and
// denormal parts, zeros, and now and then an infinity or a NaN.
double NewtonOperand(Rng& r, double other) {
  const bool neg = r.Below(2) != 0;
  std::uint64_t bits = 0;
  switch (r.Below(12)) {
    case 0: return r.Below(2) ? other : -other;
    case 1: return r.Below(2) ? 0.0 : -0.0;
    case 2: bits = r.Next() >> 12; break;  // denormal
    case 3: bits = (static_cast<std::uint64_t>(1 + r.Below(2046)) << 52) | (r.Next() >> 12); break;
    case 4: bits = (static_cast<std::uint64_t>(1 + r.Below(60)) << 52) | (Sparse(r) >> 11 & ((1ULL << 52) - 1)); break;
    case 5:
      bits = (static_cast<std::uint64_t>(1023 - 5 + r.Below(8)) << 52) | (Sparse(r) >> 11 & ((1ULL << 52) - 1));
      break;
    case 6: {  // near a root: 1, or -1/2 +- i sqrt(3)/2 for either part
      const double roots[] = {1.0, -0.5, 0.8660254037844386, 0.0};
      double v = roots[r.Below(4)];
      std::uint64_t b = 0;
      std::memcpy(&b, &v, 8);
      if (v != 0) b ^= r.Next() >> (12 + r.Below(52));
      std::memcpy(&v, &b, 8);
      return neg ? -v : v;
    }
    case 7:
      if (r.Below(64) == 0) return r.Below(2) ? (neg ? -INFINITY : INFINITY) : NAN;
      [[fallthrough]];
    default: bits = (static_cast<std::uint64_t>(1023 - 30 + r.Below(33)) << 52) | (r.Next() >> 12); break;
  }
  double v = 0;
  std::memcpy(&v, &bits, 8);
  return neg ? -v : v;
}

soft_newton::Unpacked Unpack(SoftExt a) {
  return {a.Significand(), (a.SignExponent() & 0x7FFF) - SoftExt::kBias, a.SignBit() ? 1ULL : 0};
}
SoftExt Repack(const soft_newton::Unpacked& a) {
  return SoftExt::FromBits(a.m, static_cast<std::uint16_t>((a.s << 15) | static_cast<unsigned>(a.e + SoftExt::kBias)));
}

// A normal extended value within 2^-7000 to 2^7000, the range of the step's intermediates.
SoftExt NewtonValue(Rng& r, SoftExt near) {
  const bool neg = r.Below(2) != 0;
  const int e = near.SignExponent() & 0x7FFF;
  switch (r.Below(6)) {
    case 0: return Make(neg, e - r.Below(3), near.Significand() ^ (r.Next() >> r.Below(64)));  // cancels
    case 1: return Make(neg, e - 62 - r.Below(6), r.Below(2) ? kInt : Sparse(r));              // 62 to 67 apart
    case 2: return Make(neg, e + r.Below(140) - 70, Sparse(r));
    case 3: return Make(neg, 16383 + r.Below(14000) - 7000, r.Next());
    default: return Make(neg, 16383 + r.Below(141) - 70, r.Below(2) ? Sparse(r) : r.Next());
  }
}

// The step's operations on unpacked values against the software type's (which the operations
// check holds to the x87): sparse significands make exact ties of products, sums and quotients.
void UnpackedOperations(Tally& t, Rng& r) {
  const SoftExt one = SoftExt::FromBits(kInt, 16383);
  const SoftExt a = NewtonValue(r, one), b = NewtonValue(r, a);
  const soft_newton::Unpacked ua = Unpack(a), ub = Unpack(b);
  soft_newton::Unpacked sum{};
  const SoftExt want[4] = {a * b, a + b, a / b, a / SoftExt(3)};
  const bool nonZero = soft_newton::Add(ua, ub, sum);
  const SoftExt got[4] = {Repack(soft_newton::Mul(ua, ub)), nonZero ? Repack(sum) : SoftExt::Zero(false),
                          Repack(soft_newton::Div(ua, ub)), Repack(soft_newton::DivThree(ua))};
  for (int k = 0; k < 4; ++k) {
    if (SameBits(want[k], got[k])) continue;
    t.wrongNewton.fetch_add(1);
    std::lock_guard<std::mutex> lock(t.printing);
    if (t.printed++ < 20) {
      std::printf("MISMATCH unpacked op %d: a=%04x:%016" PRIx64 " b=%04x:%016" PRIx64 " soft %04x:%016" PRIx64
                  " unpacked %04x:%016" PRIx64 "\n",
                  k, a.SignExponent(), a.Significand(), b.SignExponent(), b.Significand(), want[k].SignExponent(),
                  want[k].Significand(), got[k].SignExponent(), got[k].Significand());
    }
  }
}

// The Newton lanes' step on unpacked values against the step by the software type's operations
// and by the x87 (all four fields, to the last bit); where it does not apply it must leave the
// fields as they were. Each step comes with one round of the unpacked operations.
void Newton(Tally& t, std::uint64_t seed, std::uint64_t count) {
  Rng r{seed ^ 0x3C3C3C3CULL};
  std::uint64_t fast = 0;
  double zRe = 0.3, zIm = 0.4;
  for (std::uint64_t i = 0; i < count; ++i) {
    UnpackedOperations(t, r);
    if (r.Below(8) == 0 || !(std::fabs(zRe) < 1e300 && std::fabs(zIm) < 1e300)) {
      zRe = NewtonOperand(r, 1.0);
      zIm = NewtonOperand(r, zRe);
    }
    double fr = zRe, fi = zIm, fpr = 0, fpi = 0;
    const bool used = soft_newton::Step(fr, fi, fpr, fpi);
    double gr = zRe, gi = zIm, gpr = 0, gpi = 0, xr = zRe, xi = zIm, xpr = 0, xpi = 0;
    GenericNewton<SoftExt>(gr, gi, gpr, gpi);
    GenericNewton<long double>(xr, xi, xpr, xpi);
    const bool generic =
        Bits(gr) == Bits(xr) && Bits(gi) == Bits(xi) && Bits(gpr) == Bits(xpr) && Bits(gpi) == Bits(xpi);
    bool same = generic;
    if (used) {
      ++fast;
      same = same && Bits(fr) == Bits(gr) && Bits(fi) == Bits(gi) && Bits(fpr) == Bits(gpr) && Bits(fpi) == Bits(gpi);
    } else {
      same = same && Bits(fr) == Bits(zRe) && Bits(fi) == Bits(zIm);
    }
    if (!same) {
      t.wrongNewton.fetch_add(1);
      std::lock_guard<std::mutex> lock(t.printing);
      if (t.printed++ < 20) {
        std::printf("MISMATCH newton z=(%a, %a): unpacked %d %a %a, generic %a %a, x87 %a %a\n", zRe, zIm, used ? 1 : 0,
                    fr, fi, gr, gi, xr, xi);
      }
    }
    // Follow the orbit (as the lanes do) until it settles.
    const bool settled = gr == zRe && gi == zIm;
    zRe = settled ? NewtonOperand(r, 1.0) : gr;
    zIm = settled ? NewtonOperand(r, zRe) : gi;
  }
  t.newton.fetch_add(count);
  t.fastNewton.fetch_add(fast);
}

// The Newton lanes' step in double arithmetic (newton_lanes.h) on every vector unit, and its
// operations on their own, against the x87.

constexpr int kNewtonBlock = newton_lanes::kLanes;

// A start aimed at the vector step's edges: parts with few bits (exact ties of products and sums)
// 2^9 to 2^35 apart (the sums x^4 + y^4, x^4 + y^4 + 2x^2y^2 and x^2 - y^2 on either side of the
// bound 2^37 between the near and the far sum, and the far sum's ties); a part a few places beside
// a power of two with the other of the size that brings the far sum to the ends of the binade; an
// exact power of two with a small other part (the finer grid below it); parts around the range's
// ends 2^+-224; the real axis (either zero); |x| = |y|.
void NewtonEdge(Rng& r, double& x, double& y) {
  const double sign = r.Below(2) ? 1.0 : -1.0;
  switch (r.Below(7)) {
    case 0: {
      const int e = -3 + r.Below(5);
      x = FewBits(r, e);
      y = FewBits(r, e - 9 - r.Below(27));
      break;
    }
    case 1: {  // 1 + j 2^-52: x^4 and x^2 a few places above or below a power of two
      const double j = static_cast<double>(1 + r.Below(1 << r.Below(24))) * (r.Below(2) ? 1 : -0.5);
      x = sign * (1.0 + j * 0x1p-52);
      const double gap =
          std::fabs(j) * 0x1p-52 * std::ldexp(1.0, r.Below(5) - 1) * (0.5 + 0.5 * (r.Below(1024) / 1024.0));
      y = (r.Below(2) ? std::sqrt(std::sqrt(gap)) : std::sqrt(gap)) * (r.Below(2) ? 1 : -1);
      break;
    }
    case 2: {  // an exact power of two
      x = sign * std::ldexp(1.0, r.Below(7) - 3);
      y = r.Below(2) ? FewBits(r, -5 - r.Below(40)) : NewtonOperand(r, x);
      break;
    }
    case 3: {  // the range's ends
      auto edge = [&r] { return FewBits(r, (r.Below(2) ? 1 : -1) * (221 + r.Below(6)) - r.Below(2)); };
      x = edge();
      y = r.Below(2) ? edge() : FewBits(r, r.Below(40) - 20);
      break;
    }
    case 4:
      x = r.Below(2) ? FewBits(r, r.Below(8) - 4) : NewtonOperand(r, 1.0);
      y = r.Below(2) ? 0.0 : -0.0;
      break;
    case 5:
      x = FewBits(r, r.Below(8) - 4);
      y = r.Below(2) ? x : -x;
      break;
    default:
      x = NewtonOperand(r, 1.0);
      y = NewtonOperand(r, x);
      break;
  }
  if (r.Below(2)) std::swap(x, y);
}

void NewtonMismatch(Tally& t, const char* what, std::int64_t target, int lane, double x, double y, double gotRe,
                    double gotIm, double wantRe, double wantIm) {
  t.wrongNewton.fetch_add(1);
  std::lock_guard<std::mutex> lock(t.printing);
  if (t.printed++ < 20) {
    std::printf("MISMATCH %s (%s) lane %d: z=(%a, %a): vectors %a %a, x87 %a %a\n", what,
                quadratic_lanes::TargetName(target), lane, x, y, gotRe, gotIm, wantRe, wantIm);
  }
}

// One step of blocks on every unit against the x87, lanes following their orbits from random and
// edge starts; a pending lane must be left as it was.
void NewtonVectors(Tally& t, std::uint64_t seed, std::uint64_t count) {
  Rng r{seed ^ 0x7E1E5ULL};
  double zRe[kNewtonBlock], zIm[kNewtonBlock];
  for (int l = 0; l < kNewtonBlock; ++l) NewtonEdge(r, zRe[l], zIm[l]);
  std::uint64_t done = 0, applied = 0;
  while (done < count) {
    newton_lanes::Block in{};
    double wantRe[kNewtonBlock], wantIm[kNewtonBlock];
    for (int l = 0; l < kNewtonBlock; ++l) {
      in.zRe[l] = zRe[l];
      in.zIm[l] = zIm[l];
      in.prevRe[l] = in.prevIm[l] = 0.5;
      in.live[l] = r.Below(32) == 0 ? 0 : ~std::uint64_t{0};
      double pr = 0, pi = 0;
      wantRe[l] = zRe[l];
      wantIm[l] = zIm[l];
      GenericNewton<long double>(wantRe[l], wantIm[l], pr, pi);
    }
    for (const std::int64_t target : quadratic_lanes::Targets()) {
      newton_lanes::Block b = in;
      const std::uint32_t rounds = newton_lanes::IterateOn(target, b, 1, 1);
      for (int l = 0; l < kNewtonBlock; ++l) {
        if (in.live[l] == 0) continue;
        const bool pending = b.pending[l] != 0;
        const double re = pending ? in.zRe[l] : wantRe[l], im = pending ? in.zIm[l] : wantIm[l];
        const double pr = pending ? in.prevRe[l] : in.zRe[l], pi = pending ? in.prevIm[l] : in.zIm[l];
        applied += pending ? 0 : 1;
        if (rounds != 1 || b.steps[l] != (pending ? 0u : 1u) || Bits(b.zRe[l]) != Bits(re) ||
            Bits(b.zIm[l]) != Bits(im) || Bits(b.prevRe[l]) != Bits(pr) || Bits(b.prevIm[l]) != Bits(pi))
          NewtonMismatch(t, "newton vector step", target, l, in.zRe[l], in.zIm[l], b.zRe[l], b.zIm[l], re, im);
      }
    }
    for (int l = 0; l < kNewtonBlock; ++l) {
      const bool settled = wantRe[l] == zRe[l] && wantIm[l] == zIm[l];
      if (settled || r.Below(8) == 0 || !(std::fabs(wantRe[l]) < 1e300 && std::fabs(wantIm[l]) < 1e300)) {
        if (r.Below(2))
          NewtonEdge(r, zRe[l], zIm[l]);
        else {
          zRe[l] = NewtonOperand(r, 1.0);
          zIm[l] = NewtonOperand(r, zRe[l]);
        }
      } else {
        zRe[l] = wantRe[l];
        zIm[l] = wantIm[l];
      }
    }
    done += kNewtonBlock;
  }
  t.newtonVectorSteps.fetch_add(applied);
}

// Pixels of Newton views run many steps at a time (random budgets and stopping counts) on every
// unit, each lane against as many x87 steps as it took; a pending lane has not taken its next one.
void NewtonOrbits(Tally& t, std::uint64_t seed, std::uint64_t count) {
  Rng r{seed ^ 0x0B17ULL};
  std::uint64_t done = 0;
  while (done < count) {
    newton_lanes::Block start{};
    const double step = std::ldexp(1.0, -2 - r.Below(40)), left = -2.5 + 4 * (r.Below(1024) / 1024.0);
    const double top = 2 - 4 * (r.Below(1024) / 1024.0);
    int live = 0;
    for (int l = 0; l < kNewtonBlock; ++l) {
      start.zRe[l] = static_cast<double>((static_cast<long double>(r.Below(640)) * step + left) + 1e-90L);
      start.zIm[l] = static_cast<double>((static_cast<long double>(r.Below(480)) * step - top) + 1e-90L);
      start.live[l] = r.Below(16) == 0 ? 0 : ~std::uint64_t{0};
      live += start.live[l] != 0 ? 1 : 0;
    }
    if (live == 0) continue;
    const auto budget = static_cast<std::uint32_t>(1 + r.Below(60));
    const auto stopAt = static_cast<std::uint32_t>(1 + r.Below(live));
    std::uint64_t lanes = 0;
    for (const std::int64_t target : quadratic_lanes::Targets()) {
      newton_lanes::Block b = start;
      const std::uint32_t rounds = newton_lanes::IterateOn(target, b, budget, stopAt);
      std::uint32_t stopped = 0;
      for (int l = 0; l < kNewtonBlock; ++l) {
        if (start.live[l] == 0) continue;
        double re = start.zRe[l], im = start.zIm[l], pr = start.prevRe[l], pi = start.prevIm[l];
        bool ok = b.steps[l] <= rounds && rounds >= 1 && rounds <= budget;
        for (std::uint64_t k = 0; k < b.steps[l]; ++k) {
          // Only the last step may settle a lane.
          if (k > 0 && re == pr && im == pi) ok = false;
          GenericNewton<long double>(re, im, pr, pi);
        }
        const bool settled = b.steps[l] > 0 && re == pr && im == pi;
        const bool pending = b.pending[l] != 0;
        stopped += settled || pending ? 1 : 0;
        if (!(settled || pending) && b.steps[l] != rounds) ok = false;
        lanes += b.steps[l];
        if (!ok || Bits(b.zRe[l]) != Bits(re) || Bits(b.zIm[l]) != Bits(im) || Bits(b.prevRe[l]) != Bits(pr) ||
            Bits(b.prevIm[l]) != Bits(pi))
          NewtonMismatch(t, "newton vector orbit", target, l, start.zRe[l], start.zIm[l], b.zRe[l], b.zIm[l], re, im);
      }
      if (!(rounds == budget || stopped >= stopAt))
        NewtonMismatch(t, "newton vector stop", target, -1, 0, 0, rounds, stopped, budget, stopAt);
    }
    done += lanes + 1;
  }
  t.newtonOrbitSteps.fetch_add(done);
}

// Whole pixels of random Newton views on every unit by the lanes' run to the end (newton_lanes.h:
// stopped lanes come back to be stepped, finished and refilled, as the batches do), against the
// x87 pixel loop: steps, iterate and iterate before it.
struct NewtonRunFeed {
  const std::vector<double>* startRe = nullptr;
  const std::vector<double>* startIm = nullptr;
  std::size_t next = 0;
  std::size_t index[kNewtonBlock] = {};
  std::vector<double> re, im, prevRe, prevIm;
  std::vector<std::uint64_t> steps;

  void Load(newton_lanes::Block& b, int l) {
    if (next >= startRe->size()) {
      b.live[l] = 0;
      return;
    }
    index[l] = next;
    b.zRe[l] = (*startRe)[next];
    b.zIm[l] = (*startIm)[next++];
    b.steps[l] = 0;
    b.limit[l] = 3000;
    b.live[l] = ~std::uint64_t{0};
  }
  static void Stopped(void* self, newton_lanes::Block& b, int l) {
    auto& f = *static_cast<NewtonRunFeed*>(self);
    if (b.pending[l] != 0) {
      GenericNewton<long double>(b.zRe[l], b.zIm[l], b.prevRe[l], b.prevIm[l]);
      ++b.steps[l];
    }
    const bool settled = b.zRe[l] == b.prevRe[l] && b.zIm[l] == b.prevIm[l];
    if (!(settled || b.steps[l] >= b.limit[l] || std::isnan(b.zRe[l]) || std::isnan(b.zIm[l]))) return;
    const std::size_t i = f.index[l];
    f.re[i] = b.zRe[l];
    f.im[i] = b.zIm[l];
    f.prevRe[i] = b.prevRe[l];
    f.prevIm[i] = b.prevIm[l];
    f.steps[i] = b.steps[l];
    f.Load(b, l);
  }
};

void NewtonRuns(Tally& t, std::uint64_t seed, std::uint64_t count) {
  Rng r{seed ^ 0x4E7ULL};
  std::uint64_t done = 0;
  while (done < count) {
    const double step = std::ldexp(1.0, -2 - r.Below(45)), left = -2.5 + 4 * (r.Below(1024) / 1024.0);
    const double top = 2 - 4 * (r.Below(1024) / 1024.0);
    std::vector<double> startRe(64 + r.Below(200)), startIm(startRe.size());
    for (std::size_t i = 0; i < startRe.size(); ++i) {
      startRe[i] = static_cast<double>((static_cast<long double>(r.Below(640)) * step + left) + 1e-90L);
      startIm[i] = static_cast<double>((static_cast<long double>(r.Below(480)) * step - top) + 1e-90L);
    }
    // The x87 pixel loop, with the same limit.
    std::vector<double> re(startRe.size()), im(re.size()), prevRe(re.size()), prevIm(re.size());
    std::vector<std::uint64_t> steps(re.size());
    for (std::size_t i = 0; i < re.size(); ++i) {
      re[i] = startRe[i];
      im[i] = startIm[i];
      for (;;) {
        GenericNewton<long double>(re[i], im[i], prevRe[i], prevIm[i]);
        ++steps[i];
        if ((re[i] == prevRe[i] && im[i] == prevIm[i]) || steps[i] >= 3000 || std::isnan(re[i]) || std::isnan(im[i]))
          break;
      }
      done += steps[i];
    }
    for (const std::int64_t target : quadratic_lanes::Targets()) {
      NewtonRunFeed f;
      f.startRe = &startRe;
      f.startIm = &startIm;
      f.re.assign(re.size(), 0.0);
      f.im = f.prevRe = f.prevIm = f.re;
      f.steps.assign(re.size(), 0);
      newton_lanes::Block b{};
      for (int l = 0; l < kNewtonBlock; ++l) f.Load(b, l);
      if (!newton_lanes::RunOn(target, b, newton_lanes::Feed{&NewtonRunFeed::Stopped, &f})) continue;
      for (std::size_t i = 0; i < re.size(); ++i) {
        if (f.steps[i] != steps[i] || Bits(f.re[i]) != Bits(re[i]) || Bits(f.im[i]) != Bits(im[i]) ||
            Bits(f.prevRe[i]) != Bits(prevRe[i]) || Bits(f.prevIm[i]) != Bits(prevIm[i]))
          NewtonMismatch(t, "newton vector run", target, static_cast<int>(i), startRe[i], startIm[i], f.re[i], f.im[i],
                         re[i], im[i]);
      }
    }
  }
  t.newtonRunSteps.fetch_add(done);
}

// A 64-bit value from 2^-60 to 2^60 with a random or sparse significand.
long double PairValue(Rng& r) {
  const std::uint64_t m = r.Below(2) ? (r.Next() | kInt) : Sparse(r);
  return std::ldexp(static_cast<long double>(m), r.Below(121) - 60 - 63) * (r.Below(2) ? 1 : -1);
}

// The 64-bit spacing of v's binade.
long double Spacing64(long double v) { return std::ldexp(1.0L, std::ilogb(v) - 63); }

// Two operands for the sum, the product and the quotient, of the kinds that reach their edges.
void PairOperands(Rng& r, long double& a, long double& b) {
  a = PairValue(r);
  switch (r.Below(10)) {
    case 0:  // far apart, the small one a few places of the large one's spacing, or a tie in it
      b = Spacing64(a) * static_cast<long double>(static_cast<std::int64_t>(r.Next() >> (36 + r.Below(28)))) *
          (r.Below(2) ? 1 : -1);
      if (r.Below(2)) b += Spacing64(a) / 2 * (r.Below(2) ? 1 : -1);
      if (b == 0) b = Spacing64(a);
      if (r.Below(4) == 0) b += Spacing64(b) * (r.Below(2) ? 1 : -1);
      break;
    case 1:  // 2^34 to 2^40 apart: either side of the near sum's bound
      b = std::ldexp(PairValue(r), std::ilogb(a) - std::ilogb(1.0L) - 34 - r.Below(7));
      break;
    case 2:  // cancels
      b = -a +
          Spacing64(a) * static_cast<long double>(static_cast<std::int64_t>(r.Next() >> r.Below(64)) - (1LL << 40));
      if (b == 0) b = a;
      break;
    case 3: {  // at the ends of a binade, the other one as large as the distance or an exact power of two
      const long double p = std::ldexp(1.0L, r.Below(41) - 20) * (r.Below(2) ? 1 : -1);
      a = r.Below(3) == 0 ? p
                          : p * (r.Below(2) ? 1 + std::ldexp(1.0L, -r.Below(64)) : 2 - std::ldexp(1.0L, -r.Below(64)));
      b = std::fabs(a - p) * std::ldexp(static_cast<long double>(1 + r.Below(4)), -1) * (r.Below(2) ? 1 : -1);
      if (b == 0 || std::fabs(b) > std::fabs(a) * 0x1p-30L)
        b = p * std::ldexp(1.0L, -38 - r.Below(40)) * (r.Below(2) ? 1 : -1);
      break;
    }
    case 4: {  // a quotient within a few 2^-64 of its spacing of a midpoint: D J = A 2^65 + rho
      b = PairValue(r);
      const std::uint64_t d = ((r.Next() >> 2) | (1ULL << 61)) | 1;
      const SoftU128 mask = (SoftU128{1} << 65) - 1;
      SoftU128 inverse = d;
      for (int k = 0; k < 6; ++k) inverse = (inverse * (2 - SoftU128{d} * inverse)) & mask;
      for (int tries = 0; tries < 16; ++tries) {
        const std::uint64_t size = static_cast<std::uint64_t>(r.Below(1 << 20)) * 2 + 1;
        const bool positive = r.Below(2) != 0;
        const SoftU128 rho = positive ? SoftU128{size} : (mask + 1) - size;  // +-size modulo 2^65
        const SoftU128 j = (rho * inverse) & mask;
        if ((j >> 64) == 0) continue;  // J must have 65 bits
        const SoftU128 num = (positive ? j * d - size : j * d + size) >> 65;
        const int e = r.Below(61) - 30;
        a = std::ldexp(static_cast<long double>(static_cast<std::uint64_t>(num)), e) * (r.Below(2) ? 1 : -1);
        b = std::ldexp(static_cast<long double>(d), e - r.Below(61) + 30) * (r.Below(2) ? 1 : -1);
        break;
      }
      break;
    }
    case 6:  // a sum at a midpoint of the doubles, give or take a little: Store(R64) rounds twice
      a = static_cast<long double>(static_cast<double>(a)) +
          Spacing64(a) * (1024 + static_cast<int>(r.Below(5)) - 2) * (a < 0 ? -1 : 1);
      b = Spacing64(a) * (static_cast<long double>(r.Next() >> (24 + r.Below(40))) + 0.5L * r.Below(2)) *
          (r.Below(2) ? 1 : -1);
      if (b == 0 || r.Below(2)) b += Spacing64(b == 0 ? Spacing64(a) : b) * (r.Below(2) ? 1 : -1);
      break;
    case 5: {  // a product that the rest below the 64-bit value of a and the double b's last bits take off a tie:
      // (1 + 2^-i + 2^-j)(1 + 2^-u +- 2^-52) with u + j = 64: the 2^-64 term is half the spacing,
      // 2^-j-52 the rest beyond it; every other term is on the grid.
      const int j = 54 + r.Below(10), u = 64 - j, i = 1 + r.Below(11);
      a = std::ldexp(1.0L + std::ldexp(1.0L, -i) + std::ldexp(1.0L, -j), r.Below(41) - 20) * (r.Below(2) ? 1 : -1);
      b = std::ldexp(1.0L + std::ldexp(1.0L, -u) + std::ldexp(r.Below(2) ? 1.0L : -1.0L, -52), r.Below(41) - 20) *
          (r.Below(2) ? 1 : -1);
      break;
    }
    default: b = PairValue(r); break;
  }
}

void ToPair(long double v, double& h, double& k) {
  h = static_cast<double>(v);
  k = static_cast<double>(v - h);
}

// The operations on their own, on every unit, against the x87: the product with a double, and the
// sum and the quotient wherever they report that they apply.
void NewtonOperations(Tally& t, std::uint64_t seed, std::uint64_t count) {
  Rng r{seed ^ 0x0DD5ULL};
  std::uint64_t applied = 0;
  for (std::uint64_t done = 0; done < count; done += kNewtonBlock) {
    newton_lanes::Operations in{};
    long double a[kNewtonBlock], b[kNewtonBlock], bd[kNewtonBlock];
    for (int l = 0; l < kNewtonBlock; ++l) {
      PairOperands(r, a[l], b[l]);
      if (r.Below(2)) std::swap(a[l], b[l]);
      ToPair(a[l], in.ah[l], in.ak[l]);
      ToPair(b[l], in.bh[l], in.bk[l]);
      bd[l] = in.bh[l];
    }
    for (const std::int64_t target : quadratic_lanes::Targets()) {
      newton_lanes::Operations o = in;
      if (!newton_lanes::OperationsOn(target, o)) continue;
      for (int l = 0; l < kNewtonBlock; ++l) {
        const long double want[4] = {a[l] * bd[l], a[l] + b[l], a[l] / b[l], a[l] + b[l]};
        const double gotH[4] = {o.mulH[l], o.addH[l], o.divH[l], o.stored[l]};
        const double gotK[4] = {o.mulK[l], o.addK[l], o.divK[l], 0.0};
        const bool used[4] = {true, o.addOk[l] != 0, o.divOk[l] != 0, o.storedOk[l] != 0};
        for (int k = 0; k < 4; ++k) {
          if (!used[k]) continue;
          ++applied;
          double wh = 0, wk = 0;
          ToPair(want[k], wh, wk);
          if (k == 3) wk = 0;  // the stored sum: its double only
          if (Bits(wh) == Bits(gotH[k]) && Bits(wk) == Bits(gotK[k])) continue;
          t.wrongNewton.fetch_add(1);
          std::lock_guard<std::mutex> lock(t.printing);
          if (t.printed++ < 20) {
            std::printf("MISMATCH newton vector op %d (%s): a=(%a, %a) b=(%a, %a): vectors (%a, %a), x87 (%a, %a)\n", k,
                        quadratic_lanes::TargetName(target), in.ah[l], in.ak[l], in.bh[l], in.bk[l], gotH[k], gotK[k],
                        wh, wk);
          }
        }
      }
    }
  }
  t.newtonOperations.fetch_add(applied);
}

// A random decimal text of at most 20 characters in the parser's form, or a hard case.
std::string RandomText(Rng& r) {
  std::string s;
  char buf[64];
  switch (r.Below(8)) {
    case 0: {  // an integer in [2^64, 10^20): the odd ones lie exactly halfway
      const std::uint64_t lo = r.Next() % (100000000000000000ULL - 18446744073709551ULL);
      std::snprintf(buf, sizeof buf, "%" PRIu64 "%03d", static_cast<std::uint64_t>(18446744073709551ULL + lo),
                    r.Below(1000));
      return buf;
    }
    case 1: {  // n + 1/2 with n just below 2^64: halfway again
      std::snprintf(buf, sizeof buf, "%" PRIu64 ".5", static_cast<std::uint64_t>((1ULL << 63) + (r.Next() >> 1)));
      return buf;
    }
    case 2: {  // near the bottom of the range: denormals
      std::snprintf(buf, sizeof buf, "%d.%" PRIu64 "e-%d", 1 + r.Below(9),
                    static_cast<std::uint64_t>(r.Next() % 1000000000ULL), 4930 + r.Below(25));
      return buf;
    }
    case 3: {  // near the top: overflow
      std::snprintf(buf, sizeof buf, "%d.%" PRIu64 "e%d", 1 + r.Below(9),
                    static_cast<std::uint64_t>(r.Next() % 1000000000ULL), 4925 + r.Below(12));
      return buf;
    }
    default: break;
  }
  const int len = 1 + r.Below(20);
  if (r.Below(4) == 0) s += r.Below(2) ? '-' : '+';
  const bool point = r.Below(3) != 0;
  const bool exponent = r.Below(3) == 0;
  int digits = len - static_cast<int>(s.size()) - (point ? 1 : 0) - (exponent ? 3 + r.Below(3) : 0);
  if (digits < 1) digits = 1;
  const int pointAt = point ? r.Below(digits + 1) : -1;
  for (int i = 0; i < digits; ++i) {
    if (i == pointAt) s += '.';
    s += static_cast<char>('0' + (r.Below(5) == 0 ? 0 : r.Below(10)));
  }
  if (pointAt == digits) s += '.';
  if (exponent) {
    s += r.Below(2) ? 'e' : 'E';
    const int e = r.Below(4) == 0 ? r.Below(5000) : r.Below(40);
    std::snprintf(buf, sizeof buf, "%s%d", r.Below(2) ? "-" : (r.Below(2) ? "+" : ""), e);
    s += buf;
  }
  return s;
}

void Texts(Tally& t, std::uint64_t seed, std::uint64_t count) {
  Rng r{seed ^ 0x5DEECE66DULL};
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::string s = RandomText(r);
    const SoftExt want = FromX87(std::strtold(s.c_str(), nullptr));
    const SoftExt got = ext_decimal::Parse(s.data(), s.data() + s.size());
    if (!SameBits(want, got)) {
      t.wrongTexts.fetch_add(1);
      std::lock_guard<std::mutex> lock(t.printing);
      if (t.printed++ < 20) {
        std::printf("MISMATCH parse \"%s\": strtold %04x:%016" PRIx64 " soft %04x:%016" PRIx64 "\n", s.c_str(),
                    want.SignExponent(), want.Significand(), got.SignExponent(), got.Significand());
      }
    }
  }
  t.texts.fetch_add(count);
}

}  // namespace
}  // namespace velomi

int main(int argc, char** argv) {
  using namespace velomi;
  std::uint64_t ops = 100000000, texts = 1000000, steps = 10000000, newton = 10000000, helix = 10000000, seed = 1;
  unsigned threads = std::thread::hardware_concurrency();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const std::uint64_t v = std::strtoull(argv[i + 1], nullptr, 10);
    if (a == "--ops")
      ops = v;
    else if (a == "--texts")
      texts = v;
    else if (a == "--steps")
      steps = v;
    else if (a == "--newton")
      newton = v;
    else if (a == "--helix")
      helix = v;
    else if (a == "--threads")
      threads = static_cast<unsigned>(v);
    else if (a == "--seed")
      seed = v;
    else {
      std::fprintf(stderr, "velomi_ext_check: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (threads == 0) threads = 1;
  Tally t;
  const std::uint64_t rounds = ops / kOps;
  std::vector<std::thread> pool;
  for (unsigned k = 0; k < threads; ++k) {
    const std::uint64_t share = rounds / threads + (k < rounds % threads ? 1 : 0);
    const std::uint64_t textShare = texts / threads + (k < texts % threads ? 1 : 0);
    const std::uint64_t stepShare = steps / threads + (k < steps % threads ? 1 : 0);
    const std::uint64_t newtonShare = newton / threads + (k < newton % threads ? 1 : 0);
    const std::uint64_t helixShare = helix / threads + (k < helix % threads ? 1 : 0);
    pool.emplace_back([&t, seed, k, share, textShare, stepShare, newtonShare, helixShare] {
      Operations(t, seed * 1000003 + k, share);
      Texts(t, seed * 1000003 + k, textShare);
      Steps(t, seed * 1000003 + k, stepShare);
      Orbits(t, seed * 1000003 + k, stepShare / 8);
      Newton(t, seed * 1000003 + k, newtonShare);
      NewtonVectors(t, seed * 1000003 + k, newtonShare);
      NewtonOrbits(t, seed * 1000003 + k, newtonShare / 8);
      NewtonOperations(t, seed * 1000003 + k, newtonShare);
      NewtonRuns(t, seed * 1000003 + k, newtonShare / 8);
      Helix(t, seed * 1000003 + k, helixShare);
      HelixOrbits(t, seed * 1000003 + k, helixShare / 8);
    });
  }
  for (auto& th : pool) th.join();
  std::uint64_t total = 0, wrong = 0;
  for (int op = 0; op < kOps; ++op) {
    std::printf("%-12s %14" PRIu64 " operations, %" PRIu64 " mismatches\n", kOpNames[op], t.count[op].load(),
                t.wrong[op].load());
    total += t.count[op];
    wrong += t.wrong[op];
  }
  std::printf("%-12s %14" PRIu64 " operations, %" PRIu64 " mismatches\n", "all", total, wrong);
  std::printf("%-12s %14" PRIu64 " texts, %" PRIu64 " mismatches\n", "parse", t.texts.load(), t.wrongTexts.load());
  std::string units, stepUnits;
  for (const std::int64_t target : quadratic_lanes::Targets())
    units += std::string(units.empty() ? "" : ", ") + quadratic_lanes::TargetName(target);
  for (const std::int64_t target : StepUnits())
    stepUnits += std::string(stepUnits.empty() ? "" : ", ") + UnitName(target);
  std::printf("%-12s %14" PRIu64 " steps (%" PRIu64 " in double arithmetic, %s fused multiply-add; %" PRIu64
              " on vectors and %" PRIu64 " in orbits on %s), %" PRIu64 " mismatches\n",
              "lane step", t.steps.load(), t.fastSteps.load(),
              __builtin_cpu_supports("fma") ? "with and without" : "without", t.vectorSteps.load(), t.orbitSteps.load(),
              stepUnits.c_str(), t.wrongSteps.load());
  std::printf("%-12s %14" PRIu64 " steps (%" PRIu64 " on unpacked values; %" PRIu64 " on vectors, %" PRIu64
              " in orbits, %" PRIu64 " in whole pixels and %" PRIu64 " operations in double arithmetic on %s), %" PRIu64
              " mismatches\n",
              "newton step", t.newton.load(), t.fastNewton.load(), t.newtonVectorSteps.load(),
              t.newtonOrbitSteps.load(), t.newtonRunSteps.load(), t.newtonOperations.load(), units.c_str(),
              t.wrongNewton.load());
  std::printf(
      "%-12s %14" PRIu64 " steps (%" PRIu64 " in double arithmetic, %s fused multiply-add; %" PRIu64
      " three-term roundings; %" PRIu64 " on vectors and %" PRIu64 " in orbits on %s; %" PRIu64
      " point set-ups; %" PRIu64 " starts at the gap bound, %" PRIu64 " at ties the last rest breaks, %" PRIu64
      " at ties of R(1 - x); %" PRIu64 " vector-lane steps in blocks of the common range), %" PRIu64 " mismatches\n",
      "helix step", t.helix.load(), t.fastHelix.load(), __builtin_cpu_supports("fma") ? "with and without" : "without",
      t.helixRoundings.load(), t.helixVectorSteps.load(), t.helixOrbitSteps.load(), units.c_str(), t.planePoints.load(),
      t.helixGapStarts.load(), t.helixTieStarts.load(), t.helixSmallStarts.load(), t.helixCommonSteps.load(),
      t.wrongHelix.load());
  return wrong + t.wrongTexts.load() + t.wrongSteps.load() + t.wrongNewton.load() + t.wrongHelix.load() == 0 ? 0 : 1;
}
