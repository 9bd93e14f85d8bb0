/*
 * Draws a view on a coordinator thread and keeps the best picture so far in a frame callers can
 * copy at any time. A request cancels the running job, replaces a waiting one and at once shows
 * the old picture moved to the new view. Plane views are then refined from a coarse pixel grid to
 * every pixel, the coordinator and pool helpers sharing each level's runs; other kinds are drawn
 * point by point. The mutex guards the frame, timings and job pointers. Workers write the job's
 * own picture without it, so that picture is copied to the frame only between levels.
 */
#include "explore/progressive.h"

#include <algorithm>
#include <cmath>

#include "core/arith.h"
#include "core/kinds.h"
#include "engines/escape_batch.h"
#include "engines/newton_batch.h"
#include "engines/plane_rows.h"
#include "engines/render_threads.h"
#include "platform/platform.h"

namespace velomi::explore {

namespace {

// Also the size of the arrays in Work, so a run may never hold more. Cancellation is tested
// between runs, so a larger value makes a superseded job stop later.
constexpr int kRun = 512;  // pixels a thread takes at a time

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// A run of pixels of one row: columns first, first + stride, ...
struct Run {
  int row, first, stride, count;
};

// The runs of a refinement level: the pixels on the grid of 2^level that no coarser level has.
std::vector<Run> RunsOf(int width, int height, int level) {
  // Over all levels each pixel is computed once. Level 0 of a picture 5 wide takes columns 1 and 3
  // of row 0, whose even columns level 1 or a coarser one has drawn, but columns 0 to 4 of row 1.
  const int b = 1 << level;
  std::vector<Run> runs;
  for (int r = 0; r < height; r += b) {
    int first = 0, stride = b;
    if (level < kCoarsestLevel && r % (2 * b) == 0) {
      first = b;  // the even columns of this row are the coarser level's
      stride = 2 * b;
    }
    for (int c = first; c < width; c += stride * kRun) {
      // Counts the columns c, c + stride, ... below width: width 10, c 1, stride 2 gives (10 - 1 -
      // 1) / 2 + 1 = 5, columns 1 to 9. It is at least 1, as c < width.
      const int count = std::min(kRun, (width - 1 - c) / stride + 1);
      runs.push_back({r, c, stride, count});
    }
  }
  return runs;
}

// The picture `old` of view `from`, moved and scaled into the picture of view `to` (nearest pixel;
// 0 where the old picture has none).
bool IsPlane(const ProgramState& s) {
  // Decides the path of a job: these two renderers go through the levels, the others through
  // DrawPoints.
  const Renderer r = KindOf(s.fractalType).renderer;
  return r == Renderer::kEscapeTime || r == Renderer::kNewton;
}

// The picture options of a point view: an IFS view on a screen of its own size.
cli::PictureOptions PointOptions(const ProgramState& s, std::int64_t points, std::uint64_t seed) {
  cli::PictureOptions o;
  // With 0 or less, DrawPoints reckons with cli::DefaultPoints instead.
  o.points = points;
  o.seed = seed;
  if (KindOf(s.fractalType).renderer == Renderer::kIfs) o.screen = {s.width, s.height};
  return o;
}

void PictureSize(const ProgramState& s, int& width, int& height) {
  cli::PictureSize(s, PointOptions(s, 0, 1), width, height);
}

// The keyboard of a point picture: quiet until its points are drawn or the request is superseded;
// every so many key tests it lets the caller show the points so far.
class PointKeys final : public FrontEnd {
 public:
  // Keeps a reference to `cancel`, so the job must outlive this object.
  PointKeys(std::int64_t quietTests, const std::atomic<bool>& cancel, std::function<void()> show)
      : left_(quietTests), cancel_(cancel), show_(std::move(show)) {}
  // Answers false `quietTests` times and true from then on. For 100 points DrawPoints passes 198,
  // two tests for each of the first 99, so the 199th test, after the last point, ends the drawing.
  bool KeyPressed() override {
    if (cancel_.load(std::memory_order_relaxed)) return true;
    if (left_ <= 0) return true;
    --left_;
    // True once in 16384 tests, about 8192 points, which keeps the clock reading in `show_` rare.
    if ((++tests_ & 0x3FFF) == 0) show_();
    return false;
  }
  std::uint8_t ReadKey() override { return 0xFF; }
  bool ShiftHeld() override { return false; }
  void Delay(int) override {}
  void WaitForRetrace() override {}

