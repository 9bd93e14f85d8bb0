// The vector forms of soft_quadratic::Step and soft_helix::Step, written once over Highway and
// compiled for each vector unit (this file is included once per target by foreach_target.h). Each
// lane's result is the single step's wherever the vector step applies to the lane; the single
// steps' headers say why those are the results of the 64-bit-significand operations, and the notes
// below where the vector forms take other, cheaper ways to the same values or narrower tests.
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

// The rounder of the 64-bit grid at v (a normal double, or 0 where what it rounds is 0): the
// double C = 1.5 * 2^52 u for u = ulp(v) / 2^11, the spacing of 64-bit values in v's binade. For
// |t| <= 2^51 u, t + C lies in [2^52 u, 2^53 u), where the doubles are the multiples of u, so
// (t + C) - C is t rounded to a multiple of u with ties to even (C / u = 1.5 * 2^52 is even: the
// parity of t + C in units of u is that of the rounded t) and exact. C's bits: v's exponent field
// less 11 and the top fraction bit. (For v = 0 and t = 0, C is some finite double and
// (0 + C) - C = +0.)
HWY_INLINE VU RounderBits(DU du, VU vbits) {
  return hn::Add(hn::And(vbits, hn::Set(du, kExponent)), hn::Set(du, (1ULL << 51) - (11ULL << 52)));
}

// R64(p + e) - p, for p = fl(v * v) and e the rest (|e| <= ulp(p) / 2 = 2^10 u): e rounded with
// the rounder at p. The 64-bit grid below a power of two is finer, but no square of a double
// rounds to a power of two without being one: for v's odd significand m of b bits, m^2 lies in
// [2^(2b-2), 2^(2b)), at least 2^b + 1 above the lower end and 2^(b+1) - 1 below the upper, far
// more than half their spacing; near the odd power 2^K between them (K = 2b - 1) only the four m
// next to 2^(K/2) could come within that, and none of them does for K from 53 to 105 (fewer bits
// square exactly). The same holds for any product p whose fraction is not zero.
HWY_INLINE V Correction(D d, V p, V e) {
  const DU du;
  const V c = hn::BitCast(d, RounderBits(du, hn::BitCast(du, p)));
  return hn::Sub(hn::Add(e, c), c);
}

// Store(R64(hi + lo)), for hi the double nearest hi + lo: lo rounded to the 64-bit grid at hi
// (the rounder at hi; |lo| <= ulp(hi) / 2 = 2^10 u), k u, then added to hi in double arithmetic,
// which rounds hi + k u to 53 bits with ties to even. |k u| <= ulp(hi) / 2, so the sum is hi
// unless k u is a half, and then it is the even one of hi and its neighbour toward lo: the stored
// 64-bit value (the parity of the 64-bit significand is k's). Below a power of two the 64-bit grid
// is finer, but there hi is even and |lo| <= ulp(hi) / 4, so k u never passes the midpoint below
// and the sum is hi either way. A zero hi (lo a zero as well) gives +0.
HWY_INLINE V Stored(D d, V hi, V lo) {
  const DU du;
  const V c = hn::BitCast(d, RounderBits(du, hn::BitCast(du, hi)));
  return hn::Add(hi, hn::Sub(hn::Add(lo, c), c));
}

// a b - fl(a b) exactly, for hi = fl(a b) (TwoProduct's rest, where hi is at hand already).
HWY_INLINE V RestOfProduct(D d, V a, V b, V hi) {
#if HWY_NATIVE_FMA
  (void)d;
  return hn::MulSub(a, b, hi);
#else
  const V split = hn::Set(d, 134217729.0);  // 2^27 + 1
  const V ca = hn::Mul(split, a), cb = hn::Mul(split, b);
  const V ah = hn::Sub(ca, hn::Sub(ca, a)), bh = hn::Sub(cb, hn::Sub(cb, b));
  const V al = hn::Sub(a, ah), bl = hn::Sub(b, bh);
  return hn::Add(hn::Add(hn::Add(hn::Sub(hn::Mul(ah, bh), hi), hn::Mul(ah, bl)), hn::Mul(al, bh)), hn::Mul(al, bl));
#endif
}

