/*
 * Decides how many worker threads the renderers' engines get, reduces a program state to the view
 * its pixels depend on, and lends out one kept engine per kind of picture. PixelEngine calls
 * ViewOf and Same to tell whether its work ahead still fits the state, so a field left in the view
 * by mistake costs restarts, while one wrongly zeroed lets stale pixels through. The settings are
 * atomics, but the kept engines have no lock.
 */
#include "engines/pixel_engine.h"

#include <type_traits>

#include "core/arith.h"
#include "engines/render_threads.h"

namespace velomi {

namespace {

std::atomic<int> gWorkersOverride{-1};
std::atomic<bool> gPerPixel{false};
std::atomic<std::uint64_t> gJobsStarted{0};

// Compares bit patterns, so a NaN equals an identical NaN and does not restart the work at every
// chunk, while +0 and -0 count as different.
bool SameBits(double a, double b) { return DoubleBits(a) == DoubleBits(b); }

}  // namespace

std::optional<int> EngineWorkers() {
  if (gPerPixel.load()) return std::nullopt;
  const int override = gWorkersOverride.load();
  // An override of 0 still gives an engine, one without threads; only the per-pixel mode gives
  // none.
  if (override >= 0) return override;
  const int threads = RenderThreads();
  return threads <= 1 ? 0 : threads;
}

void SetEngineWorkersOverride(int workers) { gWorkersOverride.store(workers < 0 ? -1 : workers); }
void SetPerPixelReference(bool on) { gPerPixel.store(on); }

std::uint64_t EngineJobsStarted() { return gJobsStarted.load(); }
void CountEngineJob() { gJobsStarted.fetch_add(1, std::memory_order_relaxed); }

EscapeView EscapeKind::ViewOf(const ProgramState& s) {
  EscapeView v = EscapeViewOf(s);
  const i16 type = v.fractalType;
  const EscapeShape shape = KindOf(type).shape;
  if (shape == EscapeShape::kMandelbrot) {
    // The constant is the point itself.
    v.cRe = v.cIm = 0;
    v.juliaPicked = 0;
  } else if (shape == EscapeShape::kJulia) {
    // A picked constant is read from cRe/cIm, otherwise the parameter.
    if (v.juliaPicked) {
      v.paramRe = v.paramIm = 0;
    } else {
      v.cRe = v.cIm = 0;
    }
  } else if (shape == EscapeShape::kDoubleHelix) {
    v.cRe = v.cIm = 0;
    v.paramRe = v.paramIm = 0;
    v.juliaPicked = 0;
  } else {
    // Nothing is iterated; only the constant is passed on.
    EscapeView none;
    none.fractalType = type;
    none.cRe = v.cRe;
    none.cIm = v.cIm;
    return none;
  }
  return v;
}

bool EscapeKind::Same(const EscapeView& a, const EscapeView& b) {
  bool same = true;
  ForEachViewFieldPair(a, b, [&same](auto x, auto y) {
    if constexpr (std::is_same_v<decltype(x), double>)
      same = same && SameBits(x, y);
    else
      same = same && x == y;
  });
  return same;
}

bool NewtonKind::Same(const View& a, const View& b) {
  return SameBits(a.step, b.step) && SameBits(a.left, b.left) && SameBits(a.top, b.top);
}

namespace {

// The engine kept for the renderers of one kind (used from the program's thread only).
template <class Kind>
struct SharedEngine {
  std::unique_ptr<PixelEngine<Kind>> engine;
  bool leased = false;
};

template <class Kind>
SharedEngine<Kind>& SharedEngineOf() {
  // The pool is made first, so that it outlives the engine at program end.
  RenderPool::Shared();
  static SharedEngine<Kind> shared;
  return shared;
}

}  // namespace

template <class Kind>
EngineLease<Kind>::EngineLease(int workers) {
  SharedEngine<Kind>& shared = SharedEngineOf<Kind>();
  if (shared.leased) {
    own_ = std::make_unique<PixelEngine<Kind>>(workers);
    engine_ = own_.get();
    return;
  }
  if (!shared.engine || shared.engine->workers() != workers) {
    // The old engine goes first, so two rings are never held at once here.
    shared.engine.reset();
    shared.engine = std::make_unique<PixelEngine<Kind>>(workers);
  }
  // Set only after the engine exists: if its construction throws, the next lease can try again.
  shared.leased = true;
  shared_ = true;
  engine_ = shared.engine.get();
  engine_->Cancel();
}

template <class Kind>
EngineLease<Kind>::~EngineLease() {
  engine_->Cancel();
  // Given back only after Cancel has waited for the pool's threads.
  if (shared_) SharedEngineOf<Kind>().leased = false;
}

template class EngineLease<EscapeKind>;
template class EngineLease<NewtonKind>;

}  // namespace velomi
