// Colour numbers of scan positions for a progressive front end whose runs of pixels go to several
// threads at once (the explorer's refinement): one engine for the view asked for, built by the
// first thread that needs it while the others wait, and shared by all.
//
// The reference orbits are kept across views: a view near the last reference (a pan, a zoom by a
// few steps of the wheel) is drawn with it, each pixel's difference taken from the reference's
// point, so it starts at once. Only a view the reference does not serve (too far, zoomed out past
// its table's reach, needing more bits, another limit or constant) waits for orbits of its own. A
// view that drifts towards the edge of the reference's reach, or zooms in so far that it needs half
// of the reference's spare bits, has new orbits made for it in the background (at the old
// reference's point where that lies in the view) while the old ones keep drawing.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "deep/deep_engine.h"

namespace velomi::deep {

// The reach of a kept reference: its table holds for pixels up to this many half diagonals of its
// picture from its point, and its orbits have this many bits beyond its view's need.
inline constexpr double kKeptReach = 4;
inline constexpr long kKeptExtraBits = 24;

// Whether a view is far enough towards the edge of a kept reference's reach, or needs so many of
// its spare bits, that new orbits are worth making for it.
bool WorthRenewing(const ReferenceFit& fit);

class SharedDeepPixels {
 public:
  explicit SharedDeepPixels(const EngineOptions& options = {});
  ~SharedDeepPixels();
  SharedDeepPixels(const SharedDeepPixels&) = delete;
  SharedDeepPixels& operator=(const SharedDeepPixels&) = delete;

  // The colour numbers of `count` pixels at scan positions (scanX[k], scanY[k]) (picture column
  // scanX - 2, row scanY - 2) of `view`, coloured by `inside` and `outside`, on the calling thread.
  // False when `cancel` stopped it (then `out` is partly written). Throws DeepViewError.
  bool Compute(const DeepView& view, int inside, int outside, const std::int16_t* scanX, const std::int16_t* scanY,
               std::size_t count, std::uint8_t* out, const Cancel& cancel);

  // Reference orbits made so far (for the tests and the benchmark): in the caller's way, and in
  // the background.
  std::int64_t ReferencesMade() const { return made_.load(); }
  std::int64_t ReferencesMadeInBackground() const { return madeInBackground_.load(); }
  // The point of the kept reference orbit (empty: none kept).
  void KeptReferencePoint(std::string& re, std::string& im);
  // Waits until no orbits are being made in the background.
  void WaitForBackground();
  // With `keep` false every view has orbits of its own (for comparing).
  void SetKeeping(bool keep);

 private:
  // The engine of `view` (null when `cancel` stopped its reference orbit).
  std::shared_ptr<const DeepEngine> EngineFor(const DeepView& view, const Cancel& cancel);
  // Starts making orbits for `view` in the background (mutex_ held), at the kept reference's point
  // where that lies in the view (a reference that ends at a minibrot's nucleus stays there).
  void Renew(const DeepView& view, const ReferenceFit& fit);

  EngineOptions options_;
  std::mutex mutex_;
  DeepView last_;
  std::shared_ptr<const DeepEngine> engine_;     // of last_
  std::shared_ptr<const DeepEngine> reference_;  // the engine whose orbits are kept
  std::thread background_;
  bool renewing_ = false;  // the background thread is making orbits
  bool keep_ = true;
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> made_{0}, madeInBackground_{0};
};

}  // namespace velomi::deep
