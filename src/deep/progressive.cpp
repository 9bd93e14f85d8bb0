#include "deep/progressive.h"

#include <vector>

#include "deep/plane_moves.h"

namespace velomi::deep {

namespace {

bool SameView(const DeepView& a, const DeepView& b) {
  return a.kind == b.kind && a.left == b.left && a.top == b.top && a.step == b.step && a.paramRe == b.paramRe &&
         a.paramIm == b.paramIm && a.width == b.width && a.height == b.height && a.maxIter == b.maxIter;
}

// Orbits up to this long are renewed in the background, the old ones kept meanwhile; longer ones
// (a table of some 150 bytes an iteration) are dropped before new ones are made.
constexpr std::int64_t kLongestRenewedAside = std::int64_t{1} << 20;

}  // namespace

bool WorthRenewing(const ReferenceFit& fit) {
  // Half-way to the edge of the reach, or half of the spare bits used. A view zoomed in far from
  // where the reference was made keeps it: its table, made for a larger picture, holds there too,
  // and costs no measurable time (and a reference at a minibrot's nucleus, which ends after one
  // period, is better than one at the new centre, which runs to the limit).
  return fit.farthest > 0.5 || fit.spareBits < kKeptExtraBits / 2;
}

SharedDeepPixels::SharedDeepPixels(const EngineOptions& options) : options_(options) {
  options_.reach = kKeptReach;
  options_.extraBits = kKeptExtraBits;
}

SharedDeepPixels::~SharedDeepPixels() {
  stop_ = true;
  if (background_.joinable()) background_.join();
}

void SharedDeepPixels::WaitForBackground() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (!renewing_) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void SharedDeepPixels::SetKeeping(bool keep) {
  std::lock_guard lock(mutex_);
  keep_ = keep;
}

void SharedDeepPixels::KeptReferencePoint(std::string& re, std::string& im) {
  std::lock_guard lock(mutex_);
  re = im = "";
  if (reference_) reference_->ReferencePoint(re, im);
}

void SharedDeepPixels::Renew(const DeepView& current, const ReferenceFit& fit) {
  if (background_.joinable()) background_.join();  // it has finished: renewing_ is false
  renewing_ = true;
  DeepView view = current;
  if (fit.inside) {
    // The view with the kept reference's point at its reference pixel (the middle one).
    std::string re, im;
    reference_->ReferencePoint(re, im);
    const DeepView centred = CentredView(view.kind, re, im, view.step, view.width, view.height, view.maxIter);
    const Plane p = MovedPlane({centred.left, centred.top, centred.step}, (view.width - 1) / 2.0,
                               (view.height - 1) / 2.0, view.width / 2, view.height / 2, 1);
    view.left = p.left;
    view.top = p.top;
  }
  background_ = std::thread([this, view, replaced = reference_] {
    std::shared_ptr<const DeepEngine> engine;
    try {
      engine = std::make_shared<const DeepEngine>(view, options_, Cancel{nullptr, 0, &stop_});
    } catch (const DeepViewError&) {
      // The view was checked before; nothing is kept.
    }
    std::lock_guard lock(mutex_);
    renewing_ = false;
    if (!engine || !engine->Ready()) return;
    ++made_;
    ++madeInBackground_;
    // Kept unless orbits for a later view have replaced the ones it was made to replace.
    if (reference_ == replaced) reference_ = std::move(engine);
  });
}

std::shared_ptr<const DeepEngine> SharedDeepPixels::EngineFor(const DeepView& view, const Cancel& cancel) {
  std::lock_guard lock(mutex_);
  if (engine_ && SameView(view, last_)) return engine_;
  if (reference_ && keep_) {
    const ReferenceFit fit = reference_->FitOf(view);
    const bool renew = WorthRenewing(fit);
    const bool aside = reference_->ReferenceLength() <= kLongestRenewedAside;
    if (fit.serves && (!renew || aside)) {
      engine_ = std::make_shared<const DeepEngine>(view, *reference_);
      last_ = view;
      if (renew && !renewing_) Renew(view, fit);
      return engine_;
    }
  }
  // The last view's orbits are not kept beside the new ones.
  engine_.reset();
  reference_.reset();
  auto engine = std::make_shared<const DeepEngine>(view, options_, cancel);
  if (!engine->Ready()) return nullptr;
  ++made_;
  engine_ = reference_ = std::move(engine);
  last_ = view;
  return engine_;
}

bool SharedDeepPixels::Compute(const DeepView& view, int inside, int outside, const std::int16_t* scanX,
                               const std::int16_t* scanY, std::size_t count, std::uint8_t* out, const Cancel& cancel) {
  const std::shared_ptr<const DeepEngine> engine = EngineFor(view, cancel);
  if (!engine) return false;
  // Through the engine's lanes, a block of pixels at a time.
  std::vector<int> columns(count), rows(count);
  for (std::size_t k = 0; k < count; ++k) {
    columns[k] = scanX[k] - 2;
    rows[k] = scanY[k] - 2;
  }
  std::vector<DeepPixel> pixels(count);
  if (!engine->Pixels(columns.data(), rows.data(), count, pixels.data(), cancel)) return false;
  for (std::size_t k = 0; k < count; ++k) out[k] = ColourNumber(pixels[k], inside, outside);
  return !cancel.Stopped();
}

}  // namespace velomi::deep
