// The Newton step of the lanes for the software extended type in double arithmetic, on the
// processor's vectors (Highway, chosen at run time as in quadratic_lanes.h): the same results as
// the 64-bit-significand operations of NewtonStep (newton_pixel.h), every 64-bit rounding and
// every store to double in its place.
//
// A 64-bit value V is held as a pair (h, k) of doubles: h = the double nearest V, k = V - h
// exactly. Then k is a multiple of V's 64-bit spacing G and |k| <= ulp(h)/2; where h is a power
// of two and V lies below it, G = ulp(h)/2^12 and |k| <= ulp(h)/4, else G = ulp(h)/2^11. A double
// is such a pair with k = 0. Fast2Sum(a, b) = (a + b, the exact rest) for |a| >= |b|, TwoSum
// for any two, TwoProduct a * b = p + e exactly (fused multiply-add, else Dekker's split).
//
// - Rounding (Rest). For v = h + m + l exactly with h the double nearest v (so v lies in h's
//   binade, or the one below where h is a power of two and m points toward zero), |m| < ulp(h)
//   and |l| <= ulp(m)/2: R64(v) = h + k g, g the 64-bit spacing of v's binade and k the
//   nearest integer to (m + l)/g. m/g is exact and below 2^13, where every half-integer is a
//   double, and l/g cannot reach a half-integer m/g is not on; so k is m/g rounded, except at an
//   exact half-integer, where the sign of l decides, and where l is zero the tie goes to the even
//   k: h/g is even, so that is the even 64-bit significand. Then Fast2Sum(h, k g) is V's pair.
// - Products V b (V = (h, k), b a double: x, y, 3). h b = p + e; b = bH + bL with bL b's low 11
//   significand bits. With h = H 2^a, b = B 2^c (H, B integers of 53 bits) and k = K G (|K| <=
//   2^10): e is a multiple of 2^(a+c) below 2^(a+c+52), k bH a multiple of 2^(a+c) below
//   2^(a+c+52) (K times a 42-bit integer), so c = e + k bH is exact; where h is a power of two
//   with V below it, G is half as large but e is zero. k bL has at most 22 bits and lies below
//   2^-42 ulp(p). So V b = p + c + l with three doubles; Fast2Sum(p, c) = (h1, m0) and
//   TwoSum(m0, l) = (m, l') make it h1 + m + l' as the rounding asks.
// - Sums V1 + V2, |h1| >= |h2|. Within 2^37 of each other: (s, t) = Fast2Sum(h1, h2) and w =
//   t + k1 + k2, exact (every term a multiple of the finer spacing, below 2^52 of it), then
//   TwoSum(s, w) = (d, r) is the exact sum to round; an exact zero is +0. Farther apart: |V2| <
//   2^-36 |V1|; where h1 lies farther from the end of its binade that V2 points to than
//   2 (|h2| + |k1|) (differences with the binade's ends are exact), the sum stays in V1's binade
//   and, V1 being on its grid G, R64(V1 + V2) = V1 + N G with N the nearest integer to V2/G =
//   h2/G + k2/G (h2/G below 2^28, exact; k2/G within half a place of it, so as above), at an
//   exact tie the one that makes k1/G + N even. V1 an exact power of two is allowed too: the sum
//   then lies in the binade below where V2 points toward zero (G half as large) and above
//   otherwise; V2 zero gives V1. (A power of two h1 with k1 not zero, V1 just below it on the finer
//   grid, is left to the caller.) The stored sums of the last two lines are taken only within 2^37
//   (or V2 zero: then w = k1, exact too); Store of a pair's value is its h, here d + k g.
// - Quotients V1 / V2 (q the true quotient). q1 = h1 i with i the double nearest 1/h2, r0 =
//   h1 - q1 h2 (fused, or p = q1 h2 by TwoProduct and (h1 - p) - e), t = k1 - q1 k2, r = r0 +
//   t, q2 = r i: |q1 + q2 - q| < 2^-100 |q| (q1 is within 2^-51 of q, r0 and t are formed with
//   errors below 2^-104 |h1|, r below 2^-103 |h1|, and q2 = r/h2 (1 + 2^-52) within 2^-103 |q|
//   of (V1 - q1 V2)/V2). After Fast2Sum(q1, q2) = (s, u) the rounding above gives R64(s + u) and
//   m/g - k, the distance of s + u from the nearest end of its rounding cell in units of g
//   (the ends lie g/2 away; the finer grid below a power of two is g/4 at least). The error is
//   below 2^-35 g, so where that distance is more than 2^-30 g, R64(q) = R64(s + u). Otherwise
//   (within 2^-30 g of a midpoint: about once in 10^9 quotients) the step does not apply. For
//   2x/3 (a double over 3: t = 0) it always does: the 64-bit rests of 2x/3 are thirds of g.
// - The step: xx = R(x x), yy, x3 = R(xx x), x4 = R(x3 x), y3, y4, s1 = R(x4 + y4), m1 =
//   R(2 xx y) (R(2x x) = 2 R(x x)), m2 = R(m1 y), s2 = R(s1 + m2), d = R(3 s2), n = R(xx - yy),
//   m = -2 R(x y), zRe = Store(R(R(2x/3) + R(n/d))), zIm = Store(R(R(2y/3) + R(m/d))). The
//   store of a pair's value is its h. On the real axis (y = +-0) every term with y is a zero,
//   the sums keep their other term, and zIm is -0 where y = -0 and x < 0, else +0.
//
// It applies when 2^-224 <= |x| <= 2^224 and 2^-224 <= |y| <= 2^224 or y = +-0: every product and
// sum then lies from 2^-900 to 2^900 (or is an exact zero), every quotient too, all their rests
// and spacings are normal doubles; and where every sum and quotient passes its test above.
// Otherwise the lane is left to the caller. The tool velomi_ext_check compares every unit's
// step with the x87's, step by step and along orbits, and each operation on its own.
#pragma once

