#include "engines/newton_batch.h"

#include <algorithm>
#include <cmath>

#include "engines/newton_lanes.h"
#include "engines/soft_newton.h"

namespace velomi {

namespace {

// The step of one lane: on the software type by the unpacked form of soft_newton.h where it
// applies (nearly always), else by the general operations.
inline void LaneStep(double& zRe, double& zIm, double& prevRe, double& prevIm) {
#if !VELOMI_NATIVE_EXT
  if (soft_newton::Step(zRe, zIm, prevRe, prevIm)) [[likely]]
    return;
#endif
  NewtonStep(zRe, zIm, prevRe, prevIm);
}

// A pixel's result from its lane: drawn where its last step repeated its point (settled), else given
// up.
void FinishPixel(NewtonPixel& p, int count, double zRe, double zIm, double prevRe, double prevIm) {
  p.count = count;
  p.zRe = zRe;
  p.zIm = zIm;
  p.prevRe = prevRe;
  p.prevIm = prevIm;
  p.drawn = false;
  p.colour = 0;
  if (!(p.zRe == p.prevRe && p.zIm == p.prevIm)) return;  // given up
  ColourNewtonPixel(p);
}

template <int L>
class NewtonLanes {
 public:
  NewtonLanes(double step, double left, double top, const ScanPoint* points, std::size_t count, NewtonPixel* out)
      : step_(step), left_(left), top_(top), points_(points), count_(count), out_(out) {}

  bool Run(const std::atomic<bool>* cancel) {
    for (int l = 0; l < L; ++l) Load(l);
    while (live_ > 0) {
      unsigned done = 0;
      for (int l = 0; l < L; ++l) {
        LaneStep(zRe_[l], zIm_[l], prevRe_[l], prevIm_[l]);
        const int n = ++count_l_[l];
        // Branch-free: every lane's tests are formed and combined as bits.
        const unsigned settled = unsigned{zRe_[l] == prevRe_[l]} & unsigned{zIm_[l] == prevIm_[l]};
        const unsigned givenUp =
            unsigned{n >= kNewtonStepLimit} | unsigned{std::isnan(zRe_[l])} | unsigned{std::isnan(zIm_[l])};
        done |= (settled | givenUp) << l;
      }
      if (done == 0) continue;
      while (done != 0) {
        const int l = __builtin_ctz(done);
        done &= done - 1;
        if (index_[l] < count_) {
          Finish(l);
          --live_;
          Load(l);
        } else {
          Idle(l);
        }
      }
      if (cancel && cancel->load(std::memory_order_relaxed)) return false;
    }
    return true;
  }

 private:
  // A lane without a pixel sits on the root 1, where the step changes nothing.
  void Idle(int l) {
    index_[l] = count_;
    count_l_[l] = 0;
    zRe_[l] = 1.0;
    zIm_[l] = 0.0;
  }

  void Load(int l) {
    if (next_ >= count_) {
      Idle(l);
      return;
    }
    index_[l] = next_;
    const ScanPoint p = points_[next_++];
    ++live_;
    count_l_[l] = 0;
    zRe_[l] = Store((Ext(p.x) * X(step_) + X(left_)) + 1e-90_x);
    zIm_[l] = Store((Ext(p.y) * X(step_) - X(top_)) + 1e-90_x);
  }

  void Finish(int l) { FinishPixel(out_[index_[l]], count_l_[l], zRe_[l], zIm_[l], prevRe_[l], prevIm_[l]); }

  const double step_, left_, top_;
  const ScanPoint* points_;
  std::size_t count_;
  NewtonPixel* out_;
  std::size_t next_ = 0;
  int live_ = 0;
  double zRe_[L], zIm_[L], prevRe_[L], prevIm_[L];
  int count_l_[L];
  std::size_t index_[L];
};

// The lanes as one block on the processor's vectors (newton_lanes.h), which run until every pixel
// is done; each lane that stops comes back here: a lane the vector step left takes the single
// step, a pixel done is finished and the next one loaded.
class NewtonBlockLanes {
  static constexpr int L = newton_lanes::kLanes;

 public:
  NewtonBlockLanes(double step, double left, double top, const ScanPoint* points, std::size_t count, NewtonPixel* out,
                   const std::atomic<bool>* cancel)
      : step_(step), left_(left), top_(top), points_(points), count_(count), out_(out), cancel_(cancel) {}

  bool Run() {
    for (int l = 0; l < L; ++l) Load(l);
    newton_lanes::Run(b_, newton_lanes::Feed{&Stopped, this});
    return !cancelled_;
  }

