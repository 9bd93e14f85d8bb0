// Colour numbers of scan positions for a progressive front end whose runs of pixels go to several
// threads at once (the explorer's refinement): one engine for the view asked for, built by the
// first thread that needs it while the others wait, and shared by all.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "deep/deep_engine.h"

namespace velomi::deep {

class SharedDeepPixels {
 public:
  explicit SharedDeepPixels(const EngineOptions& options = {}) : options_(options) {}
  // The colour numbers of `count` pixels at scan positions (scanX[k], scanY[k]) (picture column
  // scanX - 2, row scanY - 2) of `view`, coloured by `inside` and `outside`, on the calling thread.
  // False when `cancel` stopped it (then `out` is partly written). Throws DeepViewError.
  bool Compute(const DeepView& view, int inside, int outside, const std::int16_t* scanX, const std::int16_t* scanY,
               std::size_t count, std::uint8_t* out, const Cancel& cancel);

 private:
  // The engine of `view` (null when `cancel` stopped its reference orbit).
  std::shared_ptr<const DeepEngine> EngineFor(const DeepView& view, const Cancel& cancel);

  EngineOptions options_;
  std::mutex mutex_;
  DeepView last_;
  std::shared_ptr<const DeepEngine> engine_;
};

}  // namespace velomi::deep
