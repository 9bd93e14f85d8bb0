// Pixels of a plane picture computed ahead of the scan, on a pool of threads.
//
// A pixel's result depends only on the view (the fields it reads) and its scan position, and the
// view does not change while a picture is drawn. The engine therefore computes the pixels in scan
// order ahead of the scan, in chunks, on worker threads, and the scan takes the results one by one
// in its own order, putting every pixel and polling the keyboard after each one as before.
//
// The scan asks for each pixel with the whole state. The first pixel after the engine was made or
// cancelled is checked in full: when the view, the picture size or the scan position is not the
// one the work ahead was started for, the work starts again from that position with that view, so
// a result never depends on anything but what the single pixel would read. Until the next cancel
// the view must stay as it is (the scan cancels whenever a key is waiting, before any tool runs,
// and nothing but a tool changes the view); each further pixel is only checked to be at the
// position the scan order has next, and anything else is checked in full again. A chunk nobody has
// claimed yet when the scan reaches it is computed by the scan itself. Work ahead is bounded (a
// ring of chunks), runs on the threads of the shared pool, and stops, with every thread done with
// it, when Cancel is called or the engine is destroyed (also when the program ends by an
// exception). The ring is kept from picture to picture.
#pragma once

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/program_state.h"
#include "engines/escape_batch.h"
#include "engines/newton_batch.h"
#include "engines/render_threads.h"
#include "engines/scan_order.h"

namespace velomi {

// The number of worker threads an engine of the renderers gets: none (no engine: the renderer
// computes every pixel itself, the reference path) when one render thread is set, otherwise one per
// render thread.
std::optional<int> EngineWorkers();
// For measurements: engines get `workers` threads (0: the scan computes every chunk itself, in
// lanes, on its own thread) whatever the render thread setting; a negative value ends the override.
void SetEngineWorkersOverride(int workers);
// How often any engine has started work ahead, over the whole run (for tests).
std::uint64_t EngineJobsStarted();
void CountEngineJob();

// The escape-time pictures.
struct EscapeKind {
  using View = EscapeView;
  using Pixel = EscapePixel;
  // The view with every field the pixels of its type do not read set to zero.
  static View ViewOf(const ProgramState& s);
  static bool Same(const View& a, const View& b);
  static Pixel Compute(const View& v, ScanPoint p) { return ComputeEscapePixel(v, p.x, p.y); }
  static bool Batch(const View& v, const ScanPoint* points, std::size_t n, Pixel* out,
                    const std::atomic<bool>* cancel) {
    return ComputeEscapeBatch(v, points, n, out, cancel);
  }
};

// The Newton picture.
struct NewtonKind {
  struct View {
    double step = 0;
    double left = 0;
    double top = 0;
  };
  using Pixel = NewtonPixel;
  static View ViewOf(const ProgramState& s) { return View{s.step, s.left, s.top}; }
  static bool Same(const View& a, const View& b);
  static Pixel Compute(const View& v, ScanPoint p) { return ComputeNewtonPixel(v.step, v.left, v.top, p.x, p.y); }
  static bool Batch(const View& v, const ScanPoint* points, std::size_t n, Pixel* out,
                    const std::atomic<bool>* cancel) {
    return ComputeNewtonBatch(v.step, v.left, v.top, points, n, out, cancel);
  }
};

template <class Kind>
class PixelEngine {
 public:
  using View = typename Kind::View;
  using Pixel = typename Kind::Pixel;

  static constexpr std::int64_t kChunk = 1024;

  // An engine whose work ahead runs on `workers` threads of the shared pool (none: the scan
  // computes every chunk itself).
  explicit PixelEngine(int workers)
      : workers_(workers), pool_(RenderPool::Shared()), ringSize_(std::max(8, 4 * workers)), slots_(ringSize_) {
    for (Slot& slot : slots_) {
      slot.pixels.reset(new Pixel[kChunk]);
      slot.points.reset(new ScanPoint[kChunk]);
    }
  }

