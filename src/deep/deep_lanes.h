// The deep engine's plain perturbation step, z <- 2 Z z + z^2 + dc in doubles, for a block of
// pixels at once on the processor's vectors (Highway: compiled for every vector unit and chosen
// at run time, like engines/quadratic_lanes.h).
//
// A lane takes the step only where the single-pixel path would take exactly that step with
// exactly these operations, in the same order: its difference is in the doubles' range before and
// after, no table step starts where it is, and after the step it neither escapes, nor restarts
// (rebasing, or the end of its orbit), nor reaches its stop. Anything else is left to the
// single-pixel path: the lane stops before that step, as it was.
#pragma once

#include <cstdint>

namespace velomi::deep::lanes {

#if defined(VELOMI_HAVE_HWY)
constexpr bool kBuilt = true;
#else
constexpr bool kBuilt = false;
#endif

constexpr int kLanes = 16;

// The orbits the lanes follow, as one run of entries (the orbit from 0 after the primary one,
// where they differ): Z as doubles, and the squared size of a difference below which a table step
// starts at that entry (0 where none does).
struct Track {
  const double* re = nullptr;
  const double* im = nullptr;
  const double* jump = nullptr;
  bool rebase = true;  // restart where the whole value is smaller than the difference
};

// The lanes of one block. A lane with active[l] all ones is stepped; index is its entry in the
// track, end the entry where its orbit ends, left the iterations before its stop (>= 1). steps[l]
// is increased by the steps the lane took; active[l] is cleared where its next step is not a plain
// one (the lane is then as it was before that step). Inactive lanes are never looked at.
struct Block {
  double zr[kLanes], zi[kLanes], dcr[kLanes], dci[kLanes];
  std::int64_t index[kLanes], end[kLanes], left[kLanes], steps[kLanes];
  std::uint64_t active[kLanes];
};

// Steps the active lanes until at most `keep` of them are still active, or `rounds` times.
void Iterate(Block& b, const Track& t, int keep, int rounds);

}  // namespace velomi::deep::lanes
