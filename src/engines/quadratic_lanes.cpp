// The vector form of soft_quadratic::Step, written once over Highway and compiled for each vector
// unit (this file is included once per target by foreach_target.h). Every operation is the single
// step's, lane by lane, in the same order; see soft_quadratic.h for why the results are those of
// the 64-bit-significand operations.
#include "engines/quadratic_lanes.h"

#if defined(VELOMI_HAVE_HWY)

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engines/quadratic_lanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
//
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace velomi::quadratic_lanes::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

using D = hn::CappedTag<double, kLanes>;
using DU = hn::RebindToUnsigned<D>;
using DI = hn::RebindToSigned<D>;
using V = hn::Vec<D>;
using VU = hn::Vec<DU>;
using M = hn::Mask<D>;

constexpr std::uint64_t kExponent = 0x7FFULL << 52;
constexpr std::uint64_t kFraction = (1ULL << 52) - 1;

// hi + lo = a * b exactly: one fused operation where the unit has it, else Dekker's split.
HWY_INLINE void TwoProduct(D d, V a, V b, V& hi, V& lo) {
  hi = hn::Mul(a, b);
#if HWY_NATIVE_FMA
  (void)d;
  lo = hn::MulSub(a, b, hi);
#else
  const V split = hn::Set(d, 134217729.0);  // 2^27 + 1
  const V ca = hn::Mul(split, a), cb = hn::Mul(split, b);
  const V ah = hn::Sub(ca, hn::Sub(ca, a)), bh = hn::Sub(cb, hn::Sub(cb, b));
  const V al = hn::Sub(a, ah), bl = hn::Sub(b, bh);
  lo = hn::Add(hn::Add(hn::Add(hn::Sub(hn::Mul(ah, bh), hi), hn::Mul(ah, bl)), hn::Mul(al, bh)), hn::Mul(al, bl));
#endif
}

HWY_INLINE void TwoSum(V a, V b, V& hi, V& lo) {
  hi = hn::Add(a, b);
  const V bb = hn::Sub(hi, a);
  lo = hn::Add(hn::Sub(a, hn::Sub(hi, bb)), hn::Sub(b, bb));
}

// R64(p + e) - p, for p >= 0 the double nearest p + e.
HWY_INLINE V Correction(D d, V p, V e) {
  const DU du;
  const VU b = hn::BitCast(du, p);
  const M finer = hn::And(hn::RebindMask(d, hn::Eq(hn::And(b, hn::Set(du, kFraction)), hn::Zero(du))),
                          hn::Lt(e, hn::Zero(d)));  // below a power of two
  const VU ubits = hn::Sub(hn::Sub(hn::And(b, hn::Set(du, kExponent)), hn::Set(du, 63ULL << 52)),
                           hn::IfThenElseZero(hn::RebindMask(du, finer), hn::Set(du, 1ULL << 52)));
  const V u = hn::BitCast(d, ubits);
  const V inverse = hn::BitCast(d, hn::Sub(hn::Set(du, 2046ULL << 52), ubits));
  const V round = hn::Set(d, 6755399441055744.0);  // 1.5 * 2^52
  const V k = hn::Sub(hn::Add(hn::Mul(e, inverse), round), round);
  return hn::Mul(k, u);
}

// Store(R64(hi + lo)), for hi the double nearest hi + lo: lo rounded to the 64-bit grid at hi,
// u = ulp(hi) / 2^11 (k = lo / u to the nearest integer, ties to even: the parity of the 64-bit
// significand is k's), then added to hi in double arithmetic, which rounds hi + k u to 53 bits
// with ties to even. |k u| <= ulp(hi) / 2, so the sum is hi unless k u is a half, and then it is
// the even one of hi and its neighbour toward lo: the stored 64-bit value. Below a power of two
// the 64-bit grid is finer, but there hi is even and |lo| <= ulp(hi) / 4, so k u never passes the
// midpoint below and the sum is hi either way. A zero hi (lo a zero as well) gives +0: k u is
// then -0 or +0, and hi + (-0) = hi.
HWY_INLINE V Stored(D d, V hi, V lo) {
  const DU du;
  const VU ubits = hn::Sub(hn::And(hn::BitCast(du, hi), hn::Set(du, kExponent)), hn::Set(du, 63ULL << 52));
  const V u = hn::BitCast(d, ubits);
  const V inverse = hn::BitCast(d, hn::Sub(hn::Set(du, 2046ULL << 52), ubits));
  const V round = hn::Set(d, 6755399441055744.0);  // 1.5 * 2^52: adding it rounds to an integer
  const V k = hn::Sub(hn::Add(hn::Mul(lo, inverse), round), round);
  return hn::Add(hi, hn::Mul(k, u));
}

