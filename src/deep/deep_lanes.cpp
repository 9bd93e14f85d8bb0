// The vector form of the deep engine's plain step (deep_engine.cpp, Walk::Step), written once over
// Highway and compiled for each vector unit (this file is included once per target by
// foreach_target.h). Every operation is the single step's, lane by lane, in the same order, with
// no fused multiply-add, so a lane's difference is bit for bit the one the single step gives.
#include "deep/deep_lanes.h"

#if defined(VELOMI_HAVE_HWY)

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "deep/deep_lanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
//
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace velomi::deep::lanes::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

using D = hn::CappedTag<double, kLanes>;
using DI = hn::RebindToSigned<D>;
using DU = hn::RebindToUnsigned<D>;

void IterateImpl(Block& b, const Track& t, int keep, int rounds) {
  const D d;
  const DI di;
  const DU du;
  const std::size_t n = hn::Lanes(d);
  // Z and the table's bound at each active lane's entry, carried from round to round.
  HWY_ALIGN double Zr[kLanes], Zi[kLanes], J[kLanes];
  int live = 0;
  for (std::size_t o = 0; o < kLanes; o += n) {
    const auto on = hn::Ne(hn::LoadU(du, b.active + o), hn::Zero(du));
    live += static_cast<int>(hn::CountTrue(du, on));
    const auto at = hn::IfThenElseZero(hn::RebindMask(di, on), hn::LoadU(di, b.index + o));
    hn::Store(hn::GatherIndex(d, t.re, at), d, Zr + o);
    hn::Store(hn::GatherIndex(d, t.im, at), d, Zi + o);
    hn::Store(hn::GatherIndex(d, t.jump, at), d, J + o);
  }
  const auto two = hn::Set(d, 2.0), four = hn::Set(d, 4.0), tiny = hn::Set(d, 0x1p-480);
  const auto one = hn::Set(di, 1), two1 = hn::Set(di, 2);
  for (int round = 0; round < rounds && live > keep; ++round) {
    live = 0;
    for (std::size_t o = 0; o < kLanes; o += n) {
      const auto onU = hn::Ne(hn::LoadU(du, b.active + o), hn::Zero(du));
      if (hn::AllFalse(du, onU)) continue;
      const auto on = hn::RebindMask(di, onU);
      const auto zr = hn::LoadU(d, b.zr + o), zi = hn::LoadU(d, b.zi + o);
      const auto Zre = hn::Load(d, Zr + o), Zim = hn::Load(d, Zi + o);
      // A table step starts here for a difference of this size.
      const auto jump = hn::Lt(hn::Add(hn::Mul(zr, zr), hn::Mul(zi, zi)), hn::Load(d, J + o));
      // z <- 2 Z z + z^2 + dc, as 2 (Zr zr - Zi zi) + (zr zr - zi zi) + dcr and
      // 2 (Zr zi + Zi zr) + 2 zr zi + dci.
      const auto nr = hn::Add(
          hn::Add(hn::Mul(two, hn::Sub(hn::Mul(Zre, zr), hn::Mul(Zim, zi))), hn::Sub(hn::Mul(zr, zr), hn::Mul(zi, zi))),
          hn::LoadU(d, b.dcr + o));
      const auto ni =
          hn::Add(hn::Add(hn::Mul(two, hn::Add(hn::Mul(Zre, zi), hn::Mul(Zim, zr))), hn::Mul(hn::Mul(two, zr), zi)),
                  hn::LoadU(d, b.dci + o));
      // Below the doubles' range the difference takes an exponent of its own.
      const auto small = hn::And(hn::Lt(hn::Abs(nr), tiny), hn::Lt(hn::Abs(ni), tiny));
      const auto index = hn::LoadU(di, b.index + o);
      const auto next = hn::IfThenElseZero(on, hn::Add(index, one));
      const auto Zr1 = hn::GatherIndex(d, t.re, next), Zi1 = hn::GatherIndex(d, t.im, next);
      const auto fr = hn::Add(Zr1, nr), fi = hn::Add(Zi1, ni);
      const auto full = hn::Add(hn::Mul(fr, fr), hn::Mul(fi, fi));
      auto leave = hn::Or(hn::Or(jump, small), hn::Not(hn::Le(full, four)));  // escaped, or not a number
      if (t.rebase) leave = hn::Or(leave, hn::Lt(full, hn::Add(hn::Mul(nr, nr), hn::Mul(ni, ni))));
      const auto left = hn::LoadU(di, b.left + o);
      const auto leaveI =
          hn::Or(hn::RebindMask(di, leave), hn::Or(hn::Eq(next, hn::LoadU(di, b.end + o)), hn::Lt(left, two1)));
      const auto go = hn::AndNot(leaveI, on);
      const auto goD = hn::RebindMask(d, go);
      hn::StoreU(hn::IfThenElse(goD, nr, zr), d, b.zr + o);
      hn::StoreU(hn::IfThenElse(goD, ni, zi), d, b.zi + o);
      hn::Store(hn::IfThenElse(goD, Zr1, Zre), d, Zr + o);
      hn::Store(hn::IfThenElse(goD, Zi1, Zim), d, Zi + o);
      hn::Store(hn::IfThenElse(goD, hn::GatherIndex(d, t.jump, next), hn::Load(d, J + o)), d, J + o);
      hn::StoreU(hn::IfThenElse(go, next, index), di, b.index + o);
      hn::StoreU(hn::Sub(left, hn::IfThenElseZero(go, one)), di, b.left + o);
      hn::StoreU(hn::Add(hn::LoadU(di, b.steps + o), hn::IfThenElseZero(go, one)), di, b.steps + o);
      hn::StoreU(hn::BitCast(du, hn::VecFromMask(di, go)), du, b.active + o);
      live += static_cast<int>(hn::CountTrue(di, go));
    }
  }
}

}  // namespace velomi::deep::lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace velomi::deep::lanes {

HWY_EXPORT(IterateImpl);

void Iterate(Block& b, const Track& t, int keep, int rounds) { HWY_DYNAMIC_DISPATCH(IterateImpl)(b, t, keep, rounds); }

}  // namespace velomi::deep::lanes
#endif  // HWY_ONCE

#else
// Without Highway every lane is left to the single-pixel path.

namespace velomi::deep::lanes {

void Iterate(Block& b, const Track&, int, int) {
  for (std::uint64_t& a : b.active) a = 0;
}

}  // namespace velomi::deep::lanes

#endif