// hi + lo = a - b exactly: TwoSum(a, -b) with the negation folded in (b - bb of TwoSum is
// -(b + bb) here, so every value is the same but for the sign that the subtraction carries).
HWY_INLINE void TwoDiff(V a, V b, V& hi, V& lo) {
  hi = hn::Sub(a, b);
  const V bb = hn::Sub(hi, a);
  lo = hn::Sub(hn::Sub(a, hn::Sub(hi, bb)), hn::Add(b, bb));
}

// The exponent field of an ordinary c less 10 fields, for StoredAdds (formed once a run).
HWY_INLINE VU LowField(DU du, V c) {
  return hn::Sub(hn::And(hn::BitCast(du, c), hn::Set(du, kExponent)), hn::Set(du, 10ULL << 52));
}

// re = Store(R64(tRe + cr)), im = Store(R64(tIm + ci)) for doubles t and ordinary doubles c (from
// 2^-400 up to 2^400), crLow and ciLow the constants' LowField. Where in every lane the exponent
// fields of t and c lie at most 10 apart (then t is not zero nor subnormal either), t + c is a
// multiple of the last place of the one with the smaller field, f, and below 2^(F + 2) for F the
// leading place of the larger: an integer of at most F + 2 - (f - 52) <= 64 bits in those places.
// So R64 leaves it as it is, and the stored sum is the double sum t + c (+0 where it is an exact
// zero). Otherwise (in some lane, either part): the error-free sums and Stored, right for every
// lane. Lanes outside ok take either.
HWY_INLINE void StoredAdds(D d, V tRe, V tIm, V cr, V ci, VU crLow, VU ciLow, M ok, V& re, V& im) {
  const DU du;
  const VU exponent = hn::Set(du, kExponent), width = hn::Set(du, 21ULL << 52);
  // The field of t less that of c, plus 10 fields, below 21 fields (unsigned: below 0 wraps).
  const auto closeRe = hn::Lt(hn::Sub(hn::And(hn::BitCast(du, tRe), exponent), crLow), width);
  const auto closeIm = hn::Lt(hn::Sub(hn::And(hn::BitCast(du, tIm), exponent), ciLow), width);
  if (hn::AllTrue(d, hn::Or(hn::RebindMask(d, hn::And(closeRe, closeIm)), hn::Not(ok)))) {
    re = hn::Add(tRe, cr);
    im = hn::Add(tIm, ci);
    return;
  }
  V s, r;
  TwoSum(tRe, cr, s, r);
  re = Stored(d, s, r);
  TwoSum(tIm, ci, s, r);
  im = Stored(d, s, r);
}

// One step of the lanes in x, y (cr, ci the constants, all four ordinary where cOk is set; crLow,
// ciLow their LowField), given sx = fl(x x) and sy = fl(y y); ok: where it applies.
//
// The single step's conditions, a little narrower and cheaper to test: x*x from 2^-763 up to
// 2^763 and y*y less than 2^37 apart from it (so both from 2^-800 up to 2^800, and their
// exponent fields at most 37 apart). Being never negative, the squares' bits order as they do, and
// multiplying by 2^37 adds 37 to the exponent field: so p1 / p2 lies strictly within 2^-37 and
// 2^37 exactly where the bits differ by less than 37 << 52.
//
// The real part R64(R64(x x) - R64(y y)) = R64(p1 + c1 - p2 - c2), p + e the error-free squares
// and c the rests rounded to their 64-bit grids (Correction; |c| <= ulp(p) / 2): TwoDiff gives
// p1 - p2 = s + g, and w = g + (c1 - c2) is exact (the terms are multiples of the finer square's
// 64-bit spacing and, the squares' fields at most 37 apart, below 2^50 of it). s + w then needs
// only Fast2Sum (dd = fl(s + w), r = w - (dd - s)), exact where s's exponent is at least w's or
// s = 0. For U, U' the spacings of the larger and the smaller square, |w| <= |g| + U / 2 + U' / 2:
// - s = p1 - p2 exactly, not 0 (g = 0): s is a multiple of U', so |s| >= U'. With U' = U,
//   |w| <= U <= |s|; with U' = U / 2, |w| <= 1.5 U' < 2 U' while |s| >= U'; with U' <= U / 4
//   the larger square is at least 2^52 U and the smaller below 2^51 U, so |s| > 2^51 U > |w|.
// - s rounded (g != 0): the squares are not within a factor 2 of each other (else the difference
//   is exact), so |s| is at least half the larger, 2^51 U, and |w| <= U / 2 + U.
// - s = 0: the squares are equal, g = 0, and Fast2Sum gives w and 0.
// Its dd is TwoSum's and its r the same exact rest (only a zero's sign may differ, which Stored's
// rounder turns into +0 either way).
HWY_INLINE void Step(D d, V& x, V& y, V sx, V sy, V cr, V ci, VU crLow, VU ciLow, M cOk, M& ok) {
  const DU du;
  const V p1 = sx, p2 = sy;
  const V e1 = RestOfProduct(d, x, x, p1), e2 = RestOfProduct(d, y, y, p2);
  const VU b1 = hn::BitCast(du, p1), b2 = hn::BitCast(du, p2);
  constexpr std::uint64_t kApart = 37ULL << 52, kLow = (1023ULL - 763) << 52, kHigh = (1023ULL + 763) << 52;
  const auto near = hn::Lt(hn::Add(hn::Sub(b1, b2), hn::Set(du, kApart - 1)), hn::Set(du, 2 * kApart - 1));
  const auto range = hn::Lt(hn::Sub(b1, hn::Set(du, kLow)), hn::Set(du, kHigh - kLow));
  ok = hn::And(cOk, hn::RebindMask(d, hn::And(near, range)));
  const V p3 = hn::Mul(y, x);
  const V half = Stored(d, p3, RestOfProduct(d, y, x, p3));
  const V tIm = hn::Add(half, half);
  V s, g;
  TwoDiff(p1, p2, s, g);
  const V w = hn::Add(g, hn::Sub(Correction(d, p1, e1), Correction(d, p2, e2)));  // both exact
  const V dd = hn::Add(s, w);
  const V r = hn::Sub(w, hn::Sub(dd, s));  // Fast2Sum (above)
  const V tRe = Stored(d, dd, r);          // an exact zero difference is +0
  StoredAdds(d, tRe, tIm, cr, ci, crLow, ciLow, ok, x, y);
}