 private:
  static void Stopped(void* self, newton_lanes::Block& b, int l) {
    auto& lanes = *static_cast<NewtonBlockLanes*>(self);
    if (b.pending[l] != 0) {
      LaneStep(b.zRe[l], b.zIm[l], b.prevRe[l], b.prevIm[l]);
      ++b.steps[l];
    }
    const bool settled = b.zRe[l] == b.prevRe[l] && b.zIm[l] == b.prevIm[l];
    if (!(settled || b.steps[l] >= kNewtonStepLimit || std::isnan(b.zRe[l]) || std::isnan(b.zIm[l]))) return;
    lanes.Finish(l);
    if (lanes.cancel_ && lanes.cancel_->load(std::memory_order_relaxed)) {
      lanes.cancelled_ = true;
      for (int k = 0; k < L; ++k) b.live[k] = 0;
      return;
    }
    lanes.Load(l);
  }

  void Load(int l) {
    if (next_ >= count_) {
      // An empty lane sits on the root 1 and is never looked at.
      b_.live[l] = 0;
      b_.zRe[l] = b_.prevRe[l] = 1.0;
      b_.zIm[l] = b_.prevIm[l] = 0.0;
      return;
    }
    index_[l] = next_;
    const ScanPoint p = points_[next_++];
    b_.live[l] = ~std::uint64_t{0};
    b_.steps[l] = 0;
    b_.limit[l] = kNewtonStepLimit;
    b_.zRe[l] = Store((Ext(p.x) * X(step_) + X(left_)) + 1e-90_x);
    b_.zIm[l] = Store((Ext(p.y) * X(step_) - X(top_)) + 1e-90_x);
  }

  void Finish(int l) {
    FinishPixel(out_[index_[l]], static_cast<int>(b_.steps[l]), b_.zRe[l], b_.zIm[l], b_.prevRe[l], b_.prevIm[l]);
  }

  const double step_, left_, top_;
  const ScanPoint* points_;
  std::size_t count_;
  NewtonPixel* out_;
  const std::atomic<bool>* cancel_;
  bool cancelled_ = false;
  std::size_t next_ = 0;
  newton_lanes::Block b_{};
  std::size_t index_[L] = {};
};

std::atomic<NewtonVectors> chosenVectors{NewtonVectors::kAuto};

// Whether the batches take the vector lanes.
bool OnVectors() {
  if constexpr (!newton_lanes::kBuilt) return false;
  switch (chosenVectors.load(std::memory_order_relaxed)) {
    case NewtonVectors::kSingle: return false;
    case NewtonVectors::kVectors: return true;
    case NewtonVectors::kAuto: break;
  }
#if !VELOMI_NATIVE_EXT && defined(__x86_64__)
  // Faster than the single software step where the unit has fused multiply-add (AVX2, AVX-512),
  // slower without it (make bench shows each).
  return newton_lanes::Fused();
#else
  // The x87 lanes are faster; on ARM64 not measured on a processor, so not chosen by itself.
  return false;
#endif
}

template <int L>
bool RunLanes(double step, double left, double top, const ScanPoint* points, std::size_t count, NewtonPixel* out,
              const std::atomic<bool>* cancel) {
  return NewtonLanes<L>(step, left, top, points, count, out).Run(cancel);
}

}  // namespace

bool ComputeNewtonBatch(double step, double left, double top, const ScanPoint* points, std::size_t count,
                        NewtonPixel* out, const std::atomic<bool>* cancel) {
  if (OnVectors()) return NewtonBlockLanes(step, left, top, points, count, out, cancel).Run();
  return RunLanes<kNewtonLanes>(step, left, top, points, count, out, cancel);
}

bool ComputeNewtonBatchLanes(int lanes, double step, double left, double top, const ScanPoint* points,
                             std::size_t count, NewtonPixel* out, const std::atomic<bool>* cancel) {
  switch (lanes) {
    case 1: return RunLanes<1>(step, left, top, points, count, out, cancel);
    case 2: return RunLanes<2>(step, left, top, points, count, out, cancel);
    case 3: return RunLanes<3>(step, left, top, points, count, out, cancel);
    case 4: return RunLanes<4>(step, left, top, points, count, out, cancel);
    case 5: return RunLanes<5>(step, left, top, points, count, out, cancel);
    case 6: return RunLanes<6>(step, left, top, points, count, out, cancel);
    case 7: return RunLanes<7>(step, left, top, points, count, out, cancel);
    default: return RunLanes<8>(step, left, top, points, count, out, cancel);
  }
}

void SetNewtonVectors(NewtonVectors choice) { chosenVectors.store(choice); }

bool NewtonOnVectors() { return OnVectors(); }

}  // namespace velomi
