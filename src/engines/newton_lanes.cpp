// The vector form of the Newton step in double arithmetic, written once over Highway and compiled
// for each vector unit (this file is included once per target by foreach_target.h); see
// newton_lanes.h for why its results are those of the 64-bit-significand operations.
#include "engines/newton_lanes.h"

#if defined(VELOMI_HAVE_HWY)

// A value is a pair of vectors in a struct, which the scalable vectors of SVE cannot be: on ARM64
// this file is built for the processor's baseline unit (NEON) only, and the dispatch takes it
// whichever unit was chosen.
#if defined(__aarch64__) && !defined(HWY_COMPILE_ONLY_STATIC)
#define HWY_COMPILE_ONLY_STATIC 1
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engines/newton_lanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
//
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace velomi::newton_lanes::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

using D = hn::CappedTag<double, kLanes>;
using DU = hn::RebindToUnsigned<D>;
using DI = hn::RebindToSigned<D>;
using V = hn::Vec<D>;
using VU = hn::Vec<DU>;
using M = hn::Mask<D>;

constexpr std::uint64_t kExponent = 0x7FFULL << 52;
constexpr std::uint64_t kFraction = (1ULL << 52) - 1;
constexpr double kRound = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer

// A 64-bit value: h the double nearest it, k the exact rest.
struct Pair {
  // Constructors of the unit's own code (an implicit one would be built for no unit in particular).
  HWY_ATTR Pair() : h(), k() {}
  HWY_ATTR Pair(V hi, V rest) : h(hi), k(rest) {}
  V h, k;
};

HWY_INLINE M FromBits(D d, hn::Mask<DU> m) { return hn::RebindMask(d, m); }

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

// a + b and its exact rest, for |a| >= |b| (or a zero).
HWY_INLINE V Fast2Sum(V a, V b, V& lo) {
  const V s = hn::Add(a, b);
  lo = hn::Add(hn::Sub(a, s), b);
  return s;
}

// R64(h + m + l) - h as k g, and over = m/g - k before the tie is settled. kTie: l may be non-zero
// (else it is taken as zero). Where h is zero so are m and l, and then g and 1/g (from the
// exponent field zero) are finite powers of two, and k and over are zeros.
template <bool kTie>
HWY_INLINE V Rest(D d, V h, V m, V l, V& over) {
  const DU du;
  const DI di;
  const VU hb = hn::BitCast(du, h);
  // Below a power of two the spacing is half as large: where the fraction is zero and m points
  // toward zero (opposite signs; for a zero m the spacing does not matter, k is zero).
  const M opposite =
      FromBits(d, hn::RebindMask(du, hn::Lt(hn::BitCast(di, hn::Xor(hb, hn::BitCast(du, m))), hn::Zero(di))));
  const M finer = hn::And(FromBits(d, hn::Eq(hn::And(hb, hn::Set(du, kFraction)), hn::Zero(du))), opposite);
  const VU gbits = hn::Sub(hn::Sub(hn::And(hb, hn::Set(du, kExponent)), hn::Set(du, 63ULL << 52)),
                           hn::IfThenElseZero(hn::RebindMask(du, finer), hn::Set(du, 1ULL << 52)));
  const V g = hn::BitCast(d, gbits);
  const V inverse = hn::BitCast(d, hn::Sub(hn::Set(du, 2046ULL << 52), gbits));
  const V round = hn::Set(d, kRound);
  const V q = hn::Mul(m, inverse);
  V k = hn::Sub(hn::Add(q, round), round);
  over = hn::Sub(q, k);  // exact: the part of q below its units
  if constexpr (kTie) {
    const V z = hn::Zero(d);
    const M up = hn::And(hn::Eq(over, hn::Set(d, 0.5)), hn::Gt(l, z));
    const M down = hn::And(hn::Eq(over, hn::Set(d, -0.5)), hn::Lt(l, z));
    k = hn::Add(k, hn::Sub(hn::IfThenElseZero(up, hn::Set(d, 1.0)), hn::IfThenElseZero(down, hn::Set(d, 1.0))));
  } else {
    (void)l;
  }
  return hn::Mul(k, g);
}

