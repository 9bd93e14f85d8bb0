// The escape-time step z <- z^2 + c of soft_quadratic.h and the Dubbelhelix step of soft_helix.h on
// the processor's vectors, for a block of lanes at once, compiled for every vector unit (Highway)
// and chosen at run time: AVX-512, AVX2, SSE4 on x86-64, NEON and SVE on ARM64. A lane's result is
// the single step's (soft_quadratic::Step, soft_helix::Step) wherever the vector step applies to
// the lane; the others are left to the caller.
//
// Built where Highway is found (kBuilt), and for WebAssembly's 128-bit vectors without it
// (quadratic_simd128.cpp); elsewhere the functions are absent and the lanes keep the single step.
#pragma once

#include <cstdint>
#include <vector>

namespace velomi::quadratic_lanes {

#if defined(VELOMI_HAVE_HWY) || defined(__wasm_simd128__)
constexpr bool kBuilt = true;
#else
constexpr bool kBuilt = false;
#endif
// Whether the Dubbelhelix step is built on vectors too (with Highway only).
#if defined(VELOMI_HAVE_HWY)
constexpr bool kHelixBuilt = true;
#else
constexpr bool kHelixBuilt = false;
#endif

// The lanes of one block.
constexpr int kLanes = 16;

// The fields of a block's lanes. live[l] is all ones for a lane with a pixel, zero for an empty one
// (whose fields are never looked at). pending[l] is written: all ones where the step did not apply.
struct Block {
  double zRe[kLanes], zIm[kLanes], cRe[kLanes], cIm[kLanes], prevRe[kLanes], prevIm[kLanes];
  std::uint64_t live[kLanes], pending[kLanes];
};

// Steps every live lane up to `budget` times (budget >= 1), each step keeping the iterate before it
// in prev, and returns the number of steps r taken. It stops early after a step where a live lane
// may have escaped (the double sum x^2 + y^2 is not below 4 by a clear margin, or not a number) or
// where the step does not apply to a live lane: those lanes are marked pending and left as they
// were before step r (their prev as well), for the caller to step; every other live lane has taken
// r steps.
std::uint32_t Iterate(Block& b, std::uint32_t budget);
// The same on a given unit (one of Targets()); 0 where the unit is not compiled in.
std::uint32_t IterateOn(std::int64_t target, Block& b, std::uint32_t budget);
// The same for the Dubbelhelix step of soft_helix.h, z <- c z (1 - conj z), which leaves the
// intermediate (1 - x) x - y y, (1 - x) y + y x in prev.
std::uint32_t IterateHelix(Block& b, std::uint32_t budget);
std::uint32_t IterateHelixOn(std::int64_t target, Block& b, std::uint32_t budget);

// The vector units the lanes are compiled for that this processor runs, best first (Highway's
// target bits), and their names.
std::vector<std::int64_t> Targets();
const char* TargetName(std::int64_t target);
// The unit the lanes run on: the best one by default; UseTarget(t) restricts them to t (one of
// Targets()), UseTarget(0) returns to the best.
std::int64_t CurrentTarget();
void UseTarget(std::int64_t target);
// Whether the unit in use has 512-bit vectors (AVX-512 on x86-64).
bool Wide();

}  // namespace velomi::quadratic_lanes