 private:
  std::int64_t left_, tests_ = 0;
  const std::atomic<bool>& cancel_;
  std::function<void()> show_;
};

// The old picture's column or row nearest to `at` (-1 outside it).
int Nearest(double at, int size) {
  // Halves round up: 2.5 gives 3, and -0.5 still gives 0. The range is tested on the double, so a
  // huge value or a NaN becomes -1 and never reaches the cast.
  const double n = std::floor(at + 0.5);
  return n >= 0 && n < size ? static_cast<int>(n) : -1;
}

// Columns and rows map independently, so the source of each is worked out once, w + h mappings in
// all, and the pixel loop only looks them up.
void MoveAndScale(const View& fromView, const std::vector<std::uint8_t>& old, const View& toView,
                  std::vector<std::uint8_t>& out) {
  const ProgramState &from = fromView.state, &to = toView.state;
  const int w = to.width, h = to.height;
  out.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  // A size that disagrees with the old record would index outside `old`, and a zero step would
  // divide by zero. In these cases the preview stays all 0.
  if (old.size() != static_cast<std::size_t>(from.width) * static_cast<std::size_t>(from.height) ||
      KindOf(from.fractalType).renderer != KindOf(to.fractalType).renderer || !(IsDeep(fromView) || from.step > 0))
    return;
  std::vector<int> columns(static_cast<std::size_t>(w)), rows(static_cast<std::size_t>(h));
  if (IsDeep(fromView) || IsDeep(toView)) {
    // Below the doubles: where the new plane lies in the old one's pixels, in MPFR.
    const auto plane = [](const View& v) {
      return IsDeep(v) ? v.plane : deep::PlaneOfDoubles(v.state.left, v.state.top, v.state.step);
    };
    // Deep planes can differ by less than their nearest doubles show, so the subtraction has to
    // happen on the texts; the resulting offset, counted in old pixels, fits a double again.
    const deep::PlaneOffset o = deep::OffsetBetween(plane(fromView), plane(toView));
    for (int c = 0; c < w; ++c)
      columns[static_cast<std::size_t>(c)] = Nearest(o.dx + (c + 2) * o.ratio - 2, from.width);
    for (int r = 0; r < h; ++r) rows[static_cast<std::size_t>(r)] = Nearest(o.dy + (r + 2) * o.ratio - 2, from.height);
  } else {
    for (int c = 0; c < w; ++c) {
      // Column c is scan position c + 2, hence + 2 here and - 2 on the way back. With both lefts
      // -2.5, old step 0.01 and new step 0.005, column 98 lies at -2.0 and takes old column 48.
      const double x = (c + 2) * to.step + to.left;
      columns[static_cast<std::size_t>(c)] = Nearest((x - from.left) / from.step - 2, from.width);
    }
    // Rows as y = (r + 2) step - top, which is minus the imaginary part or the imaginary part itself.
    for (int r = 0; r < h; ++r) {
      const double y = (r + 2) * to.step - to.top;
      rows[static_cast<std::size_t>(r)] = Nearest((y + from.top) / from.step - 2, from.height);
    }
  }
  for (int r = 0; r < h; ++r) {
    const int orow = rows[static_cast<std::size_t>(r)];
    if (orow < 0) continue;
    const std::uint8_t* src = old.data() + static_cast<std::size_t>(orow) * static_cast<std::size_t>(from.width);
    std::uint8_t* dst = out.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(w);
    for (int c = 0; c < w; ++c) {
      const int oc = columns[static_cast<std::size_t>(c)];
      if (oc >= 0) dst[c] = src[oc];
    }
  }
}

}  // namespace

// Returns false when the batch was given up on `cancel`; `out` is then left unwritten and the
// caller must not paint from it.
bool ProgramPixels::Compute(const ProgramState& view, int, const ScanPoint* points, std::size_t count,
                            std::uint8_t* out, const std::atomic<bool>& cancel) {
  // Pool threads call the same engine at the same time, so each has its own scratch vectors, which
  // also keep their capacity from run to run.
  thread_local std::vector<EscapePixel> escape;
  thread_local std::vector<NewtonPixel> newton;
  if (KindOf(view.fractalType).renderer == Renderer::kNewton) {
    newton.resize(count);
    if (!ComputeNewtonBatch(view.step, view.left, view.top, points, count, newton.data(), &cancel)) return false;
    for (std::size_t i = 0; i < count; ++i) out[i] = ColourNumber(newton[i]);
    return true;
  }
  escape.resize(count);
  if (!ComputeEscapeBatch(EscapeViewOf(view), points, count, escape.data(), &cancel)) return false;
  for (std::size_t i = 0; i < count; ++i) out[i] = ColourNumber(escape[i]);
  return true;
}

View ViewOf(const Frame& frame) {
  // A frame does not record the limit mode, so the view comes back as automatic whatever the
  // request had. The values follow the order of View's fields; swapping the two parameter texts
  // would still compile.
  return View{frame.view, LimitMode::kAutomatic, frame.plane, frame.deepLimit, frame.paramRe, frame.paramIm};
}

// One request's data, shared between the coordinator and `running_` so that Request can cancel it
// while it is drawn. Once handed over, only `cancel` is changed from outside.
struct ProgressiveRenderer::Job {
  View whole;
  ProgramState view;                   // whole.state
  std::optional<deep::DeepView> deep;  // the deep engine's view, below the doubles' range
  std::int64_t points = 0;
  std::uint64_t seed = 1;
  std::vector<std::uint8_t> work;  // the picture as refined so far
  // Set under the mutex but read by the workers without it, hence atomic.
  std::atomic<bool> cancel{false};
  std::uint64_t id = 0;
  // Taken when the request is made, so the timings include the wait for the job before it to stop.
  Clock::time_point start;
  std::vector<Run> runs;  // of the level being computed
};

ProgressiveRenderer::ProgressiveRenderer(int threads, std::unique_ptr<PixelEngine> engine)
    : threads_(threads > 0 ? threads : AvailableCpus()),
      engine_(engine ? std::move(engine) : std::make_unique<ProgramPixels>()) {
  // Started in the body, when the members are initialised, because Coordinate uses them at once.
  coordinator_ = std::thread([this] { Coordinate(); });
}

ProgressiveRenderer::~ProgressiveRenderer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    // Without this the join would wait for the whole picture. A job still pending is dropped,
    // since Coordinate tests `stop_` first.
    if (running_) running_->cancel = true;
  }
  wake_.notify_all();
  coordinator_.join();
}