// The pair of R64(v) for v = h + m + l as Rest takes it.
template <bool kTie>
HWY_INLINE Pair Rounded(D d, V h, V m, V l) {
  V over;
  const V k = Rest<kTie>(d, h, m, l, over);
  Pair r;
  r.h = Fast2Sum(h, k, r.k);
  return r;
}

// R64(a * b) for two doubles.
HWY_INLINE Pair MulDoubles(D d, V a, V b) {
  V p, e;
  TwoProduct(d, a, b, p, e);
  return Rounded<false>(d, p, e, hn::Zero(d));
}

// R64(a * b) for a 64-bit value and a double.
HWY_INLINE Pair Mul(D d, Pair a, V b) {
  const DU du;
  V p, e;
  TwoProduct(d, a.h, b, p, e);
  const V bH = hn::BitCast(d, hn::And(hn::BitCast(du, b), hn::Set(du, ~0x7FFULL)));
  const V bL = hn::Sub(b, bH);
  const V c = hn::MulAdd(a.k, bH, e);  // exact, fused or not
  const V l = hn::Mul(a.k, bL);        // exact
  V m0, m, l2;
  const V h1 = Fast2Sum(p, c, m0);
  TwoSum(m0, l, m, l2);
  return Rounded<true>(d, h1, m, l2);
}

// R64(a + b); ok where the sum applies.
HWY_INLINE Pair Add(D d, Pair a, Pair b, M& ok) {
  const DU du;
  const DI di;
  const M swap = hn::Lt(hn::Abs(a.h), hn::Abs(b.h));
  const V h1 = hn::IfThenElse(swap, b.h, a.h), k1 = hn::IfThenElse(swap, b.k, a.k);
  const V h2 = hn::IfThenElse(swap, a.h, b.h), k2 = hn::IfThenElse(swap, a.k, b.k);
  const V zero = hn::Zero(d);
  // Within 2^37 of each other: the exact sum as a pair, rounded.
  const M near = hn::Lt(hn::Abs(h1), hn::Mul(hn::Abs(h2), hn::Set(d, 0x1p37)));
  V t, dd, r, over;
  const V s = Fast2Sum(h1, h2, t);
  TwoSum(s, hn::Add(t, hn::Add(k1, k2)), dd, r);
  const V nearK = Rest<false>(d, dd, r, zero, over);  // an exact zero sum is +0
  // Farther apart: V1 + N G on V1's grid.
  const VU b1 = hn::BitCast(du, h1);
  const VU frac = hn::And(b1, hn::Set(du, kFraction));
  const M power = FromBits(d, hn::Eq(frac, hn::Zero(du)));
  const M exactPower = hn::And(power, hn::Eq(k1, zero));
  // (For a zero V2 the direction does not matter: N is zero, and the sum applies.)
  const M toward =
      FromBits(d, hn::RebindMask(du, hn::Lt(hn::BitCast(di, hn::Xor(b1, hn::BitCast(du, h2))), hn::Zero(di))));
  // h1 lies farther from the end of its binade that V2 points to (start or twice start: exact
  // differences) than 2 (|h2| + |k1|) > |V2| + |k1|: the sum stays in the binade.
  const V start = hn::BitCast(d, hn::And(b1, hn::Set(du, kExponent)));
  const V a1 = hn::Abs(h1);
  // (Where h1 is a power of two and k1 is not zero, V1 lies in the binade below h1's, on a finer
  // grid: left to the caller.)
  const M inside =
      hn::AndNot(power, hn::Gt(hn::IfThenElse(toward, hn::Sub(a1, start), hn::Sub(hn::Add(start, start), a1)),
                               hn::Mul(hn::Add(hn::Abs(h2), hn::Abs(k1)), hn::Set(d, 2.0))));
  const M finer = hn::And(exactPower, toward);
  const VU gbits = hn::Sub(hn::Sub(hn::And(b1, hn::Set(du, kExponent)), hn::Set(du, 63ULL << 52)),
                           hn::IfThenElseZero(hn::RebindMask(du, finer), hn::Set(du, 1ULL << 52)));
  const V g = hn::BitCast(d, gbits);
  const V inverse = hn::BitCast(d, hn::Sub(hn::Set(du, 2046ULL << 52), gbits));
  const V round = hn::Set(d, kRound);
  const V hs = hn::Mul(h2, inverse), ks = hn::Mul(k2, inverse);
  const V n0 = hn::Sub(hn::Add(hs, round), round);
  const V o = hn::Sub(hs, n0);
  const V half = hn::Set(d, 0.5), one = hn::Set(d, 1.0);
  const M onHalf = hn::Eq(hn::Abs(o), half);
  const M up = hn::And(hn::Eq(o, half), hn::Gt(ks, zero));
  const M down = hn::And(hn::Eq(o, hn::Neg(half)), hn::Lt(ks, zero));
  // A tie: k1/G + N even. k1/G is an integer; it is odd where half of it is not.
  const V k1g = hn::Mul(hn::Mul(k1, inverse), half);
  const M odd = hn::Ne(k1g, hn::Sub(hn::Add(k1g, round), round));
  const M tie = hn::And(hn::And(onHalf, hn::Eq(ks, zero)), odd);
  V n = hn::Add(n0, hn::Sub(hn::IfThenElseZero(up, one), hn::IfThenElseZero(down, one)));
  n = hn::Add(n, hn::IfThenElseZero(tie, hn::Add(o, o)));
  const V farK = hn::Add(k1, hn::Mul(n, g));  // exact
  ok = hn::Or(hn::Or(near, inside), hn::Or(exactPower, hn::Eq(h2, zero)));
  Pair out;
  out.h = Fast2Sum(hn::IfThenElse(near, dd, h1), hn::IfThenElse(near, nearK, farK), out.k);
  return out;
}