// One step of the lanes in x, y (cr, ci the constants, all four ordinary where cOk is set); ok:
// where it applies.
//
// The single step's conditions, a little narrower and cheaper to test: x*x and y*y from 2^-800
// up to 2^800 (|x| and |y| within about 2^-400 and 2^400) and less than 2^37 apart (their
// exponent fields at most 38 apart).
HWY_INLINE void Step(D d, V& x, V& y, V cr, V ci, M cOk, M& ok) {
  V p1, e1, p2, e2, p3, e3;
  TwoProduct(d, x, x, p1, e1);
  TwoProduct(d, y, y, p2, e2);
  const V low = hn::Min(p1, p2), high = hn::Max(p1, p2);
  ok = hn::And(hn::And(cOk, hn::Ge(low, hn::Set(d, 0x1p-800))),
               hn::And(hn::Lt(high, hn::Set(d, 0x1p800)), hn::Lt(high, hn::Mul(low, hn::Set(d, 0x1p37)))));
  TwoProduct(d, y, x, p3, e3);
  const V half = Stored(d, p3, e3);
  const V tIm = hn::Add(half, half);
  V s, g;
  TwoSum(p1, hn::Neg(p2), s, g);
  const V w = hn::Add(g, hn::Sub(Correction(d, p1, e1), Correction(d, p2, e2)));
  V dd, r;
  TwoSum(s, w, dd, r);
  const V tRe = Stored(d, dd, r);  // an exact zero difference is +0
  V a, b;
  TwoSum(tRe, cr, a, b);
  x = Stored(d, a, b);
  TwoSum(tIm, ci, a, b);
  y = Stored(d, a, b);
}

// The Dubbelhelix step of soft_helix.h, lane by lane in the same order (see there for why its results
// are those of the 64-bit-significand operations).

// 2^-800 <= |v| < 2^800.
HWY_INLINE M InRange(D d, V v) {
  const V a = hn::Abs(v);
  return hn::And(hn::Ge(a, hn::Set(d, 0x1p-800)), hn::Lt(a, hn::Set(d, 0x1p800)));
}

// Two non-zero values less than 2^37 apart (then their exponent fields are at most 37 apart, as
// the single step asks).
HWY_INLINE M Near(D d, V a, V b) {
  const V x = hn::Abs(a), y = hn::Abs(b);
  return hn::Lt(hn::Max(x, y), hn::Mul(hn::Min(x, y), hn::Set(d, 0x1p37)));
}