// The Dubbelhelix step of soft_helix.h on the lanes (see there for why its results are those of
// the 64-bit-significand operations).

// Two magnitudes less than 2^17 apart.
HWY_INLINE M Near17(D d, V x, V y) { return hn::Lt(hn::Max(x, y), hn::Mul(hn::Min(x, y), hn::Set(d, 0x1p17))); }

// Two non-zero values less than 2^37 apart (then their exponent fields are at most 37 apart, as
// the single step asks).
HWY_INLINE M Near(D d, V a, V b) {
  const V x = hn::Abs(a), y = hn::Abs(b);
  return hn::Lt(hn::Max(x, y), hn::Mul(hn::Min(x, y), hn::Set(d, 0x1p37)));
}

// The rounder at h (a normal double) on the side of m: below a power of two (h's fraction zero)
// and with m of the other sign, the rounder of the binade below, whose 64-bit grid is half as fine.
// (Where m is zero either rounds it to zero.)
HWY_INLINE V SideRounder(D d, V h, V m) {
  const DU du;
  const DI di;
  const VU hb = hn::BitCast(du, h);
  const M opposite = hn::RebindMask(d, hn::Lt(hn::BitCast(di, hn::Xor(hb, hn::BitCast(du, m))), hn::Zero(di)));
  const M finer = hn::And(hn::RebindMask(d, hn::Eq(hn::And(hb, hn::Set(du, kFraction)), hn::Zero(du))), opposite);
  return hn::BitCast(
      d, hn::Sub(RounderBits(du, hb), hn::IfThenElseZero(hn::RebindMask(du, finer), hn::Set(du, 1ULL << 52))));
}

// R(p + e) - p for an error-free product p + e of doubles (|e| <= ulp(p)/2).
HWY_INLINE V ProductRest(D d, V p, V e) {
  const V c = SideRounder(d, p, e);
  return hn::Sub(hn::Add(e, c), c);
}

// Store(R(R(h1 + k1) + R(h2 + k2))) for two 64-bit values, each held as a double and its rest.
HWY_INLINE V StoredSum(D d, V h1, V k1, V h2, V k2) {
  V s, g, dd, r;
  TwoSum(h1, h2, s, g);
  TwoSum(s, hn::Add(g, hn::Add(k1, k2)), dd, r);
  return Stored(d, dd, r);  // an exact zero sum is +0
}