void ProgressiveRenderer::SetOnChange(std::function<void()> onChange) {
  std::lock_guard lock(mutex_);
  // The callback runs with `mutex_` held, so it must be brief and must not call methods that lock
  // it, such as Latest or Request.
  onChange_ = std::move(onChange);
}

std::uint64_t ProgressiveRenderer::Request(const View& whole) {
  const ProgramState& view = whole.state;
  auto job = std::make_shared<Job>();
  job->whole = whole;
  job->view = view;
  if (IsDeep(whole)) job->deep = DeepViewOf(whole);
  job->start = Clock::now();
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    // Ids count up from 1, so 0 means nothing was requested yet, and a job whose id is not
    // `requests_` knows it is superseded.
    id = job->id = ++requests_;
    if (running_) running_->cancel = true;
    int width = view.width, height = view.height;
    if (!IsPlane(view)) {
      PictureSize(view, width, height);
      job->work.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
      job->points = points_;
      job->seed = seed_;
    } else {
      // Must come before the frame's fields are overwritten, as it reads the old view and pixels
      // from them. The old picture may itself be a preview, so quick successive zooms go on
      // scaling it.
      MoveAndScale(ViewOf(frame_), frame_.pixels, whole, job->work);
    }
    frame_.view = view;
    frame_.plane = whole.plane;
    frame_.deepLimit = whole.deepLimit;
    frame_.paramRe = whole.paramRe;
    frame_.paramIm = whole.paramIm;
    frame_.width = width;
    frame_.height = height;
    frame_.pixels = job->work;
    frame_.request = id;
    // One above the coarsest level marks a picture of which nothing has been computed for this
    // view.
    frame_.level = kCoarsestLevel + 1;
    frame_.exact = false;
    ++frame_.version;
    timings_ = Timings{};
    pending_ = std::move(job);
  }
  wake_.notify_all();
  return id;
}

