// Pixels of a plane picture computed ahead of the scan, in lanes, by the scan and a pool of threads.
//
// A pixel's result depends only on the view (the fields it reads) and its scan position, and the
// view does not change while a picture is drawn. The engine therefore computes the pixels in scan
// order ahead of the scan, in chunks (small at first, growing to kChunk), and the scan takes the
// results in its own order (DrawAhead): it puts every pixel and makes one key test after each, and
// writes the fields a pixel leaves and the scan position wherever anything else can see them.
//
// The first pixel of every chunk is checked in full: when the view, the picture size or the scan
// position is not the one the work ahead was started for, the work starts again from that position
// with that view, so a result never depends on anything but what the single pixel would read.
// Within a chunk the view must stay as it is (the scan cancels whenever a key is waiting, before
// any tool runs, and nothing but a tool changes the view). A chunk nobody has claimed yet when the
// scan reaches it is computed by the scan itself; the first chunks always are, and the pool's
// threads are woken only when a picture gets that far. A cheap chunk a thread has claimed but not
// finished is computed by the scan as well, into its own buffer, and the first result is taken. Work ahead is bounded
// (a ring of chunks), and stops, with every thread done with it, when Cancel is called or the engine is destroyed (also
// when the program ends by an exception). The ring is kept from picture to picture.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/program_state.h"
#include "engines/escape_batch.h"
#include "engines/newton_batch.h"
#include "engines/render_threads.h"
#include "engines/scan_order.h"
#include "platform/platform.h"

namespace velomi {

// The number of worker threads an engine of the renderers gets: none (the scan computes every
// chunk itself, in lanes) when one render thread is set, otherwise one per render thread. No engine
// at all only in the per-pixel reference mode.
std::optional<int> EngineWorkers();
// For measurements: engines get `workers` threads whatever the render thread setting; a negative
// value ends the override.
void SetEngineWorkersOverride(int workers);
// For tests and measurements: the renderers compute every pixel with the per-pixel functions and
// write every field after every pixel (the reference the engine is compared with).
void SetPerPixelReference(bool on);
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
  static void Apply(ProgramState& s, const Pixel& p) { ApplyEscapePixel(s, p); }
  static void Put(Platform& io, i16 x, i16 y, const Pixel& p) {
    if (p.colour) io.gfx.PutPixel(x, y, Low16(*p.colour));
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
  static void Apply(ProgramState& s, const Pixel& p) { ApplyNewtonPixel(s, p); }
  static void Put(Platform& io, i16 x, i16 y, const Pixel& p) {
    if (p.drawn) io.gfx.PutPixel(x, y, p.colour);
  }
};

template <class Kind>
class PixelEngine {
 public:
  using View = typename Kind::View;
  using Pixel = typename Kind::Pixel;

  // Chunks grow from 2 pixels to kChunk, doubling, so that the first pixels of a picture come at
  // once and a picture stopped after a few pixels costs little more than those pixels.
  static constexpr std::int64_t kChunk = 1024;
  static constexpr std::int64_t kFirstChunk = 2;
  static constexpr int kGrowingChunks = 10;  // 2, 4, ..., 1024
  // The scan computes the first chunks itself; the pool's threads join from this chunk on, so that
  // a picture stopped within its first pixels never wakes them.
  static constexpr std::int64_t kPoolChunk = 3;
  // Tests of a chunk being ready before the scan sleeps on it (some tens of microseconds).
  static constexpr int kSpins = 1000;
  // A chunk that takes a thread less than this may be computed by the scan too when it is late.
  static constexpr std::int64_t kHelpBelowNanos = 500'000;

  static void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  }

  // The first pixel of chunk c, counted from the pixel the work ahead started at.
  static constexpr std::int64_t ChunkStart(std::int64_t c) {
    return c < kGrowingChunks ? kFirstChunk * ((std::int64_t{1} << c) - 1)
                              : ChunkStart(kGrowingChunks - 1) + (c - kGrowingChunks + 1) * kChunk;
  }
  // The chunk that holds pixel `rel`, counted as above.
  static constexpr std::int64_t ChunkOf(std::int64_t rel) {
    const std::int64_t grown = ChunkStart(kGrowingChunks - 1);
    if (rel >= grown) return kGrowingChunks - 1 + (rel - grown) / kChunk;
    return std::bit_width(static_cast<std::uint64_t>(rel / kFirstChunk + 1)) - 1;
  }