// The same where each rest is at most half the last place of its double (|k| <= ulp(h) / 2, as
// for products and for the three-term sums of HelixFast): then s + w needs only the cheaper exact
// sum of the larger first (Fast2Sum: exact where the exponent of s is at least that of w, or s is
// zero). Let U = ulp(h1) >= ulp(h2), so |w| <= ulp(s)/2 + U.
// - |s| >= 2U: ulp(s)/2 <= 2^-53 |s| and U <= |s|/2, so |w| < |s|.
// - |s| < 2U: then h2 is within a factor 2 of -h1 (|h1| >= 2^52 U), so s = h1 + h2 exactly (g = 0)
//   and s is a multiple of ulp(h2), which is U or U/2. s = 0 is exact either way; else, with
//   ulp(h2) = U, |w| <= U <= |s| (at most equal); with ulp(h2) = U/2, |w| <= 3U/4 < U and |s| >= U/2:
//   the exponent of s is at least that of w.
// The rounded sum dd is the same as TwoSum's, and a zero rest counts as +0 in Stored either way.
HWY_INLINE V StoredSumOfHalves(D d, V h1, V k1, V h2, V k2) {
  V s, g;
  TwoSum(h1, h2, s, g);
  const V w = hn::Add(g, hn::Add(k1, k2));
  const V dd = hn::Add(s, w);
  return Stored(d, dd, hn::Sub(w, hn::Sub(dd, s)));
}

// The same for the difference R(h1 + k1) - R(h2 + k2): the same operations on -h2 and -k2, with
// the negations folded into them (each is exact).
HWY_INLINE V StoredDifferenceOfHalves(D d, V h1, V k1, V h2, V k2) {
  const V s = hn::Sub(h1, h2);
  const V bb = hn::Sub(s, h1);
  const V g = hn::Sub(hn::Sub(h1, hn::Sub(s, bb)), hn::Add(h2, bb));  // TwoSum(h1, -h2)'s rest
  const V w = hn::Add(g, hn::Sub(k1, k2));
  const V dd = hn::Add(s, w);
  return Stored(d, dd, hn::Sub(w, hn::Sub(dd, s)));
}

// Lanes whose fraction bits are all zero: powers of two (and zeros).
HWY_INLINE M FractionZero(D d, V v) {
  const DU du;
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
  (void)d;
  return M{_mm512_testn_epi64_mask(hn::BitCast(du, v).raw, hn::Set(du, kFraction).raw)};  // one instruction
#else
  return hn::RebindMask(d, hn::Eq(hn::And(hn::BitCast(du, v), hn::Set(du, kFraction)), hn::Zero(du)));
#endif
}

// ok, less the lanes where v's fraction bits are all zero (v a power of two, or zero). On AVX-512
// one test whose result is written under ok (no separate mask operations).
HWY_INLINE M AndFractionNonZero(D d, M ok, V v) {
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
  const DU du;
  (void)d;
  return M{_mm512_mask_test_epi64_mask(ok.raw, hn::BitCast(du, v).raw, hn::Set(du, kFraction).raw)};
#else
  return hn::AndNot(FractionZero(d, v), ok);
#endif
}

// The end of a Dubbelhelix step from its intermediate a, b = y (ok: where a and the constant lie as
// HelixStep asks): x = Store(R(R(a cr) - R(y ci))), y = Store(R(R(y cr) + R(ci a))). A product
// whose fraction is not zero is no power of two, so p + e lies in p's binade and its rest rounds on
// that binade's grid (Correction); the others are left to the single step. The rests are at most
// half a last place, as StoredSumOfHalves asks.
HWY_INLINE void HelixEnd(D d, V a, V cr, V ci, M& ok, V& x, V& y) {
  V p1, e1, p2, e2, p3, e3, p4, e4;
  TwoProduct(d, a, cr, p1, e1);
  TwoProduct(d, y, ci, p2, e2);
  TwoProduct(d, y, cr, p3, e3);
  TwoProduct(d, ci, a, p4, e4);
  ok = AndFractionNonZero(d, AndFractionNonZero(d, AndFractionNonZero(d, AndFractionNonZero(d, ok, p1), p2), p3), p4);
  x = StoredDifferenceOfHalves(d, p1, Correction(d, p1, e1), p2, Correction(d, p2, e2));
  y = StoredSumOfHalves(d, p3, Correction(d, p3, e3), p4, Correction(d, p4, e4));
}