// Store(R64(a + b)) for two values within 2^37 of each other, or b zero (then w = k1 is exact
// as well); ok where that holds.
HWY_INLINE V StoredSum(D d, Pair a, Pair b, M& ok) {
  const V zero = hn::Zero(d);
  const V x = hn::Abs(a.h), y = hn::Abs(b.h);
  ok = hn::Or(hn::Lt(hn::Max(x, y), hn::Mul(hn::Min(x, y), hn::Set(d, 0x1p37))), hn::Eq(b.h, zero));
  V s, t, dd, r, over;
  TwoSum(a.h, b.h, s, t);
  TwoSum(s, hn::Add(t, hn::Add(a.k, b.k)), dd, r);
  return hn::Add(dd, Rest<false>(d, dd, r, zero, over));  // an exact zero sum is +0
}

// R64(a / 3) for a double a: an estimate as below, whose distance from a midpoint is always
// far more than its error (the rests of a/3 are thirds of the spacing).
HWY_INLINE Pair DivThree(D d, V a) {
  const V q1 = hn::Mul(a, hn::Set(d, 1.0 / 3.0));
#if HWY_NATIVE_FMA
  const V r0 = hn::NegMulAdd(q1, hn::Set(d, 3.0), a);
#else
  V p, e;
  TwoProduct(d, q1, hn::Set(d, 3.0), p, e);
  const V r0 = hn::Sub(hn::Sub(a, p), e);
#endif
  V u;
  const V s = Fast2Sum(q1, hn::Mul(r0, hn::Set(d, 1.0 / 3.0)), u);
  return Rounded<false>(d, s, u, hn::Zero(d));
}

// R64(a / b), with inverse the double nearest 1/b.h; ok where the estimate decides it.
HWY_INLINE Pair Div(D d, Pair a, Pair b, V inverse, M& ok) {
  const V q1 = hn::Mul(a.h, inverse);
#if HWY_NATIVE_FMA
  const V r0 = hn::NegMulAdd(q1, b.h, a.h);
#else
  V p, e;
  TwoProduct(d, q1, b.h, p, e);
  const V r0 = hn::Sub(hn::Sub(a.h, p), e);
#endif
  const V t = hn::NegMulAdd(q1, b.k, a.k);
  const V q2 = hn::Mul(hn::Add(r0, t), inverse);
  V u, over;
  const V s = Fast2Sum(q1, q2, u);
  const V k = Rest<false>(d, s, u, hn::Zero(d), over);
  ok = hn::Lt(hn::Abs(over), hn::Set(d, 0.5 - 0x1p-30));
  Pair out;
  out.h = Fast2Sum(s, k, out.k);
  return out;
}