bool ProgressiveRenderer::Latest(Frame& out) const {
  std::lock_guard lock(mutex_);
  // `out` doubles as the caller's memory: passing the frame received last time skips the copy
  // while nothing is new.
  if (out.version == frame_.version && out.request == frame_.request) return false;
  out = frame_;
  return true;
}

void ProgressiveRenderer::WaitForRest() {
  std::unique_lock lock(mutex_);
  // Request stores the new id and clears `exact` under one lock, so an exact picture of an earlier
  // request cannot end the wait.
  rest_.wait(lock, [this] { return requests_ == 0 || (frame_.request == requests_ && frame_.exact); });
}

bool ProgressiveRenderer::Busy() const {
  std::lock_guard lock(mutex_);
  return requests_ != 0 && !(frame_.request == requests_ && frame_.exact);
}

Timings ProgressiveRenderer::LastTimings() const {
  std::lock_guard lock(mutex_);
  return timings_;
}

void ProgressiveRenderer::SetPointOptions(std::int64_t points, std::uint64_t seed) {
  std::lock_guard lock(mutex_);
  // Takes effect with the next Request, which copies both values into its job.
  points_ = points;
  seed_ = seed;
}

bool ProgressiveRenderer::Show(Job& job, int level, bool exact) {
  std::lock_guard lock(mutex_);
  if (job.id != requests_) return false;  // superseded: the frame shows the newer request already
  frame_.pixels = job.work;
  frame_.level = level;
  frame_.exact = exact;
  ++frame_.version;
  if (exact) {
    timings_.exactMs = MsSince(job.start);
    rest_.notify_all();
  }
  if (onChange_) onChange_();
  return true;
}

void ProgressiveRenderer::DrawPoints(Job& job) {
  const cli::PictureOptions o = PointOptions(job.view, job.points, job.seed);
  int width = 0, height = 0;
  PictureSize(job.view, width, height);
  const std::int64_t points = o.points > 0 ? o.points : cli::DefaultPoints(width, height);
  const Platform* screen = nullptr;
  auto lastShown = Clock::now();
  bool first = true;
  const auto copy = [&] {
    const auto& pixels = screen->gfx.Pixels();
    std::copy(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(job.work.size()), job.work.begin());
  };
  // The renderers test the keyboard twice after every point; the first test after the last point
  // sees a key.
  PointKeys keys(2 * (points - 1), job.cancel, [&] {
    // Limits the partial pictures to about 25 a second, since each costs two copies of the whole
    // picture.
    if (std::chrono::duration<double, std::milli>(Clock::now() - lastShown).count() < 40) return;
    copy();
    if (first) {
      std::lock_guard lock(mutex_);
      if (job.id == requests_) timings_.firstPassMs = MsSince(job.start);
      first = false;
    }
    // Show locks `mutex_` itself, so the lock for the timing above must have been released by now.
    Show(job, 1, false);
    lastShown = Clock::now();
  });
  cli::DrawPointPicture(job.view, o, keys, [&](const Platform& io, bool done) {
    screen = &io;
    // A cancelled drawing ends early too, and its unfinished picture must not be shown as exact.
    if (done && !job.cancel.load()) {
      copy();
      Show(job, 0, true);
    }
  });
}

void ProgressiveRenderer::Coordinate() {
  SetFullExtPrecision();
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || pending_; });
      if (stop_) return;
      // Leaving `pending_` and entering `running_` under one lock means Request finds the job in
      // one of them, to replace or to cancel.
      job = std::move(pending_);
      running_ = job;
    }
    if (!IsPlane(job->view)) {
      DrawPoints(*job);
      std::lock_guard lock(mutex_);
      if (running_ == job) running_.reset();
      continue;
    }
    double computeMs = 0;
    computed_ = 0;
    {
      std::lock_guard lock(mutex_);
      if (job->id == requests_) timings_.startMs = MsSince(job->start);
    }
    for (int level = kCoarsestLevel; level >= 0; --level) {
      const auto t = Clock::now();
      // A cancelled level leaves `work` partly refined, so it is not published.
      if (!RunLevel(*job, level)) break;
      computeMs += MsSince(t);
      std::lock_guard lock(mutex_);
      // A request can arrive after RunLevel's last test of `cancel`; the frame may then already
      // have another size.
      if (job->id != requests_) break;  // superseded: the frame shows the newer request already
      frame_.pixels = job->work;
      frame_.level = level;
      frame_.exact = level == 0;
      ++frame_.version;
      if (level == kCoarsestLevel) timings_.firstPassMs = MsSince(job->start);
      timings_.pixels = computed_;
      if (computeMs > 0) timings_.pixelsPerSecond = static_cast<double>(computed_) * 1000.0 / computeMs;
      if (level == 0) {
        timings_.exactMs = MsSince(job->start);
        rest_.notify_all();
      }
      if (onChange_) onChange_();
    }
    std::lock_guard lock(mutex_);
    if (running_ == job) running_.reset();
  }
}