// One Dubbelhelix step of the lanes in x, y (the intermediate left in a, b); ok: where it applies.
// The single step's conditions, some narrower and cheaper to test:
// - |x| and |y| from 2^-390 up to 2^390 (then y y lies in the range), |x| below 16, so the
//   three-term sum h1, about x (1 - x), lies below 2^9 and, where it is not zero, above 2^-391
//   (|1 - x| >= 2^-53 where x is not 1, and x (1 - x) is near x where x is small): in the range;
// - a from 2^-390 up to 2^390 and within 2^17 of y, with cOk holding the constant's parts from
//   2^-400 up to 2^400 and within 2^17 of each other: then every product lies in the range, and
//   a cr / (y ci) and y cr / (ci a) lie within 2^35 (their roundings cost less than a factor 2),
//   which the sums ask.
HWY_INLINE void HelixStepGeneral(D d, V& x, V& y, V cr, V ci, V& a, V& b, M cOk, M& ok) {
  const DU du;
  const V ax = hn::Abs(x), ay = hn::Abs(y);
  const V low = hn::Set(d, 0x1p-390), high = hn::Set(d, 0x1p390);
  ok = hn::And(hn::And(cOk, hn::And(hn::Ge(ay, low), hn::Lt(ay, high))),
               hn::And(hn::Ge(ax, low), hn::Lt(ax, hn::Set(d, 16.0))));
  // R(1 - x) = 1 - x1: x1 = x from 2^-11 on, else soft_helix::OneLess (seldom: only then formed).
  V x1 = x;
  const M small = hn::Lt(ax, hn::Set(d, 0x1p-11));
  if (!hn::AllFalse(d, small)) {
    const V one = hn::Set(d, 1.0);
    const V u = hn::Sub(one, x), t = hn::Sub(hn::Neg(x), hn::Sub(u, one));
    x1 = hn::IfThenElse(small, hn::Sub(hn::Sub(one, u), ProductRest(d, u, t)), x);
  }
  V pxx, exx, pyy, eyy;
  TwoProduct(d, x1, x, pxx, exx);
  TwoProduct(d, y, y, pyy, eyy);
  // R(x - (pxx + exx)) as h1 + k1: four error-free sums make it h1 + m + l (soft_helix.h), then
  // m rounded with the rounder at h1 on m's side. Where m lies exactly on a midpoint of that grid
  // and l is not zero, l would decide: those lanes are left to the single step.
  V s, t, t2, e2, m0, h1, m, l;
  TwoSum(x, hn::Neg(pxx), s, t);
  TwoSum(t, hn::Neg(exx), t2, e2);
  TwoSum(s, t2, h1, m0);
  TwoSum(m0, e2, m, l);
  const VU rounder = hn::BitCast(du, SideRounder(d, h1, m));
  const V c = hn::BitCast(d, rounder);
  const V k1 = hn::Sub(hn::Add(m, c), c);
  // Half the grid's spacing: the rounder's exponent less 53, its fraction cleared.
  const V half = hn::BitCast(d, hn::Sub(rounder, hn::Set(du, (53ULL << 52) + (1ULL << 51))));
  const M tie = hn::And(hn::Eq(hn::Abs(hn::Sub(m, k1)), half), hn::Ne(l, hn::Zero(d)));
  const V ulp = hn::BitCast(d, hn::Sub(hn::And(hn::BitCast(du, h1), hn::Set(du, kExponent)), hn::Set(du, 52ULL << 52)));
  ok = hn::AndNot(tie, hn::And(ok, hn::And(hn::Ne(h1, hn::Zero(d)), hn::Lt(hn::Abs(m), ulp))));
  ok = hn::And(ok, Near(d, h1, pyy));
  a = StoredSum(d, h1, k1, hn::Neg(pyy), hn::Neg(Correction(d, pyy, eyy)));
  b = y;  // soft_helix.h says why
  const V aa = hn::Abs(a);
  ok = hn::And(ok, hn::And(hn::And(hn::Ge(aa, low), hn::Lt(aa, high)), Near17(d, aa, ay)));
  HelixEnd(d, a, cr, ci, ok, x, y);
}