HWY_INLINE Pair Scaled(D d, Pair a, double f) { return {hn::Mul(a.h, hn::Set(d, f)), hn::Mul(a.k, hn::Set(d, f))}; }

// 2^-224 <= |v| <= 2^224.
HWY_INLINE M InRange(D d, V v) {
  const V a = hn::Abs(v);
  return hn::And(hn::Ge(a, hn::Set(d, 0x1p-224)), hn::Le(a, hn::Set(d, 0x1p224)));
}

// One step of the lanes in x, y; ok: where it applies.
HWY_INLINE void Step(D d, V& x, V& y, M& ok) {
  const DU du;
  const V zero = hn::Zero(d);
  const M axis = hn::Eq(y, zero);
  ok = hn::And(InRange(d, x), hn::Or(InRange(d, y), axis));
  const Pair xx = MulDoubles(d, x, x), yy = MulDoubles(d, y, y);
  const Pair x4 = Mul(d, Mul(d, xx, x), x);
  const Pair y4 = Mul(d, Mul(d, yy, y), y);
  const Pair mixed = Mul(d, Mul(d, Scaled(d, xx, 2.0), y), y);
  M ok1, ok2, ok3, ok4, ok5, ok6, ok7;
  const Pair s1 = Add(d, x4, y4, ok1);
  const Pair s2 = Add(d, s1, mixed, ok2);
  const Pair den = Mul(d, s2, hn::Set(d, 3.0));
  const Pair n = Add(d, xx, Scaled(d, yy, -1.0), ok3);
  const Pair m = Scaled(d, MulDoubles(d, x, y), -2.0);
  const V inverse = hn::Div(hn::Set(d, 1.0), den.h);
  const Pair qRe = DivThree(d, hn::Add(x, x));
  const Pair qIm = DivThree(d, hn::Add(y, y));
  const V re = StoredSum(d, qRe, Div(d, n, den, inverse, ok4), ok5);
  const V im = StoredSum(d, qIm, Div(d, m, den, inverse, ok6), ok7);
  ok = hn::And(hn::And(hn::And(ok, ok1), hn::And(ok2, ok3)), hn::And(hn::And(ok4, ok5), hn::And(ok6, ok7)));
  // On the axis: -0 where y = -0 and x < 0, else +0.
  const V axisZero = hn::BitCast(d, hn::And(hn::And(hn::BitCast(du, x), hn::BitCast(du, y)), hn::Set(du, 1ULL << 63)));
  x = re;
  y = hn::IfThenElse(axis, axisZero, im);
}

std::uint32_t IterateImpl(Block& blk, std::uint32_t budget, std::uint32_t stopAt) {
  const D d;
  const DU du;
  const std::size_t n = hn::Lanes(d);
  HWY_ALIGN std::uint64_t stopped[kLanes] = {}, pending[kLanes] = {}, steps[kLanes] = {};
  std::uint32_t r = 0;
  while (r < budget) {
    ++r;
    std::size_t total = 0;
#pragma GCC unroll 16
    for (std::size_t g = 0; g < static_cast<std::size_t>(kLanes); g += n) {
      const V x = hn::LoadU(d, blk.zRe + g), y = hn::LoadU(d, blk.zIm + g);
      const M live = hn::RebindMask(d, hn::MaskFromVec(hn::LoadU(du, blk.live + g)));
      const M before = hn::RebindMask(d, hn::MaskFromVec(hn::Load(du, stopped + g)));
      const M active = hn::AndNot(before, live);
      V nx = x, ny = y;
      M ok;
      Step(d, nx, ny, ok);
      const M apply = hn::And(active, ok);
      hn::StoreU(hn::IfThenElse(apply, nx, x), d, blk.zRe + g);
      hn::StoreU(hn::IfThenElse(apply, ny, y), d, blk.zIm + g);
      hn::StoreU(hn::IfThenElse(apply, x, hn::LoadU(d, blk.prevRe + g)), d, blk.prevRe + g);
      hn::StoreU(hn::IfThenElse(apply, y, hn::LoadU(d, blk.prevIm + g)), d, blk.prevIm + g);
      hn::Store(hn::Add(hn::Load(du, steps + g), hn::IfThenElseZero(hn::RebindMask(du, apply), hn::Set(du, 1))), du,
                steps + g);
      const M failed = hn::AndNot(ok, active);
      hn::Store(hn::Or(hn::Load(du, pending + g), hn::VecFromMask(du, hn::RebindMask(du, failed))), du, pending + g);
      const M settled = hn::And(apply, hn::And(hn::Eq(nx, x), hn::Eq(ny, y)));
      const M now = hn::Or(before, hn::Or(failed, settled));
      hn::Store(hn::VecFromMask(du, hn::RebindMask(du, now)), du, stopped + g);
      total += hn::CountTrue(d, hn::And(now, live));
    }
    if (total >= stopAt) break;
  }
  for (int l = 0; l < kLanes; ++l) {
    blk.steps[l] = steps[l];
    blk.pending[l] = pending[l];
  }
  return r;
}

