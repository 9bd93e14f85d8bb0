// The deep engine for the Dubbelhelix: w <- c w (1 - conj w) = c (w - |w|^2) at any depth.
//
// The map is not complex-analytic and has no critical point: it folds the plane along the line
// Re w = 1/2, where its derivative (a real 2 x 2 matrix) is singular. So there is no rebasing
// and no table of complex steps. A pixel follows its difference z from a reference orbit Z,
// iterated in MPFR:
//   z <- c (z - Re(z conj(2 Z + z))) = c (x (1 - 2X - x) - y (2Y + y) + i y),
// which holds exactly (the map is quadratic), so the only errors are the rounding of doubles. The
// pixel also follows its own derivative D (the product of the map's 2 x 2 derivatives along its
// orbit): a rounding error e made at some iteration is the error D^-1 e of the pixel's start, so
// the errors of all iterations together, in pixels, are
//   2^-53 K sqrt(sum |z|^2 ||D||^2 / det(D)^2) / step
// (the rounding of each step taken as independent, K a bound on its terms). A pixel whose errors
// reach a sixteenth of a pixel is glitched there: it is computed again from a reference nearer to
// it, and where no reference holds it, directly in MPFR. The references are the picture's centre
// and the centres of blocks of 64 and of 8 pixels, each built the first time a pixel of its block
// needs it, so a pixel's result depends on the view alone, not on the order pixels are computed in.
//
// Differences below 2^-400 are held with an exponent of their own (shared with their derivative),
// so nothing underflows at any depth.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "deep/deep_engine.h"

namespace velomi::deep {

struct HelixOrbit;

// Counts of what the engine did, for the benchmark and the checks.
struct HelixCounts {
  std::int64_t references = 0;  // reference orbits built (the centre's included)
  std::int64_t glitched = 0;    // pixels whose errors grew too large on a reference
  std::int64_t ended = 0;       // pixels that outlived a reference
  std::int64_t retried = 0;     // pixels computed again from another reference
  std::int64_t direct = 0;      // pixels iterated directly in MPFR (no reference held them)
  std::int64_t skipped = 0;     // iterations the table's merged steps took at once
};

// What the engine takes a pixel's rounding errors for (for the checks and the benchmark).
struct HelixOptions {
  // The errors, in pixels, above which a pixel is glitched (computed again from another reference).
  double glitchPixels = 1.0 / 16;
  // Glitched pixels computed again (else they keep what the centre's reference gave).
  bool retry = true;
  // A table of merged steps (real 2 x 2 matrices) for the centre's reference orbit.
  bool table = true;
};

class HelixEngine {
 public:
  // The view is one CheckView accepts, of kind kHelix. With `cancel` stopped while the centre's
  // orbit is built, Ready() is false.
  HelixEngine(const DeepView& view, const HelixOptions& options = {}, const Cancel& cancel = {});
  ~HelixEngine();
  HelixEngine(const HelixEngine&) = delete;
  HelixEngine& operator=(const HelixEngine&) = delete;

  bool Ready() const { return ready_; }
  // Iterations of the centre's reference orbit.
  std::int64_t ReferenceLength() const;
  // One pixel (column i, row j); with `cancel` stopped on the way, the count reached so far.
  DeepPixel Pixel(int i, int j, const Cancel& cancel = {}) const;
  // The pixels of columns x0, x0 + sub, ... below x0 + w and rows y0, y0 + sub, ... below y0 + h
  // into out (as DeepEngine::Compute), on `threads` threads (0: one per CPU), the same as Pixel
  // gives them. False when cancelled.
  bool Compute(int x0, int y0, int w, int h, int sub, DeepPixel* out, int threads, const Cancel& cancel = {}) const;
  HelixCounts Counts() const;

  // The most reference orbits one view builds (the centre's and the blocks'); pixels that would
  // need more are iterated directly in MPFR.
  static constexpr std::int64_t kMostReferences = 4096;
  // The most iterations all reference orbits of a view keep together (24 bytes each).
  static constexpr std::int64_t kMostReferenceIterations = std::int64_t{1} << 24;

 private:
  struct Level;
  // Pixel (i, j) as far as a reference takes it: true with its result, or false with the count
  // and iterate from which it goes on by itself in doubles.
  bool Resolve(int i, int j, const Cancel& cancel, DeepPixel& out) const;
  // The reference of block (bi, bj) of a level, built when first asked for; null where none may be built.
  const HelixOrbit* BlockReference(const Level& level, int bi, int bj, const Cancel& cancel) const;
  // The orbit from a point near (ci, cj) with the longest life among a grid of candidates.
  std::unique_ptr<HelixOrbit> BuildReference(int ci, int cj, int reach, int across, const Cancel& cancel) const;

  DeepView view_;
  HelixOptions options_;
  double glitchBound_ = 0;  // the errors' bound in units of the rounding (Perturb)
  long precision_ = 0;
  double step_ = 0;  // the step's significand scaled by 2^-stepExponent_ (1 <= step_ < 2)
  std::int64_t stepExponent_ = 0;
  bool ready_ = false;
  std::unique_ptr<HelixOrbit> centre_;
  std::vector<std::unique_ptr<Level>> levels_;
  mutable std::atomic<std::int64_t> references_{0}, iterationsKept_{0}, glitched_{0}, ended_{0}, retried_{0},
      direct_{0}, skipped_{0};
};

// The Dubbelhelix pixel (column i, row j) iterated directly in MPFR at `precision` bits (0: the
// view's precision + 64): the count and the last iterate.
DeepPixel DirectHelixPixel(const DeepView& view, int i, int j, long precision = 0, const Cancel& cancel = {});

}  // namespace velomi::deep