  // Results of consecutive scan pixels: pixels[i] is the pixel at points[i], scan pixel index + i
  // (index -1: a single pixel off the scan order, at the state's own position).
  struct Run {
    const Pixel* pixels = nullptr;
    const ScanPoint* points = nullptr;
    std::int64_t count = 0;
    std::int64_t index = -1;
  };

  // An engine whose work ahead runs on `workers` threads of the shared pool (none: the scan
  // computes every chunk itself).
  explicit PixelEngine(int workers)
      : workers_(workers), pool_(RenderPool::Shared()), ringSize_(std::max(8, 4 * workers)), slots_(ringSize_) {
    for (Slot& slot : slots_) {
      slot.pixels.reset(new Pixel[kChunk]);
      slot.points.reset(new ScanPoint[kChunk]);
    }
    ownPixels_.reset(new Pixel[kChunk]);
    ownPoints_.reset(new ScanPoint[kChunk]);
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

  // The results from the pixel at the scan position of `s` to the end of its chunk, all taken.
  Run TakeRun(const ProgramState& s) {
    Run run;
    if (pos_ < end_ && points_[pos_].x == s.scanX && points_[pos_].y == s.scanY) {
      assert(Kind::Same(Kind::ViewOf(s), view_) && "the view changed without a cancel");
    } else {
      const Pixel& first = TakeChecked(s);
      if (index_ < 0) {
        run.pixels = &first;
        run.points = nullptr;
        run.count = 1;
        return run;
      }
      --pos_;
    }
    run.pixels = pixels_ + pos_;
    run.points = points_ + pos_;
    run.count = end_ - pos_;
    run.index = next_ - end_ + pos_;
    pos_ = end_;
    return run;
  }

  // The pass of scan pixel k of the work ahead.
  i16 PassOf(std::int64_t k) const { return order_->PassOf(k); }

  // Stops the work ahead; the next Take checks the state in full and starts the work again where
  // the scan is.
  void Cancel() {
    pos_ = end_ = 0;
    if (!active_) return;
    active_ = false;
    if (!poolStarted_) return;
    cancel_.store(true, std::memory_order_release);
    for (Slot& slot : slots_) {
      slot.freeFor.store(INT64_MAX, std::memory_order_release);
      slot.freeFor.notify_all();
    }
    pool_.Wait();
    poolStarted_ = false;
    late_.clear();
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
      index_ = -1;
      direct_ = Kind::Compute(Kind::ViewOf(s), ScanPoint{s.scanX, s.scanY});
      return direct_;
    }
    const View view = Kind::ViewOf(s);
    if (!active_ || k != next_ || !Kind::Same(view, view_)) StartAt(view, k);
    const std::int64_t chunk = ChunkOf(k - first_);
    if (chunk != current_) Obtain(chunk);
    const std::int64_t start = first_ + ChunkStart(chunk);
    pos_ = k - start;
    end_ = std::min(ChunkStart(chunk + 1) - ChunkStart(chunk), order_->Size() - start);
    next_ = start + end_;  // the position the fast path leaves the chunk at
    index_ = k;
    return pixels_[pos_++];
  }

  // Starts the work ahead from scan pixel k with `view`.
  void StartAt(const View& view, std::int64_t k) {
    Cancel();
    view_ = view;
    first_ = k;
    const std::int64_t pixels = order_->Size() - k;
    chunks_ = pixels > 0 ? ChunkOf(pixels - 1) + 1 : 0;
    next_ = k;
    current_ = -1;
    currentOwn_ = currentClaimed_ = false;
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
  }