#if HWY_NATIVE_FMA
// The Dubbelhelix step where in every lane x lies in [-1, -2^-10] or [2^-10, 1/2] and |y| in
// [2^-18, 4) (the lanes of nearly every step of the pictures), with fused multiply-add: the
// three-term sum v = x - x x = x (1 - x) needs no error-free sums there.
// - h = fma(-x, x, x) is v rounded to the nearest double, and h / x = R(1 - x) lies in [1/2, 2]
//   (1 - x does, and x / 2, 2 x are doubles), so d = x - h is exact (Sterbenz): d = x x + r for
//   r = v - h, |r| <= ulp(h)/2.
// - p + e = x x (p = fl(x x)): |r| <= 2^-51 |x| <= 2^-41 x x and |e| <= 2^-53 x x, so d and p lie
//   within a factor 2 of each other and q = d - p is exact too: r = q - e.
// - R(v) = h + K, K = r rounded to the 64-bit grid at v. Where h's fraction is not zero (else the
//   lane is left to the single step), v lies in h's binade, whose 64-bit spacing is G = ulp(h) 2^-11,
//   h an even multiple of it. q is a multiple of G: d of ulp(h)/2 (|x| >= |h|/2), p of ulp(p) >= G
//   (p >= 2^-10 |x| >= 2^-11 |h|). |q| <= 1.5 ulp(h) (p <= |x| <= 2 |h|), so q + C, for the
//   rounder C = 1.5 2^52 G, is exact; (q + C) - e rounds C + r to a multiple of G with ties to
//   even (C / G is even), and less C, K = r rounded: |K| <= ulp(h)/2.
// - |h| lies in [2^-11, 2] and y y in [2^-36, 16): the first sum's terms within 2^37 of each other.
//   a within 2^17 of y (tested) then lies from 2^-35 to 2^19, in the range, and the products are
//   as in HelixStepGeneral.
HWY_INLINE void HelixFast(D d, V& x, V& y, V p, V pyy, V cr, V ci, V& a, V& b, M cOk, M& ok) {
  const DU du;
  const V h = hn::NegMulAdd(x, x, x);
  const V e = hn::MulSub(x, x, p);
  const V q = hn::Sub(hn::Sub(x, h), p);
  const V c = hn::BitCast(d, RounderBits(du, hn::BitCast(du, h)));
  const V k1 = hn::Sub(hn::Sub(hn::Add(q, c), e), c);
  const V eyy = hn::MulSub(y, y, pyy);
  a = StoredDifferenceOfHalves(d, h, k1, pyy, Correction(d, pyy, eyy));
  b = y;  // soft_helix.h says why
  // |a| / |y| strictly within 2^-17 and 2^17: the bits of positive doubles order as they do, and
  // multiplying by 2^17 adds 17 << 52 to them.
  constexpr std::uint64_t kApart = 17ULL << 52;
  const VU ba = hn::BitCast(du, hn::Abs(a)), by = hn::BitCast(du, hn::Abs(y));
  const auto near = hn::Lt(hn::Add(hn::Sub(ba, by), hn::Set(du, kApart - 1)), hn::Set(du, 2 * kApart - 1));
  ok = AndFractionNonZero(d, hn::And(cOk, hn::RebindMask(d, near)), h);
  HelixEnd(d, a, cr, ci, ok, x, y);
}
#endif

// One Dubbelhelix step of the lanes: HelixFast where every lane allows it, else HelixStepGeneral.
// sx and sy are x x and y y in doubles.
#if HWY_NATIVE_FMA
// The lanes where HelixFast applies: x in [-1, -2^-10] or [2^-10, 1/2], |y| in [2^-18, 4).
HWY_INLINE M InCommonRange(D d, V x, V y) {
  const DU du;
  constexpr std::uint64_t kYLow = (1023ULL - 18) << 52, kYHigh = (1023ULL + 2) << 52;
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
  // The same tests (2^-18 <= |y| < 4 by the bits), each written under the ones before it.
  __mmask8 k = _mm512_cmp_pd_mask(x.raw, hn::Set(d, -1.0).raw, _CMP_GE_OQ);
  k = _mm512_mask_cmp_pd_mask(k, x.raw, hn::Set(d, 0.5).raw, _CMP_LE_OQ);
  k = _mm512_mask_cmp_pd_mask(k, hn::Abs(x).raw, hn::Set(d, 0x1p-10).raw, _CMP_GE_OQ);
  const VU yb = hn::Sub(hn::BitCast(du, hn::Abs(y)), hn::Set(du, kYLow));
  return M{_mm512_mask_cmp_epu64_mask(k, yb.raw, hn::Set(du, kYHigh - kYLow).raw, _MM_CMPINT_LT)};
#else
  const M inX = hn::And(hn::And(hn::Ge(x, hn::Set(d, -1.0)), hn::Le(x, hn::Set(d, 0.5))),
                        hn::Ge(hn::Abs(x), hn::Set(d, 0x1p-10)));
  // 2^-18 <= |y| < 4 by the bits.
  const auto inY = hn::Lt(hn::Sub(hn::BitCast(du, hn::Abs(y)), hn::Set(du, kYLow)), hn::Set(du, kYHigh - kYLow));
  return hn::And(inX, hn::RebindMask(d, inY));
#endif
}
#endif