// R(h + m + l) - h for |m| < ulp(h), |l| <= ulp(m)/2 (kTie: l may be non-zero; else it is zero).
template <bool kTie>
HWY_INLINE V Rest(D d, V h, V m, V l) {
  const DU du;
  const DI di;
  const VU hb = hn::BitCast(du, h);
  // Below a power of two the spacing is half as large: where the fraction is zero and m points
  // toward zero (opposite signs, m not zero).
  const M opposite = hn::RebindMask(d, hn::Lt(hn::BitCast(di, hn::Xor(hb, hn::BitCast(du, m))), hn::Zero(di)));
  const M finer = hn::And(
      hn::And(hn::RebindMask(d, hn::Eq(hn::And(hb, hn::Set(du, kFraction)), hn::Zero(du))), hn::Ne(m, hn::Zero(d))),
      opposite);
  const VU gbits = hn::Sub(hn::Sub(hn::And(hb, hn::Set(du, kExponent)), hn::Set(du, 63ULL << 52)),
                           hn::IfThenElseZero(hn::RebindMask(du, finer), hn::Set(du, 1ULL << 52)));
  const V g = hn::BitCast(d, gbits);
  const V inverse = hn::BitCast(d, hn::Sub(hn::Set(du, 2046ULL << 52), gbits));
  const V round = hn::Set(d, 6755399441055744.0);  // 1.5 * 2^52
  const V q = hn::Mul(m, inverse);
  V k = hn::Sub(hn::Add(q, round), round);
  if constexpr (kTie) {
    const V over = hn::Sub(q, k);
    const V zero = hn::Zero(d);
    const M up = hn::And(hn::Eq(over, hn::Set(d, 0.5)), hn::Gt(l, zero));
    const M down = hn::And(hn::Eq(over, hn::Set(d, -0.5)), hn::Lt(l, zero));
    k = hn::Add(k, hn::Sub(hn::IfThenElseZero(up, hn::Set(d, 1.0)), hn::IfThenElseZero(down, hn::Set(d, 1.0))));
  }
  return hn::Mul(k, g);
}

// R(a - (p + e)) as h + k for an error-free product p + e; ok where the single step's tests hold.
HWY_INLINE void Three(D d, V a, V p, V e, V& h, V& k, M& ok) {
  const DU du;
  V s, t, t2, e2, m0, m, l;
  TwoSum(a, hn::Neg(p), s, t);
  TwoSum(t, hn::Neg(e), t2, e2);
  TwoSum(s, t2, h, m0);
  TwoSum(m0, e2, m, l);
  const V ulp = hn::BitCast(d, hn::Sub(hn::And(hn::BitCast(du, h), hn::Set(du, kExponent)), hn::Set(du, 52ULL << 52)));
  ok = hn::And(InRange(d, h), hn::Lt(hn::Abs(m), ulp));
  k = Rest<true>(d, h, m, l);
}

// Store(R(R(h1 + k1) + R(h2 + k2))) for two 64-bit values, each held as a double and its rest.
HWY_INLINE V StoredSum(D d, V h1, V k1, V h2, V k2) {
  V s, g, dd, r;
  TwoSum(h1, h2, s, g);
  TwoSum(s, hn::Add(g, hn::Add(k1, k2)), dd, r);
  return Stored(d, dd, r);  // an exact zero sum is +0
}

// One Dubbelhelix step of the lanes in x, y (the intermediate left in a, b); ok: where it applies.
HWY_INLINE void HelixStep(D d, V& x, V& y, V cr, V ci, V& a, V& b, M cOk, M& ok) {
  const V ax = hn::Abs(x);
  ok = hn::And(hn::And(cOk, InRange(d, y)), hn::And(hn::Ge(ax, hn::Set(d, 0x1p-11)), hn::Lt(ax, hn::Set(d, 0x1p62))));
  V pxx, exx, pxy, exy, pyy, eyy;
  TwoProduct(d, x, x, pxx, exx);
  TwoProduct(d, x, y, pxy, exy);
  TwoProduct(d, y, y, pyy, eyy);
  V h1, k1, h2, k2;
  M ok1, ok2;
  Three(d, x, pxx, exx, h1, k1, ok1);
  Three(d, y, pxy, exy, h2, k2, ok2);
  ok = hn::And(hn::And(ok, hn::And(ok1, ok2)),
               hn::And(hn::And(InRange(d, pyy), InRange(d, pxy)), hn::And(Near(d, h1, pyy), Near(d, h2, pxy))));
  const V zero = hn::Zero(d);
  a = StoredSum(d, h1, k1, hn::Neg(pyy), hn::Neg(Rest<false>(d, pyy, eyy, zero)));
  b = StoredSum(d, h2, k2, pxy, Rest<false>(d, pxy, exy, zero));
  ok = hn::And(ok, hn::And(InRange(d, a), InRange(d, b)));
  V p1, e1, p2, e2, p3, e3, p4, e4;
  TwoProduct(d, a, cr, p1, e1);
  TwoProduct(d, b, ci, p2, e2);
  TwoProduct(d, b, cr, p3, e3);
  TwoProduct(d, ci, a, p4, e4);
  ok = hn::And(ok, hn::And(hn::And(hn::And(InRange(d, p1), InRange(d, p2)), hn::And(InRange(d, p3), InRange(d, p4))),
                           hn::And(Near(d, p1, p2), Near(d, p3, p4))));
  x = StoredSum(d, p1, Rest<false>(d, p1, e1, zero), hn::Neg(p2), hn::Neg(Rest<false>(d, p2, e2, zero)));
  y = StoredSum(d, p3, Rest<false>(d, p3, e3, zero), p4, Rest<false>(d, p4, e4, zero));
}