  ~PixelEngine() { Cancel(); }

  PixelEngine(const PixelEngine&) = delete;
  PixelEngine& operator=(const PixelEngine&) = delete;

  int workers() const { return workers_; }

  // The result of the pixel at the scan position of `s`.
  const Pixel& Take(const ProgramState& s) {
    if (pos_ < end_ && points_[pos_].x == s.scanX && points_[pos_].y == s.scanY) {
      assert(Kind::Same(Kind::ViewOf(s), view_) && "the view changed without a cancel");
      return pixels_[pos_++];
    }
    return TakeChecked(s);
  }

  // Stops the work ahead; the next Take checks the state in full and starts the work again where
  // the scan is.
  void Cancel() {
    pos_ = end_ = 0;
    if (!active_) return;
    cancel_.store(true, std::memory_order_release);
    for (Slot& slot : slots_) {
      slot.freeFor.store(INT64_MAX, std::memory_order_release);
      slot.freeFor.notify_all();
    }
    if (workers_ > 0) pool_.Wait();
    active_ = false;
  }

 private:
  struct Slot {
    std::unique_ptr<Pixel[]> pixels;
    std::unique_ptr<ScanPoint[]> points;    // the positions of the pixels
    std::atomic<std::int64_t> ready{-1};    // the chunk whose results the slot holds
    std::atomic<std::int64_t> freeFor{-1};  // the chunk that may be computed into it next
  };

  const Pixel& TakeChecked(const ProgramState& s) {
    if (!order_ || order_->width() != s.width || order_->height() != s.height) {
      Cancel();
      order_.emplace(s.width, s.height);
    }
    const std::int64_t k = order_->IndexOf(s.pass, s.scanX, s.scanY);
    if (k < 0) {
      // Not a position of the scan: computed on its own, and the check is made in full next time.
      Cancel();
      direct_ = Kind::Compute(Kind::ViewOf(s), ScanPoint{s.scanX, s.scanY});
      return direct_;
    }
    const View view = Kind::ViewOf(s);
    if (!active_ || k != next_ || !Kind::Same(view, view_)) StartAt(view, k);
    const std::int64_t rel = k - first_;
    const std::int64_t chunk = rel / kChunk;
    if (chunk != current_) Obtain(chunk);
    const std::int64_t start = first_ + chunk * kChunk;
    pos_ = k - start;
    end_ = std::min(kChunk, order_->Size() - start);
    next_ = start + end_;  // the position the fast path leaves the chunk at
    return pixels_[pos_++];
  }

  // Starts the work ahead from scan pixel k with `view`.
  void StartAt(const View& view, std::int64_t k) {
    Cancel();
    view_ = view;
    first_ = k;
    const std::int64_t pixels = order_->Size() - k;
    chunks_ = (pixels + kChunk - 1) / kChunk;
    next_ = k;
    current_ = -1;
    pixels_ = nullptr;
    points_ = nullptr;
    claim_.store(0, std::memory_order_relaxed);
    cancel_.store(false, std::memory_order_relaxed);
    for (std::int64_t i = 0; i < ringSize_; ++i) {
      slots_[static_cast<std::size_t>(i)].ready.store(-1, std::memory_order_relaxed);
      slots_[static_cast<std::size_t>(i)].freeFor.store(i, std::memory_order_relaxed);
    }
    active_ = true;
    CountEngineJob();
    // The pool's mutex orders everything above before the threads' first look at it.
    if (workers_ > 0) pool_.Start(static_cast<int>(std::min<std::int64_t>(workers_, chunks_)), &RunChunks, this);
  }

