// The explorer's progressive picture: on every change the picture shown before, moved and scaled
// into the new view at once, then refined coarse to fine (every 8th pixel in each direction, every
// 4th, every 2nd, all) on the compute threads, each pass drawn as blocks of its pixels. A request
// that is superseded stops within a run of pixels; a picture is exact only once every one of its
// pixels has been computed for its own view.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/picture.h"
#include "core/program_state.h"
#include "deep/progressive.h"
#include "engines/escape_pixel.h"
#include "engines/scan_order.h"
#include "explore/navigation.h"

namespace velomi::explore {

// The refinement passes: level 3 computes every 8th pixel, ..., level 0 the rest. Each pixel is
// computed once, in the coarsest pass whose grid it lies on.
inline constexpr int kCoarsestLevel = 3;

// The per-pixel engine the refinement runs on: the colour numbers of a run of pixels of a plane
// view at scan positions `points`, for refinement level `level`. It returns false, leaving `out`
// incomplete, when `cancel` became true. Views below the doubles' range go to the deep engine
// instead.
class PixelEngine {
 public:
  virtual ~PixelEngine() = default;
  virtual bool Compute(const ProgramState& view, int level, const ScanPoint* points, std::size_t count,
                       std::uint8_t* out, const std::atomic<bool>& cancel) = 0;
};

// The program's pixel functions through their lane batches, as `velomi render` computes them.
class ProgramPixels final : public PixelEngine {
 public:
  bool Compute(const ProgramState& view, int level, const ScanPoint* points, std::size_t count, std::uint8_t* out,
               const std::atomic<bool>& cancel) override;
};

// A picture as shown: its colour numbers (width x height), the view and request it belongs to.
struct Frame {
  ProgramState view;
  // The plane and limit of a view below the doubles' range, which the deep engine draws (empty
  // plane: the view's doubles are the plane).
  deep::Plane plane;
  std::int64_t deepLimit = 0;
  std::string paramRe, paramIm;  // the parameter's texts (View::paramRe)
  int width = 0, height = 0;     // of the picture: the view's size, or an attractor's screen
  std::vector<std::uint8_t> pixels;
  std::uint64_t request = 0;       // 0: nothing requested yet
  int level = kCoarsestLevel + 1;  // the finest pass done (kCoarsestLevel + 1: only moved and scaled)
  bool exact = false;              // every pixel computed for `view`
  std::uint64_t version = 0;       // changes whenever the frame does
};

// Figures of the last request, for the HUD and the benchmarks.
struct Timings {
  double startMs = 0;          // request to the start of its refinement (the one before stopping)
  double firstPassMs = 0;      // request to the coarsest pass shown
  double exactMs = 0;          // request to the exact picture (0 until then)
  std::int64_t pixels = 0;     // pixels computed for it
  double pixelsPerSecond = 0;  // of the passes, while computing
};

// The view a frame shows.
View ViewOf(const Frame& frame);

class ProgressiveRenderer {
 public:
  // `threads`: compute threads (0: one per CPU the process may use). `engine`: null for ProgramPixels.
  explicit ProgressiveRenderer(int threads, std::unique_ptr<PixelEngine> engine = nullptr);
  ~ProgressiveRenderer();
  ProgressiveRenderer(const ProgressiveRenderer&) = delete;
  ProgressiveRenderer& operator=(const ProgressiveRenderer&) = delete;

  // Asks for the picture of `view`: the frame shows at once the previous picture moved and scaled
  // into it, and the refinement of any earlier request stops. Returns the request's number.
  // Attractor and IFS views are drawn by the program's renderers (cli::DrawPointPicture) with
  // `points` points from the random numbers of `seed`, the picture shown as the points accumulate
  // and exact once all are drawn (an IFS view on a screen of its size, as render --size draws it).
  std::uint64_t Request(const View& view);
  std::uint64_t Request(const ProgramState& view) {
    View v;
    v.state = view;
    return Request(v);
  }
  // The points of attractor and IFS pictures (0: as many as render draws by default) and their seed.
  void SetPointOptions(std::int64_t points, std::uint64_t seed);
  // Copies the frame into `out` when its version differs from out's; true when it did.
  bool Latest(Frame& out) const;
  // Waits until the last request's picture is exact.
  void WaitForRest();
  // Whether the last request is still being refined.
  bool Busy() const;
  Timings LastTimings() const;
  // Whether views below the doubles' range near the last one are drawn with its reference orbits
  // (on unless switched off, for comparing).
  void KeepDeepReferences(bool keep) { deep_.SetKeeping(keep); }
  // The deep engine's reference orbits made so far.
  std::int64_t DeepReferencesMade() const { return deep_.ReferencesMade(); }
  std::int64_t DeepReferencesMadeInBackground() const { return deep_.ReferencesMadeInBackground(); }
  // Called on the compute side after every pass shown (the window wakes up on it); it must not call
  // back into the renderer.
  void SetOnChange(std::function<void()> onChange);

 private:
  struct Job;
  void Coordinate();
  bool RunLevel(Job& job, int level);
  void DrawPoints(Job& job);
  // Shows the job's picture as the frame (when it is still the request shown).
  bool Show(Job& job, int level, bool exact);
  static void PoolTask(void* context);
  void Work();

  int threads_;
  std::unique_ptr<PixelEngine> engine_;
  deep::SharedDeepPixels deep_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;          // a new request, or the end
  mutable std::condition_variable rest_;  // a request became exact
  Frame frame_;                           // what is shown
  std::shared_ptr<Job> pending_;          // the newest request, not yet taken
  std::shared_ptr<Job> running_;          // the request being refined
  std::uint64_t requests_ = 0;
  bool stop_ = false;
  std::function<void()> onChange_;
  Timings timings_;
  std::int64_t points_ = 0;
  std::uint64_t seed_ = 1;

  // The level being computed (read by the pool's threads).
  Job* job_ = nullptr;
  int level_ = 0;
  std::int64_t runs_ = 0;
  alignas(64) std::atomic<std::int64_t> nextRun_{0};
  std::atomic<std::int64_t> computed_{0};

  std::thread coordinator_;
};

}  // namespace velomi::explore