HWY_INLINE void HelixStep(D d, V& x, V& y, V sx, V sy, V cr, V ci, V& a, V& b, M cOk, M& ok) {
#if HWY_NATIVE_FMA
  if (hn::AllTrue(d, InCommonRange(d, x, y))) return HelixFast(d, x, y, sx, sy, cr, ci, a, b, cOk, ok);
#else
  (void)sx;
  (void)sy;
#endif
  HelixStepGeneral(d, x, y, cr, ci, a, b, cOk, ok);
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
    const M ok = kHelix ? hn::And(hn::And(Ordinary(d, cr), Ordinary(d, ci)), Near17(d, hn::Abs(cr), hn::Abs(ci)))
                        : hn::And(Ordinary(d, cr), Ordinary(d, ci));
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
        HelixStep(d, nx, ny, hn::Mul(x, x), hn::Mul(y, y), hn::LoadU(d, blk.cRe + g), hn::LoadU(d, blk.cIm + g), pr, pi,
                  c, ok);
      else {
        const V cr = hn::LoadU(d, blk.cRe + g), ci = hn::LoadU(d, blk.cIm + g);
        Step(d, nx, ny, hn::Mul(x, x), hn::Mul(y, y), cr, ci, LowField(du, cr), LowField(du, ci), c, ok);
      }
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

// A block of two vectors (AVX-512) run with every field in registers from the first step to the
// last, and each step's squares formed once, for the escape test after it and the next step: the
// escape-time step, or with `kHelix` the Dubbelhelix step. Each lane's results are the generic
// Run's: the same steps, and at the step where it stops the same fields written back (a pending
// lane as before that step, its prev as well). Empty lanes iterate whatever they hold (their fields
// are never looked at).
template <bool kHelix>
HWY_INLINE std::uint32_t RunPair(Block& blk, std::uint32_t budget) {
  const D d;
  const DU du;
  const std::size_t n = hn::Lanes(d);
  V x0 = hn::LoadU(d, blk.zRe), x1 = hn::LoadU(d, blk.zRe + n);
  V y0 = hn::LoadU(d, blk.zIm), y1 = hn::LoadU(d, blk.zIm + n);
  V pr0 = hn::LoadU(d, blk.prevRe), pr1 = hn::LoadU(d, blk.prevRe + n);
  V pi0 = hn::LoadU(d, blk.prevIm), pi1 = hn::LoadU(d, blk.prevIm + n);
  const V cr0 = hn::LoadU(d, blk.cRe), cr1 = hn::LoadU(d, blk.cRe + n);
  const V ci0 = hn::LoadU(d, blk.cIm), ci1 = hn::LoadU(d, blk.cIm + n);
  const M live0 = hn::RebindMask(d, hn::MaskFromVec(hn::LoadU(du, blk.live)));
  const M live1 = hn::RebindMask(d, hn::MaskFromVec(hn::LoadU(du, blk.live + n)));
  M cOk0 = hn::And(Ordinary(d, cr0), Ordinary(d, ci0)), cOk1 = hn::And(Ordinary(d, cr1), Ordinary(d, ci1));
  if constexpr (kHelix) {
    cOk0 = hn::And(cOk0, Near17(d, hn::Abs(cr0), hn::Abs(ci0)));
    cOk1 = hn::And(cOk1, Near17(d, hn::Abs(cr1), hn::Abs(ci1)));
  }
  const VU crLow0 = LowField(du, cr0), crLow1 = LowField(du, cr1);
  const VU ciLow0 = LowField(du, ci0), ciLow1 = LowField(du, ci1);
  const V inside = hn::Set(d, 3.999999999999995);
  V sx0 = hn::Mul(x0, x0), sx1 = hn::Mul(x1, x1), sy0 = hn::Mul(y0, y0), sy1 = hn::Mul(y1, y1);
  std::uint32_t r = 0;
  while (r < budget) {
    ++r;
    // The next z in (nx, ny); the prev a lane keeps where the step applied in (a, b): the z it
    // stepped from, or the Dubbelhelix step's (a, b).
    V nx0 = x0, ny0 = y0, nx1 = x1, ny1 = y1, a0 = x0, b0 = y0, a1 = x1, b1 = y1;
    M ok0, ok1;
    if constexpr (kHelix) {
      HelixStep(d, nx0, ny0, sx0, sy0, cr0, ci0, a0, b0, cOk0, ok0);
      HelixStep(d, nx1, ny1, sx1, sy1, cr1, ci1, a1, b1, cOk1, ok1);
    } else {
      Step(d, nx0, ny0, sx0, sy0, cr0, ci0, crLow0, ciLow0, cOk0, ok0);
      Step(d, nx1, ny1, sx1, sy1, cr1, ci1, crLow1, ciLow1, cOk1, ok1);
    }
    const V nsx0 = hn::Mul(nx0, nx0), nsy0 = hn::Mul(ny0, ny0);
    const V nsx1 = hn::Mul(nx1, nx1), nsy1 = hn::Mul(ny1, ny1);
    // A live lane goes on where the step applied and x^2 + y^2 (in doubles) is clearly below 4.
    const M on0 = hn::And(ok0, hn::Lt(hn::Add(nsx0, nsy0), inside));
    const M on1 = hn::And(ok1, hn::Lt(hn::Add(nsx1, nsy1), inside));
    if (!hn::AllFalse(d, hn::Or(hn::AndNot(on0, live0), hn::AndNot(on1, live1)))) {
      hn::StoreU(hn::IfThenElse(ok0, nx0, x0), d, blk.zRe);
      hn::StoreU(hn::IfThenElse(ok1, nx1, x1), d, blk.zRe + n);
      hn::StoreU(hn::IfThenElse(ok0, ny0, y0), d, blk.zIm);
      hn::StoreU(hn::IfThenElse(ok1, ny1, y1), d, blk.zIm + n);
      hn::StoreU(hn::IfThenElse(ok0, a0, pr0), d, blk.prevRe);
      hn::StoreU(hn::IfThenElse(ok1, a1, pr1), d, blk.prevRe + n);
      hn::StoreU(hn::IfThenElse(ok0, b0, pi0), d, blk.prevIm);
      hn::StoreU(hn::IfThenElse(ok1, b1, pi1), d, blk.prevIm + n);
      hn::StoreU(hn::VecFromMask(du, hn::RebindMask(du, hn::AndNot(ok0, live0))), du, blk.pending);
      hn::StoreU(hn::VecFromMask(du, hn::RebindMask(du, hn::AndNot(ok1, live1))), du, blk.pending + n);
      return r;
    }
    // Every live lane took the step.
    pr0 = a0, pr1 = a1, pi0 = b0, pi1 = b1;
    x0 = nx0, x1 = nx1, y0 = ny0, y1 = ny1;
    sx0 = nsx0, sx1 = nsx1, sy0 = nsy0, sy1 = nsy1;
  }
  hn::StoreU(x0, d, blk.zRe);
  hn::StoreU(x1, d, blk.zRe + n);
  hn::StoreU(y0, d, blk.zIm);
  hn::StoreU(y1, d, blk.zIm + n);
  hn::StoreU(pr0, d, blk.prevRe);
  hn::StoreU(pr1, d, blk.prevRe + n);
  hn::StoreU(pi0, d, blk.prevIm);
  hn::StoreU(pi1, d, blk.prevIm + n);
  hn::StoreU(hn::Zero(du), du, blk.pending);
  hn::StoreU(hn::Zero(du), du, blk.pending + n);
  return r;
}

std::uint32_t IterateImpl(Block& blk, std::uint32_t budget) {
  if (2 * hn::Lanes(D()) == static_cast<std::size_t>(kLanes)) return RunPair<false>(blk, budget);
  return Run<false>(blk, budget);
}
std::uint32_t IterateHelixImpl(Block& blk, std::uint32_t budget) {
  if (2 * hn::Lanes(D()) == static_cast<std::size_t>(kLanes)) return RunPair<true>(blk, budget);
  return Run<true>(blk, budget);
}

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