  // Makes `chunk` the current one; the one before it is done with, and its slot free for the chunk
  // a ring further on.
  void Obtain(std::int64_t chunk) {
    if (current_ >= 0) {
      Slot& done = slots_[static_cast<std::size_t>(current_ % ringSize_)];
      done.freeFor.store(current_ + ringSize_, std::memory_order_release);
      done.freeFor.notify_all();
    }
    Slot& slot = slots_[static_cast<std::size_t>(chunk % ringSize_)];
    std::int64_t expected = chunk;
    if (claim_.load(std::memory_order_relaxed) == chunk && claim_.compare_exchange_strong(expected, chunk + 1)) {
      Compute(chunk, slot, nullptr);
    } else {
      for (std::int64_t r; (r = slot.ready.load(std::memory_order_acquire)) != chunk;) {
        slot.ready.wait(r, std::memory_order_acquire);
      }
    }
    current_ = chunk;
    pixels_ = slot.pixels.get();
    points_ = slot.points.get();
  }

  // Computes a chunk into its slot; false when cancelled.
  bool Compute(std::int64_t chunk, Slot& slot, const std::atomic<bool>* cancel) {
    const std::int64_t start = first_ + chunk * kChunk;
    const std::int64_t n = std::min(kChunk, order_->Size() - start);
    order_->Fill(start, n, slot.points.get());
    return Kind::Batch(view_, slot.points.get(), static_cast<std::size_t>(n), slot.pixels.get(), cancel);
  }

  // The task of the pool's threads: chunks in turn until none is left or the work is cancelled.
  static void RunChunks(void* context) {
    PixelEngine& e = *static_cast<PixelEngine*>(context);
    for (;;) {
      if (e.cancel_.load(std::memory_order_acquire)) return;
      const std::int64_t chunk = e.claim_.fetch_add(1);
      if (chunk >= e.chunks_) return;
      // The slot is free once the chunk that held it before has been taken.
      Slot& slot = e.slots_[static_cast<std::size_t>(chunk % e.ringSize_)];
      for (std::int64_t f; (f = slot.freeFor.load(std::memory_order_acquire)) != chunk;) {
        if (e.cancel_.load(std::memory_order_acquire)) return;
        slot.freeFor.wait(f, std::memory_order_acquire);
      }
      if (!e.Compute(chunk, slot, &e.cancel_)) return;
      slot.ready.store(chunk, std::memory_order_release);
      slot.ready.notify_all();
    }
  }

  // Fixed for the engine's life.
  const int workers_;
  RenderPool& pool_;
  const std::int64_t ringSize_;
  std::vector<Slot> slots_;

  // The work ahead: written by the scan while no thread works on it, read by the threads.
  std::optional<ScanOrder> order_;
  View view_{};
  std::int64_t first_ = 0;  // the scan pixel of chunk 0
  std::int64_t chunks_ = 0;

  // The scan's own position: pixel pos_ of the current chunk comes next, while pos_ < end_.
  const Pixel* pixels_ = nullptr;
  const ScanPoint* points_ = nullptr;
  std::int64_t pos_ = 0;
  std::int64_t end_ = 0;
  std::int64_t next_ = -1;  // the scan pixel after the current chunk
  std::int64_t current_ = -1;
  Pixel direct_{};
  bool active_ = false;

  std::atomic<std::int64_t> claim_{0};
  std::atomic<bool> cancel_{false};
};

// An engine for a renderer's whole run: the same one (its ring and the pool's threads) serves
// every run with the same number of workers; a renderer started while another one holds it gets
// one of its own. Cancelled when handed out and when given back.
template <class Kind>
class EngineLease {
 public:
  explicit EngineLease(int workers);
  ~EngineLease();
  EngineLease(const EngineLease&) = delete;
  EngineLease& operator=(const EngineLease&) = delete;
  PixelEngine<Kind>& operator*() { return *engine_; }
  PixelEngine<Kind>* operator->() { return engine_; }
  PixelEngine<Kind>* get() { return engine_; }

 private:
  std::unique_ptr<PixelEngine<Kind>> own_;
  PixelEngine<Kind>* engine_ = nullptr;
  bool shared_ = false;
};

using EscapeEngine = PixelEngine<EscapeKind>;
using NewtonEngine = PixelEngine<NewtonKind>;

extern template class EngineLease<EscapeKind>;
extern template class EngineLease<NewtonKind>;

}  // namespace velomi