void RunImpl(Block& blk, const Feed& feed) {
  const D d;
  const DU du;
  const std::size_t n = hn::Lanes(d);
  for (;;) {
    HWY_ALIGN std::uint64_t stop[kLanes];
    bool any = false, live = false;
#pragma GCC unroll 16
    for (std::size_t g = 0; g < static_cast<std::size_t>(kLanes); g += n) {
      const V x = hn::LoadU(d, blk.zRe + g), y = hn::LoadU(d, blk.zIm + g);
      const VU liveBits = hn::LoadU(du, blk.live + g);
      const M active = hn::RebindMask(d, hn::MaskFromVec(liveBits));
      V nx = x, ny = y;
      M ok;
      Step(d, nx, ny, ok);
      const M apply = hn::And(active, ok);
      hn::StoreU(hn::IfThenElse(apply, nx, x), d, blk.zRe + g);
      hn::StoreU(hn::IfThenElse(apply, ny, y), d, blk.zIm + g);
      hn::StoreU(hn::IfThenElse(apply, x, hn::LoadU(d, blk.prevRe + g)), d, blk.prevRe + g);
      hn::StoreU(hn::IfThenElse(apply, y, hn::LoadU(d, blk.prevIm + g)), d, blk.prevIm + g);
      const VU steps =
          hn::Add(hn::LoadU(du, blk.steps + g), hn::IfThenElseZero(hn::RebindMask(du, apply), hn::Set(du, 1)));
      hn::StoreU(steps, du, blk.steps + g);
      const M failed = hn::AndNot(ok, active);
      hn::StoreU(hn::VecFromMask(du, hn::RebindMask(du, failed)), du, blk.pending + g);
      const M settled = hn::And(apply, hn::And(hn::Eq(nx, x), hn::Eq(ny, y)));
      const M limit = hn::And(hn::RebindMask(d, hn::Eq(steps, hn::LoadU(du, blk.limit + g))), active);
      const M now = hn::Or(failed, hn::Or(settled, limit));
      hn::Store(hn::VecFromMask(du, hn::RebindMask(du, now)), du, stop + g);
      any = any || !hn::AllFalse(d, now);
      live = live || !hn::AllFalse(d, active);
    }
    if (!live) return;
    if (!any) continue;
    for (int l = 0; l < kLanes; ++l)
      if (stop[l] != 0) feed.stopped(feed.self, blk, l);
  }
}