#include <cstdint>

namespace velomi::newton_lanes {

#if defined(VELOMI_HAVE_HWY)
constexpr bool kBuilt = true;
#else
constexpr bool kBuilt = false;
#endif

// The lanes of one block.
constexpr int kLanes = 16;

// The fields of a block's lanes: live[l] all ones for a lane with a pixel, zero for an empty one
// (whose fields are never looked at). steps[l] and pending[l] are written: the steps the lane took,
// and all ones where it stopped before a step that did not apply.
struct Block {
  double zRe[kLanes], zIm[kLanes], prevRe[kLanes], prevIm[kLanes];
  std::uint64_t live[kLanes], steps[kLanes], pending[kLanes];
  std::uint64_t limit[kLanes];  // for Run
};

// Steps every live lane, each step keeping the iterate before it in prev, until `stopAt` live
// lanes (1 <= stopAt <= the live lanes) have stopped or `budget` steps (>= 1) are taken, and
// returns the number of rounds. A lane stops after a step that left both parts as they were
// (settled), or before a step that does not apply to it: then it is marked pending and left as it
// was before that step, for the caller to step. A lane that did not stop has taken every round.
std::uint32_t Iterate(Block& b, std::uint32_t budget, std::uint32_t stopAt);
// The same on a given unit (one of quadratic_lanes::Targets()); 0 where it is not compiled in.
std::uint32_t IterateOn(std::int64_t target, Block& b, std::uint32_t budget, std::uint32_t stopAt);
// Whether the step is built for `target` (one of quadratic_lanes::Targets(); on ARM64 only the
// baseline unit is).
bool Has(std::int64_t target);

// The lanes run to the end: every round steps each live lane once (where the step applies to it),
// and after it `stopped(self, b, l)` is called for each live lane that settled (neither part
// changed), reached limit[l] steps (steps[l] counts them) or was left pending (as before the
// round). It may step the lane itself, finish its pixel and put another into it (live[l] zero
// where none is left). Returns when no lane is live.
struct Feed {
  void (*stopped)(void* self, Block& b, int lane);
  void* self;
};
void Run(Block& b, const Feed& feed);
// The same on a given unit; false (and nothing run) where it is not compiled in.
bool RunOn(std::int64_t target, Block& b, const Feed& feed);

// Whether the unit in use has fused multiply-add (without it the step is slower than the single one).
bool Fused();

// The operations of the step on their own, for the checks: lane by lane, with 64-bit values as
// pairs (h, k) as above, a * b (b a double), a + b, a / b and Store(a + b) (the near sum only);
// ok[l] is all ones where each of the sums and the quotient applies (the product always does).
struct Operations {
  double ah[kLanes], ak[kLanes], bh[kLanes], bk[kLanes];
  double mulH[kLanes], mulK[kLanes], addH[kLanes], addK[kLanes], divH[kLanes], divK[kLanes], stored[kLanes];
  std::uint64_t addOk[kLanes], divOk[kLanes], storedOk[kLanes];
};
// False where the unit is not compiled in.
bool OperationsOn(std::int64_t target, Operations& o);

}  // namespace velomi::newton_lanes