// 2^-400 <= |v| < 2^400, the magnitudes the single step takes for the constant.
HWY_INLINE M Ordinary(D d, V v) {
  const V a = hn::Abs(v);
  return hn::And(hn::Ge(a, hn::Set(d, 0x1p-400)), hn::Lt(a, hn::Set(d, 0x1p400)));
}

template <bool kHelix>
HWY_INLINE std::uint32_t Run(Block& blk, std::uint32_t budget) {
  const D d;
  const DU du;
  const std::size_t n = hn::Lanes(d);
  const V inside = hn::Set(d, 3.999999999999995);
  HWY_ALIGN std::uint64_t cOk[kLanes];
  for (std::size_t g = 0; g < static_cast<std::size_t>(kLanes); g += n) {
    const V cr = hn::LoadU(d, blk.cRe + g), ci = hn::LoadU(d, blk.cIm + g);
    const M ok = kHelix ? hn::And(InRange(d, cr), InRange(d, ci)) : hn::And(Ordinary(d, cr), Ordinary(d, ci));
    hn::Store(hn::VecFromMask(du, hn::RebindMask(du, ok)), du, cOk + g);
  }
  std::uint32_t r = 0;
  while (r < budget) {
    ++r;
    VU stop = hn::Zero(du);
    for (std::size_t g = 0; g < static_cast<std::size_t>(kLanes); g += n) {
      const V x = hn::LoadU(d, blk.zRe + g), y = hn::LoadU(d, blk.zIm + g);
      const M live = hn::RebindMask(d, hn::MaskFromVec(hn::LoadU(du, blk.live + g)));
      V nx = x, ny = y, pr = x, pi = y;
      M ok;
      const M c = hn::RebindMask(d, hn::MaskFromVec(hn::Load(du, cOk + g)));
      if constexpr (kHelix)
        HelixStep(d, nx, ny, hn::LoadU(d, blk.cRe + g), hn::LoadU(d, blk.cIm + g), pr, pi, c, ok);
      else
        Step(d, nx, ny, hn::LoadU(d, blk.cRe + g), hn::LoadU(d, blk.cIm + g), c, ok);
      hn::StoreU(hn::IfThenElse(ok, nx, x), d, blk.zRe + g);
      hn::StoreU(hn::IfThenElse(ok, ny, y), d, blk.zIm + g);
      hn::StoreU(hn::IfThenElse(ok, pr, hn::LoadU(d, blk.prevRe + g)), d, blk.prevRe + g);
      hn::StoreU(hn::IfThenElse(ok, pi, hn::LoadU(d, blk.prevIm + g)), d, blk.prevIm + g);
      const M pending = hn::AndNot(ok, live);
      hn::StoreU(hn::VecFromMask(du, hn::RebindMask(du, pending)), du, blk.pending + g);
      const V m = hn::Add(hn::Mul(nx, nx), hn::Mul(ny, ny));
      const M near = hn::And(hn::And(live, ok), hn::Not(hn::Lt(m, inside)));
      stop = hn::Or(stop, hn::VecFromMask(du, hn::RebindMask(du, hn::Or(pending, near))));
    }
    if (!hn::AllFalse(du, hn::MaskFromVec(stop))) break;
  }
  return r;
}