bool OperationsImpl(Operations& o) {
  const D d;
  const DU du;
  const std::size_t n = hn::Lanes(d);
  for (std::size_t g = 0; g < static_cast<std::size_t>(kLanes); g += n) {
    const Pair a{hn::LoadU(d, o.ah + g), hn::LoadU(d, o.ak + g)};
    const Pair b{hn::LoadU(d, o.bh + g), hn::LoadU(d, o.bk + g)};
    const Pair p = Mul(d, a, b.h);
    M addOk, divOk, storedOk;
    const Pair s = Add(d, a, b, addOk);
    hn::StoreU(StoredSum(d, a, b, storedOk), d, o.stored + g);
    hn::StoreU(hn::VecFromMask(du, hn::RebindMask(du, storedOk)), du, o.storedOk + g);
    const Pair q = Div(d, a, b, hn::Div(hn::Set(d, 1.0), b.h), divOk);
    hn::StoreU(p.h, d, o.mulH + g);
    hn::StoreU(p.k, d, o.mulK + g);
    hn::StoreU(s.h, d, o.addH + g);
    hn::StoreU(s.k, d, o.addK + g);
    hn::StoreU(q.h, d, o.divH + g);
    hn::StoreU(q.k, d, o.divK + g);
    hn::StoreU(hn::VecFromMask(du, hn::RebindMask(du, addOk)), du, o.addOk + g);
    hn::StoreU(hn::VecFromMask(du, hn::RebindMask(du, divOk)), du, o.divOk + g);
  }
  return true;
}

std::int64_t TargetImpl() { return HWY_TARGET; }
bool FusedImpl() { return HWY_NATIVE_FMA != 0; }

}  // namespace velomi::newton_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace velomi::newton_lanes {

HWY_EXPORT(IterateImpl);
HWY_EXPORT(OperationsImpl);
HWY_EXPORT(RunImpl);

void Run(Block& b, const Feed& feed) { HWY_DYNAMIC_DISPATCH(RunImpl)(b, feed); }
HWY_EXPORT(TargetImpl);
HWY_EXPORT(FusedImpl);

bool Fused() { return HWY_DYNAMIC_DISPATCH(FusedImpl)(); }

std::uint32_t Iterate(Block& b, std::uint32_t budget, std::uint32_t stopAt) {
  return HWY_DYNAMIC_DISPATCH(IterateImpl)(b, budget, stopAt);
}

namespace {
// The entry of a table for a given target (as in quadratic_lanes.cpp: the first entry chooses at
// run time, the others are the targets', each of which TargetImpl names); -1 where it is absent.
int Entry(std::int64_t target) {
  constexpr std::size_t kSize = sizeof(HWY_DISPATCH_TABLE(TargetImpl)) / sizeof(HWY_DISPATCH_TABLE(TargetImpl)[0]);
  for (std::size_t i = kSize > 1 ? 1 : 0; i < kSize; ++i) {
    if (HWY_DISPATCH_TABLE(TargetImpl)[i] != nullptr && HWY_DISPATCH_TABLE(TargetImpl)[i]() == target)
      return static_cast<int>(i);
  }
  return -1;
}
}  // namespace

bool Has(std::int64_t target) { return Entry(target) >= 0; }

std::uint32_t IterateOn(std::int64_t target, Block& b, std::uint32_t budget, std::uint32_t stopAt) {
  const int i = Entry(target);
  return i < 0 ? 0 : HWY_DISPATCH_TABLE(IterateImpl)[i](b, budget, stopAt);
}

bool RunOn(std::int64_t target, Block& b, const Feed& feed) {
  const int i = Entry(target);
  if (i < 0) return false;
  HWY_DISPATCH_TABLE(RunImpl)[i](b, feed);
  return true;
}

bool OperationsOn(std::int64_t target, Operations& o) {
  const int i = Entry(target);
  return i >= 0 && HWY_DISPATCH_TABLE(OperationsImpl)[i](o);
}

}  // namespace velomi::newton_lanes
#endif  // HWY_ONCE

#else
// Without Highway: nothing to run (kBuilt is false, and the lanes never call these).

namespace velomi::newton_lanes {

std::uint32_t Iterate(Block&, std::uint32_t, std::uint32_t) { return 0; }
bool Has(std::int64_t) { return false; }
std::uint32_t IterateOn(std::int64_t, Block&, std::uint32_t, std::uint32_t) { return 0; }
bool OperationsOn(std::int64_t, Operations&) { return false; }
void Run(Block&, const Feed&) {}
bool RunOn(std::int64_t, Block&, const Feed&) { return false; }
bool Fused() { return false; }

}  // namespace velomi::newton_lanes

#endif  // VELOMI_HAVE_HWY