  // Makes `chunk` the current one; the one before it is done with, and its slot free for the chunk
  // a ring further on (once its thread has finished with it, when the scan computed it itself).
  void Obtain(std::int64_t chunk) {
    if (current_ >= 0) {
      if (currentOwn_) {
        late_.push_back(Late{current_, currentClaimed_});
      } else {
        Release(current_);
      }
    }
    ReleaseLate();
    if (!poolStarted_ && workers_ > 0 && chunk >= kPoolChunk && chunk + 1 < chunks_) {
      // The pool's mutex orders everything above before the threads' first look at it.
      poolStarted_ = true;
      pool_.Start(static_cast<int>(std::min<std::int64_t>(workers_, chunks_ - chunk)), &RunChunks, this);
    }
    Slot& slot = slots_[static_cast<std::size_t>(chunk % ringSize_)];
    currentOwn_ = false;
    currentClaimed_ = false;
    std::int64_t expected = chunk;
    if (claim_.load(std::memory_order_relaxed) == chunk && claim_.compare_exchange_strong(expected, chunk + 1)) {
      if (slot.freeFor.load(std::memory_order_acquire) == chunk) {
        Compute(chunk, slot.points.get(), slot.pixels.get(), nullptr);
      } else {
        // The slot still waits for the thread of a chunk a ring before, which the scan computed
        // itself: this one goes into the scan's own buffer, and its slot is released after that one.
        Compute(chunk, ownPoints_.get(), ownPixels_.get(), nullptr);
        currentOwn_ = currentClaimed_ = true;
      }
    } else {
      // Chunks come in at a steady rate: a short spin before sleeping spares the scan a wake-up
      // per chunk.
      for (int spins = 0; slot.ready.load(std::memory_order_acquire) != chunk && spins < kSpins; ++spins) {
        CpuRelax();
      }
      if (slot.ready.load(std::memory_order_acquire) != chunk && Cheap(chunk)) {
        // A thread holds the chunk and has not finished it (on a busy machine it may not even be
        // running): the scan computes it too, into its own buffer, and takes whichever is done
        // first. The thread tells it by helpStop_, for the chunk in helping_; whichever of the two
        // stores comes first, one side sees the other's.
        helpStop_.store(false, std::memory_order_seq_cst);
        helping_.store(chunk, std::memory_order_seq_cst);
        if (slot.ready.load(std::memory_order_seq_cst) != chunk) {
          currentOwn_ = Compute(chunk, ownPoints_.get(), ownPixels_.get(), &helpStop_);
        }
        helping_.store(-1, std::memory_order_relaxed);
      }
      if (!currentOwn_) {
        for (std::int64_t r; (r = slot.ready.load(std::memory_order_acquire)) != chunk;) {
          // A slot the scan has yet to release may be what the chunk's thread waits for.
          if (!late_.empty()) {
            ReleaseLate();
            std::this_thread::yield();
            continue;
          }
          slot.ready.wait(r, std::memory_order_acquire);
        }
      }
    }
    current_ = chunk;
    pixels_ = currentOwn_ ? ownPixels_.get() : slot.pixels.get();
    points_ = currentOwn_ ? ownPoints_.get() : slot.points.get();
  }

  // Lets the chunk a ring further on be computed into the slot of `chunk`.
  void Release(std::int64_t chunk) {
    Slot& done = slots_[static_cast<std::size_t>(chunk % ringSize_)];
    done.freeFor.store(chunk + ringSize_, std::memory_order_release);
    if (poolStarted_) done.freeFor.notify_all();
  }

  // Releases, in order, the slots of chunks the scan computed into its own buffer: a chunk a thread
  // holds once the thread has finished it, a chunk nobody else holds once its slot was freed for it.
  void ReleaseLate() {
    std::erase_if(late_, [this](const Late& late) {
      const Slot& slot = slots_[static_cast<std::size_t>(late.chunk % ringSize_)];
      const std::atomic<std::int64_t>& done = late.scanOnly ? slot.freeFor : slot.ready;
      if (done.load(std::memory_order_acquire) != late.chunk) return false;
      Release(late.chunk);
      return true;
    });
  }

  // Whether a thread computes `chunk` in well under a millisecond, by the last chunk a thread
  // finished: then the scan may compute it too rather than wait.
  bool Cheap(std::int64_t chunk) const {
    const std::int64_t size = ChunkStart(chunk + 1) - ChunkStart(chunk);
    return pixelNanos_.load(std::memory_order_relaxed) * size < kHelpBelowNanos;
  }