std::uint32_t IterateImpl(Block& blk, std::uint32_t budget) { return Run<false>(blk, budget); }
std::uint32_t IterateHelixImpl(Block& blk, std::uint32_t budget) { return Run<true>(blk, budget); }

std::int64_t TargetImpl() { return HWY_TARGET; }

}  // namespace velomi::quadratic_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace velomi::quadratic_lanes {

HWY_EXPORT(IterateImpl);
HWY_EXPORT(IterateHelixImpl);
HWY_EXPORT(TargetImpl);

std::uint32_t Iterate(Block& b, std::uint32_t budget) { return HWY_DYNAMIC_DISPATCH(IterateImpl)(b, budget); }
std::uint32_t IterateHelix(Block& b, std::uint32_t budget) { return HWY_DYNAMIC_DISPATCH(IterateHelixImpl)(b, budget); }

namespace {
// The tables have one layout: with several targets the first entry chooses at run time and the
// others are the targets', each of which TargetImpl names.
template <typename Table>
std::uint32_t On(const Table& table, std::int64_t target, Block& b, std::uint32_t budget) {
  constexpr std::size_t kSize = sizeof(Table) / sizeof(table[0]);
  for (std::size_t i = kSize > 1 ? 1 : 0; i < kSize; ++i) {
    if (HWY_DISPATCH_TABLE(TargetImpl)[i] != nullptr && HWY_DISPATCH_TABLE(TargetImpl)[i]() == target)
      return table[i](b, budget);
  }
  return 0;
}
}  // namespace

std::uint32_t IterateOn(std::int64_t target, Block& b, std::uint32_t budget) {
  return On(HWY_DISPATCH_TABLE(IterateImpl), target, b, budget);
}
std::uint32_t IterateHelixOn(std::int64_t target, Block& b, std::uint32_t budget) {
  return On(HWY_DISPATCH_TABLE(IterateHelixImpl), target, b, budget);
}

std::vector<std::int64_t> Targets() {
  static const std::vector<std::int64_t> all = hwy::SupportedAndGeneratedTargets();
  return all;
}

const char* TargetName(std::int64_t target) { return hwy::TargetName(target); }

namespace {
std::int64_t& Restricted() {
  static std::int64_t target = 0;
  return target;
}
}  // namespace

std::int64_t CurrentTarget() {
  if (Restricted() != 0) return Restricted();
  const std::vector<std::int64_t> all = Targets();
  return all.empty() ? 0 : all.front();
}

void UseTarget(std::int64_t target) {
  (void)Targets();  // the full list, taken before any restriction
  Restricted() = target;
  hwy::SetSupportedTargetsForTest(target);
  hwy::GetChosenTarget().Update(hwy::SupportedTargets());
}

bool Wide() {
#if HWY_ARCH_X86
  return (CurrentTarget() & (HWY_AVX3 | HWY_AVX3_DL)) != 0;
#else
  return false;
#endif
}

}  // namespace velomi::quadratic_lanes
#endif  // HWY_ONCE

#elif !defined(__wasm_simd128__)
// Without Highway (and not for WebAssembly's vectors): nothing to choose (kBuilt is false, and the
// lanes never call these).

namespace velomi::quadratic_lanes {

std::uint32_t Iterate(Block&, std::uint32_t) { return 0; }
std::uint32_t IterateOn(std::int64_t, Block&, std::uint32_t) { return 0; }
std::uint32_t IterateHelix(Block&, std::uint32_t) { return 0; }
std::uint32_t IterateHelixOn(std::int64_t, Block&, std::uint32_t) { return 0; }
std::vector<std::int64_t> Targets() { return {}; }
const char* TargetName(std::int64_t) { return "none"; }
std::int64_t CurrentTarget() { return 0; }
void UseTarget(std::int64_t) {}
bool Wide() { return false; }

}  // namespace velomi::quadratic_lanes

#endif  // VELOMI_HAVE_HWY