bool ProgressiveRenderer::RunLevel(Job& job, int level) {
  job.runs = RunsOf(job.view.width, job.view.height, level);
  // Work reads these members without a lock, so they are set before the pool starts and must stay
  // unchanged until Wait returns.
  job_ = &job;
  level_ = level;
  runs_ = static_cast<std::int64_t>(job.runs.size());
  nextRun_.store(0);
  // The coordinator works as well, hence threads_ - 1, and a helper beyond the number of runs
  // would find nothing: 8 threads and 3 runs give 2 helpers. Without runs this is -1 and the pool
  // stays idle.
  const int helpers = static_cast<int>(std::min<std::int64_t>(threads_ - 1, runs_ - 1));
  RenderPool& pool = RenderPool::Shared();
  if (helpers > 0) pool.Start(helpers, &ProgressiveRenderer::PoolTask, this);
  Work();
  // Needed after a cancellation too, because helpers may still be writing to the job's picture.
  if (helpers > 0) pool.Wait();
  return !job.cancel.load();
}

void ProgressiveRenderer::PoolTask(void* context) { static_cast<ProgressiveRenderer*>(context)->Work(); }

void ProgressiveRenderer::Work() {
  Job& job = *job_;
  const int level = level_, b = 1 << level;
  const int w = job.view.width, h = job.view.height;
  ScanPoint points[kRun];
  std::int16_t scanX[kRun], scanY[kRun];
  std::uint8_t colours[kRun];
  for (;;) {
    if (job.cancel.load(std::memory_order_relaxed)) return;
    // Hands each index to one thread only, so quick threads simply take more runs.
    const std::int64_t index = nextRun_.fetch_add(1);
    if (index >= runs_) return;
    const Run& run = job.runs[static_cast<std::size_t>(index)];
    for (int i = 0; i < run.count; ++i)
      points[i] = ScanPoint{static_cast<i16>(run.first + i * run.stride + 2), static_cast<i16>(run.row + 2)};
    if (job.deep) {
      for (int i = 0; i < run.count; ++i) scanX[i] = points[i].x, scanY[i] = points[i].y;
      try {
        deep::Cancel cancel;
        cancel.flag = &job.cancel;
        if (!deep_.Compute(*job.deep, job.view.insideMethod, job.view.outsideMethod, scanX, scanY,
                           static_cast<std::size_t>(run.count), colours, cancel))
          return;
      } catch (const deep::DeepViewError&) {
        // A view the deep engine refuses (navigation never makes one) is never shown as exact.
        job.cancel = true;
        return;
      }
    } else if (!engine_->Compute(job.view, level, points, static_cast<std::size_t>(run.count), colours, job.cancel)) {
      return;
    }
    // Each pixel colours its whole block of b x b, cut off at the edges: with b 4 and width 10,
    // column 8 fills 8 and 9. Blocks of one level never overlap, so threads can paint without a
    // lock, and the corner a coarser level computed keeps its colour.
    const int rowEnd = std::min(h, run.row + b);
    for (int i = 0; i < run.count; ++i) {
      const int c = run.first + i * run.stride, columnEnd = std::min(w, c + b);
      for (int r = run.row; r < rowEnd; ++r) {
        std::uint8_t* dst = job.work.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(w);
        std::fill(dst + c, dst + columnEnd, colours[i]);
      }
    }
    // Relaxed order is enough, as the total is read only after the pool's Wait.
    computed_.fetch_add(run.count, std::memory_order_relaxed);
  }
}

}  // namespace velomi::explore