  // Computes a chunk into `points` and `pixels`; false when cancelled.
  bool Compute(std::int64_t chunk, ScanPoint* points, Pixel* pixels, const std::atomic<bool>* cancel) {
    const std::int64_t start = first_ + ChunkStart(chunk);
    const std::int64_t n = std::min(ChunkStart(chunk + 1) - ChunkStart(chunk), order_->Size() - start);
    order_->Fill(start, n, points);
    return Kind::Batch(view_, points, static_cast<std::size_t>(n), pixels, cancel);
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
      const auto started = std::chrono::steady_clock::now();
      if (!e.Compute(chunk, slot.points.get(), slot.pixels.get(), &e.cancel_)) return;
      const std::int64_t size = ChunkStart(chunk + 1) - ChunkStart(chunk);
      const auto took =
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started);
      e.pixelNanos_.store(took.count() / size, std::memory_order_relaxed);
      slot.ready.store(chunk, std::memory_order_seq_cst);
      if (e.helping_.load(std::memory_order_seq_cst) == chunk) e.helpStop_.store(true, std::memory_order_release);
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
  std::int64_t index_ = -1;  // the scan pixel TakeChecked gave last (-1: one off the scan order)
  Pixel direct_{};
  bool active_ = false;
  bool poolStarted_ = false;     // the pool's threads work on it (or may)
  bool currentOwn_ = false;      // the current chunk is in the scan's own buffer
  bool currentClaimed_ = false;  // ... and no thread holds it
  std::unique_ptr<Pixel[]> ownPixels_;
  std::unique_ptr<ScanPoint[]> ownPoints_;
  struct Late {
    std::int64_t chunk;
    bool scanOnly;
  };
  std::vector<Late> late_;  // chunks in the scan's own buffer whose slots are not yet released

  std::atomic<std::int64_t> claim_{0};
  std::atomic<bool> cancel_{false};
  std::atomic<std::int64_t> helping_{-1};            // the chunk the scan computes too, or -1
  std::atomic<bool> helpStop_{false};                // its thread has finished it
  std::atomic<std::int64_t> pixelNanos_{1'000'000};  // per pixel, in the last chunk a thread finished
};

// Draws the scan from the position in `s` on (`more`: the position is one to draw), pixel after
// pixel as the per-pixel renderer does, each followed by a key test, until a test finds a key
// (true) or the scan ends (false, with the state the last StepScan leaves). Between the tests that
// might find a key only the pixels are put: the fields a pixel leaves and the scan position are
// written for the pixel before such a test and at the end of every run, so that the state is the
// per-pixel renderer's whenever anything but the scan can look at it.
template <class Kind>
bool DrawAhead(PixelEngine<Kind>& engine, ProgramState& s, Platform& io, bool more) {
  const i16 offsetX = s.offsetX, offsetY = s.offsetY;
  while (more) {
    const typename PixelEngine<Kind>::Run run = engine.TakeRun(s);
    const auto leave = [&](std::int64_t i) {
      Kind::Apply(s, run.pixels[i]);
      if (run.index < 0) return;
      s.scanX = run.points[i].x;
      s.scanY = run.points[i].y;
      s.pass = engine.PassOf(run.index + i);
    };
    const auto put = [&](std::int64_t i) {
      const ScanPoint p = run.points ? run.points[i] : ScanPoint{s.scanX, s.scanY};
      Kind::Put(io, Low16(p.x - offsetX), Low16(p.y - offsetY), run.pixels[i]);
    };
    for (std::int64_t i = 0;;) {
      const auto quiet = static_cast<std::int64_t>(io.MissKeyTests(static_cast<std::uint64_t>(run.count - i)));
      for (const std::int64_t end = i + quiet; i < end; ++i) put(i);
      if (i == run.count) break;
      put(i);
      leave(i);
      if (io.KeyPressed()) return true;
      ++i;
    }
    leave(run.count - 1);
    more = StepScan(s.pass, s.scanX, s.scanY, s.width, s.height);
  }
  return false;
}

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
