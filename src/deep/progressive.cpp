#include "deep/progressive.h"

namespace velomi::deep {

namespace {

bool SameView(const DeepView& a, const DeepView& b) {
  return a.kind == b.kind && a.left == b.left && a.top == b.top && a.step == b.step && a.paramRe == b.paramRe &&
         a.paramIm == b.paramIm && a.width == b.width && a.height == b.height && a.maxIter == b.maxIter;
}

}  // namespace

std::shared_ptr<const DeepEngine> SharedDeepPixels::EngineFor(const DeepView& view, const Cancel& cancel) {
  std::lock_guard lock(mutex_);
  if (engine_ && SameView(view, last_)) return engine_;
  engine_.reset();  // the last view's orbits are not kept beside the new ones
  auto engine = std::make_shared<const DeepEngine>(view, options_, cancel);
  if (!engine->Ready()) return nullptr;
  engine_ = std::move(engine);
  last_ = view;
  return engine_;
}

bool SharedDeepPixels::Compute(const DeepView& view, int inside, int outside, const std::int16_t* scanX,
                               const std::int16_t* scanY, std::size_t count, std::uint8_t* out, const Cancel& cancel) {
  const std::shared_ptr<const DeepEngine> engine = EngineFor(view, cancel);
  if (!engine) return false;
  for (std::size_t k = 0; k < count; ++k) {
    if (cancel.Stopped()) return false;
    out[k] = ColourNumber(engine->Pixel(scanX[k] - 2, scanY[k] - 2, cancel), inside, outside);
  }
  return !cancel.Stopped();
}

}  // namespace velomi::deep
