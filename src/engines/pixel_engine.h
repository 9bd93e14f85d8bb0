// Pixels of a plane picture computed ahead of the scan, on a pool of threads.
//
// A pixel's result depends only on the view (the fields it reads) and its scan position, and the
// view does not change while a picture is drawn. The engine therefore computes the pixels in scan
// order ahead of the scan, in chunks, on worker threads, and the scan takes the results one by one
// in its own order, putting every pixel and polling the keyboard after each one as before.
//
// The scan asks for each pixel with the whole state. When the view, the picture size or the scan
// position is not the one the work ahead was started for, the engine starts the work again from
// that position with that view, so a result never depends on anything but what the single pixel
// would read. A chunk nobody has claimed yet when the scan reaches it is computed by the scan
// itself. Work ahead is bounded (a ring of chunks), stops when Cancel is called (the scan calls it
// whenever a key is waiting, before any tool runs) and ends, with every thread, when the engine is
// destroyed, also when the program ends by an exception.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/program_state.h"
#include "engines/escape_batch.h"
#include "engines/newton_batch.h"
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
  static constexpr ScanLimit kLimit = ScanLimit::kGuarded;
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
  static constexpr ScanLimit kLimit = ScanLimit::kGuarded;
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

  explicit PixelEngine(int workers) : ringSize_(std::max(8, 4 * workers)), slots_(ringSize_) {
    for (Slot& slot : slots_) slot.pixels.reset(new Pixel[kChunk]);
    threads_.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { WorkerMain(); });
  }

  ~PixelEngine() {
    Cancel();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      shutdown_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  PixelEngine(const PixelEngine&) = delete;
  PixelEngine& operator=(const PixelEngine&) = delete;

  // The result of the pixel at the scan position of `s`.
  Pixel Take(const ProgramState& s) {
    const View view = Kind::ViewOf(s);
    if (!order_ || order_->width() != s.width || order_->height() != s.height) {
      Cancel();
      order_.emplace(s.width, s.height, Kind::kLimit);
    }
    const std::int64_t k = order_->IndexOf(s.pass, s.scanX, s.scanY);
    if (k < 0) return Kind::Compute(view, ScanPoint{s.scanX, s.scanY});
    if (!active_ || k != next_ || !Kind::Same(view, view_)) StartAt(view, k);
    const std::int64_t rel = k - first_;
    const std::int64_t chunk = rel / kChunk;
    if (chunk != current_) Obtain(chunk);
    next_ = k + 1;
    return current_pixels_[rel - chunk * kChunk];
  }

  // Stops the work ahead; the next Take starts it again where the scan is.
  void Cancel() {
    if (!active_) return;
    cancel_.store(true, std::memory_order_release);
    for (Slot& slot : slots_) {
      slot.freeFor.store(INT64_MAX, std::memory_order_release);
      slot.freeFor.notify_all();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    active_ = false;
    idle_.wait(lock, [this] { return busy_ == 0; });
  }

 private:
  struct Slot {
    std::unique_ptr<Pixel[]> pixels;
    std::atomic<std::int64_t> ready{-1};    // the chunk whose results the slot holds
    std::atomic<std::int64_t> freeFor{-1};  // the chunk that may be computed into it next
  };

  // Starts the work ahead from scan pixel k with `view`.
  void StartAt(const View& view, std::int64_t k) {
    Cancel();
    view_ = view;
    first_ = k;
    const std::int64_t pixels = order_->Size() - k;
    chunks_ = (pixels + kChunk - 1) / kChunk;
    next_ = k;
    current_ = -1;
    current_pixels_ = nullptr;
    claim_.store(0, std::memory_order_relaxed);
    cancel_.store(false, std::memory_order_relaxed);
    for (std::int64_t i = 0; i < ringSize_; ++i) {
      slots_[static_cast<std::size_t>(i)].ready.store(-1, std::memory_order_relaxed);
      slots_[static_cast<std::size_t>(i)].freeFor.store(i, std::memory_order_relaxed);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      active_ = true;
      ++epoch_;
    }
    CountEngineJob();
    if (!threads_.empty()) wake_.notify_all();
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
      Compute(chunk, slot, scanPoints_, nullptr);
    } else {
      for (std::int64_t r; (r = slot.ready.load(std::memory_order_acquire)) != chunk;) {
        slot.ready.wait(r, std::memory_order_acquire);
      }
    }
    current_ = chunk;
    current_pixels_ = slot.pixels.get();
  }

  // Computes a chunk into its slot; false when cancelled.
  bool Compute(std::int64_t chunk, Slot& slot, std::vector<ScanPoint>& points, const std::atomic<bool>* cancel) {
    const std::int64_t start = first_ + chunk * kChunk;
    const std::int64_t n = std::min(kChunk, order_->Size() - start);
    points.resize(static_cast<std::size_t>(n));
    order_->Fill(start, n, points.data());
    return Kind::Batch(view_, points.data(), static_cast<std::size_t>(n), slot.pixels.get(), cancel);
  }

  void WorkerMain() {
    std::vector<ScanPoint> points;
    std::uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return shutdown_ || (active_ && epoch_ != seen); });
        if (shutdown_) return;
        seen = epoch_;
        ++busy_;
      }
      RunChunks(points);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--busy_ == 0) idle_.notify_all();
      }
    }
  }

  void RunChunks(std::vector<ScanPoint>& points) {
    for (;;) {
      if (cancel_.load(std::memory_order_acquire)) return;
      const std::int64_t chunk = claim_.fetch_add(1);
      if (chunk >= chunks_) return;
      // The slot is free once the chunk that held it before has been taken.
      Slot& slot = slots_[static_cast<std::size_t>(chunk % ringSize_)];
      for (std::int64_t f; (f = slot.freeFor.load(std::memory_order_acquire)) != chunk;) {
        if (cancel_.load(std::memory_order_acquire)) return;
        slot.freeFor.wait(f, std::memory_order_acquire);
      }
      if (!Compute(chunk, slot, points, &cancel_)) return;
      slot.ready.store(chunk, std::memory_order_release);
      slot.ready.notify_all();
    }
  }

  // Fixed for the engine's life.
  const std::int64_t ringSize_;
  std::vector<Slot> slots_;
  std::vector<std::thread> threads_;

  // The work ahead: written by the scan while no worker is busy, read by the workers.
  std::optional<ScanOrder> order_;
  View view_{};
  std::int64_t first_ = 0;  // the scan pixel of chunk 0
  std::int64_t chunks_ = 0;

  // The scan's own position.
  std::int64_t next_ = -1;
  std::int64_t current_ = -1;
  const Pixel* current_pixels_ = nullptr;
  std::vector<ScanPoint> scanPoints_;

  std::atomic<std::int64_t> claim_{0};
  std::atomic<bool> cancel_{false};

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  bool active_ = false;  // written under the mutex by the scan, read by the scan without it
  bool shutdown_ = false;
  std::uint64_t epoch_ = 0;
  int busy_ = 0;
};

using EscapeEngine = PixelEngine<EscapeKind>;
using NewtonEngine = PixelEngine<NewtonKind>;

}  // namespace velomi
