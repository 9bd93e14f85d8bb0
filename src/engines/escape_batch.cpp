#include "engines/escape_batch.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <type_traits>

#include "core/arith.h"
#include "engines/quadratic_lanes.h"
#include "engines/soft_helix.h"
#include "engines/soft_quadratic.h"

namespace velomi {

namespace {

// Whether X(a)² + X(b)² > 4, the bailout test of the single pixel. The sum in doubles is within a
// few units of 2^-53 of the extended one (relative), so it decides at once unless it lies very near
// 4 or is not a number; only then the extended sum is formed.
inline bool Escaped(double a, double b) {
  const double m = a * a + b * b;
  const bool out = m > 4.000000000000005;
  const bool in = m < 3.999999999999995;
  if (__builtin_expect(out | in, 1)) return out;
  return X(a) * X(a) + X(b) * X(b) > 4.0_x;
}

// escape_detail::Colour, without the extended sum of squares where the double one decides it (as in
// Escaped) and the colour does not depend on its value: the counted, fixed and plain colours.
inline std::optional<std::int32_t> Colour(const EscapeView& v, i16 n, double zRe, double zIm) {
  const double m = zRe * zRe + zIm * zIm;
  if (m > 4.000000000000005) {
    if (v.outsideMethod == 1) return n;
    if (v.outsideMethod == 2) return 50;
  } else if (m < 3.999999999999995 && v.insideMethod == 1) {
    return 1;
  }
  return escape_detail::Colour(v, n, zRe, zIm);
}

// z <- z^2 + c as the single pixel forms it:
//   zRe = Store(x*x - y*y), zIm = Store(y*x + y*x), zRe = Store(zRe + cRe), zIm = Store(zIm + cIm).
#if VELOMI_NATIVE_EXT
// Written out for the x87 unit with memory operands only, so that no copy through other registers
// lengthens the chain and the steps of several lanes overlap. (kFma concerns the software type.)
#define VELOMI_LANES_RUN
template <bool kFma>
inline void QuadraticStep(double& zRe, double& zIm, const double& cRe, const double& cIm, double& t1, double& t2) {
  asm("fldl %[y]\n\t"             // y
      "fldl %[x]\n\t"             // x y
      "fld %%st(1)\n\t"           // y x y
      "fmul %%st(1), %%st\n\t"    // yx x y
      "fadd %%st(0), %%st\n\t"    // yx+yx x y
      "fstpl %[t2]\n\t"           // x y
      "fmul %%st(0), %%st\n\t"    // xx y
      "fxch %%st(1)\n\t"          // y xx
      "fmul %%st(0), %%st\n\t"    // yy xx
      "fsubrp %%st, %%st(1)\n\t"  // xx-yy (the assembler's name for st(1) = st(1) - st(0))
      "fstpl %[t1]\n\t"
      "fldl %[t1]\n\t"
      "faddl %[cr]\n\t"
      "fstpl %[x]\n\t"
      "fldl %[t2]\n\t"
      "faddl %[ci]\n\t"
      "fstpl %[y]"
      : [x] "+m"(zRe), [y] "+m"(zIm), [t1] "=m"(t1), [t2] "=m"(t2)
      : [cr] "m"(cRe), [ci] "m"(cIm)
      : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}
#else
// The same operations on the software type: in double arithmetic where soft_quadratic.h applies
// (nearly always), else by the generic operations.
#define VELOMI_LANES_RUN __attribute__((always_inline))
template <bool kFma>
VELOMI_SOFT_HOT inline void QuadraticStep(double& zRe, double& zIm, const double& cRe, const double& cIm, double& t1,
                                          double& t2) {
  if (soft_quadratic::Step<kFma>(zRe, zIm, cRe, cIm, t1, t2)) [[likely]]
    return;
  const Ext x = X(zRe), y = X(zIm);
  const Ext yx = y * x;
  t2 = Store(yx + yx);
  t1 = Store(x * x - y * y);
  zRe = Store(X(t1) + X(cRe));
  zIm = Store(X(t2) + X(cIm));
}
#endif

// z <- c z (1 - conj z) as the single pixel forms it, leaving the intermediate in prev: on the
// software type in double arithmetic where soft_helix.h applies (nearly always).
template <bool kFma>
VELOMI_SOFT_HOT inline void HelixStep(double& zRe, double& zIm, double cRe, double cIm, double& prevRe,
                                      double& prevIm) {
#if !VELOMI_NATIVE_EXT
  if (soft_helix::Step<kFma>(zRe, zIm, cRe, cIm, prevRe, prevIm)) [[likely]]
    return;
#endif
  const double x = zRe, y = zIm;
  const double pr = Store((1.0_x - X(x)) * X(x) - X(y) * X(y));
  const double pi = Store((1.0_x - X(x)) * X(y) + X(y) * X(x));
  prevRe = pr;
  prevIm = pi;
  zRe = Store(X(pr) * X(cRe) - X(pi) * X(cIm));
  zIm = Store(X(pi) * X(cRe) + X(cIm) * X(pr));
}

enum class Shape : std::uint8_t { kQuadratic, kHelix };

// The working fields of L lanes (laid out as quadratic_lanes::Block's).
template <int L>
struct Fields {
  double zRe[L], zIm[L], cRe[L], cIm[L], prevRe[L], prevIm[L];
  std::uint64_t live[L];
};

// The lanes of one batch. Each lane holds one pixel's working fields; a lane without a pixel
// iterates zeros, which never does harm. kFma: the software type's step with fused multiply-add
// (then Run must be inlined into a function compiled for a processor that has it); kBlock: the
// quadratic lanes as one block on the processor's vectors (quadratic_lanes.h), each lane that the
// vector step leaves taking the single step.
template <int L, Shape S, bool kFma = false, bool kBlock = false, typename Out = EscapePixel>
class Lanes {
  static_assert(!kBlock || L == quadratic_lanes::kLanes);

 public:
  Lanes(const EscapeView& v, const ScanPoint* points, std::size_t count, Out* out)
      : v_(v), points_(points), count_(count), out_(out) {}
  // Julia pixels from given start values.
  Lanes(const EscapeView& v, const double* startRe, const double* startIm, std::size_t count, Out* out)
      : v_(v), points_(nullptr), startRe_(startRe), startIm_(startIm), count_(count), out_(out) {}

  VELOMI_LANES_RUN bool Run(const std::atomic<bool>* cancel) {
    for (int l = 0; l < L; ++l) Load(l);
    const i16 maxIter = v_.maxIter;
    while (live_ > 0) {
      unsigned done = 0;
      if constexpr (kBlock) {
        // As many steps on vectors as no lane needs a look: up to the first lane that reaches the
        // limit (counts are 16 bits and wrap), and then the single step for the lanes it leaves.
        std::uint32_t budget = 65536;
        for (int l = 0; l < L; ++l) {
          if (f_.live[l] == 0) continue;
          const auto left = static_cast<std::uint16_t>(maxIter - n_[l]);
          budget = std::min<std::uint32_t>(budget, left == 0 ? 65536u : left);
        }
        std::uint32_t rounds = 0;
        if constexpr (S == Shape::kQuadratic)
          rounds = quadratic_lanes::Iterate(f_, budget);
        else
          rounds = quadratic_lanes::IterateHelix(f_, budget);
        for (int l = 0; l < L; ++l) {
          if (f_.live[l] == 0) continue;
          if (f_.pending[l] != 0) SingleStep(f_.zRe[l], f_.zIm[l], f_.cRe[l], f_.cIm[l], f_.prevRe[l], f_.prevIm[l]);
          const i16 n = Low16(n_[l] + static_cast<int>(rounds));
          n_[l] = n;
          done |= static_cast<unsigned>(Ended(n, f_.zRe[l], f_.zIm[l])) << l;
        }
      } else
        for (int l = 0; l < L; ++l) {
          double a, b;
          if constexpr (S == Shape::kQuadratic) {
            f_.prevRe[l] = f_.zRe[l];
            f_.prevIm[l] = f_.zIm[l];
            QuadraticStep<kFma>(f_.zRe[l], f_.zIm[l], f_.cRe[l], f_.cIm[l], t1_[l], t2_[l]);
            a = f_.zRe[l];
            b = f_.zIm[l];
          } else {
            HelixStep<kFma>(f_.zRe[l], f_.zIm[l], f_.cRe[l], f_.cIm[l], f_.prevRe[l], f_.prevIm[l]);
            a = f_.zRe[l];
            b = f_.zIm[l];
          }
          f_.zRe[l] = a;
          f_.zIm[l] = b;
          const i16 n = Low16(n_[l] + 1);
          n_[l] = n;
          done |= static_cast<unsigned>((n == maxIter) | Escaped(a, b)) << l;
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
          n_[l] = 0;
        }
      }
      if (cancel && cancel->load(std::memory_order_relaxed)) return false;
    }
    return true;
  }

 private:
  // Puts the next pixel into lane l, or an empty one when none is left. With the lanes on vectors
  // a Mandelbrot pixel's first step from z = 0 is taken here, and a pixel that ends with it is
  // finished at once instead of stopping the block (at a large scale a third of the pixels do).
  void Load(int l) {
    for (;;) {
      if (next_ >= count_) {
        n_[l] = 0;
        index_[l] = count_;
        f_.zRe[l] = f_.zIm[l] = f_.cRe[l] = f_.cIm[l] = 0;
        f_.live[l] = 0;
        return;
      }
      const std::size_t index = next_;
      double zRe, zIm, cRe, cIm;
      SetUp(zRe, zIm, cRe, cIm);
      i16 n = 0;
      if constexpr (kBlock) {
        if (startsAtZero_ && points_) {
          // From z = +0 + 0i the step gives Store(R(0 0 - 0 0) + c) = c + 0 exactly (a zero part
          // of c becomes +0), with prev = 0. The vector step leaves z = 0 to the single step,
          // which would stop the block once for every pixel.
          zRe = cRe + 0.0;
          zIm = cIm + 0.0;
          n = 1;
          if (Ended(n, zRe, zIm)) {
            FinishPixel(index, n, zRe, zIm, 0.0, 0.0, cRe, cIm);
            continue;
          }
          f_.prevRe[l] = f_.prevIm[l] = 0.0;
        }
      }
      n_[l] = n;
      index_[l] = index;
      f_.zRe[l] = zRe;
      f_.zIm[l] = zIm;
      f_.cRe[l] = cRe;
      f_.cIm[l] = cIm;
      f_.live[l] = ~std::uint64_t{0};
      ++live_;
      return;
    }
  }

  // Whether a pixel ends after its n-th step.
  bool Ended(i16 n, double zRe, double zIm) const { return (n == v_.maxIter) | Escaped(zRe, zIm); }

  // One step of one pixel, as the lanes take it; prev is left the iterate before it (the
  // Dubbelhelix's intermediate for that kind).
  VELOMI_SOFT_HOT void SingleStep(double& zRe, double& zIm, double cRe, double cIm, double& prevRe, double& prevIm) {
    if constexpr (S == Shape::kQuadratic) {
      double t1, t2;
      prevRe = zRe;
      prevIm = zIm;
      QuadraticStep<kFma>(zRe, zIm, cRe, cIm, t1, t2);
    } else {
      HelixStep<kFma>(zRe, zIm, cRe, cIm, prevRe, prevIm);
    }
  }

  // The next pixel's start z and constant c, as the single pixel sets them up.
  void SetUp(double& zRe, double& zIm, double& cRe, double& cIm) {
    if (!points_) {
      zRe = startRe_[next_];
      zIm = startIm_[next_++];
      cRe = v_.juliaPicked ? v_.cRe : v_.paramRe;
      cIm = v_.juliaPicked ? v_.cIm : v_.paramIm;
      return;
    }
    const ScanPoint p = points_[next_++];
    // The point set-up of the single pixel; a run of points shares its column or its row.
    if (p.x != lastX_) {
      lastX_ = p.x;
      re_ = PlanePart(p.x, v_.left);
    }
    if (p.y != lastY_) {
      lastY_ = p.y;
      // The Dubbelhelix maps the rows the other way: scanY step - top.
      im_ = shape_ == EscapeShape::kDoubleHelix ? PlanePart(p.y, -v_.top) : PlanePart(-static_cast<int>(p.y), v_.top);
    }
    if (shape_ == EscapeShape::kMandelbrot) {
      zRe = v_.paramRe;
      zIm = v_.paramIm;
      cRe = re_;
      cIm = im_;
    } else if (shape_ == EscapeShape::kJulia) {
      zRe = re_;
      zIm = im_;
      cRe = v_.juliaPicked ? v_.cRe : v_.paramRe;
      cIm = v_.juliaPicked ? v_.cIm : v_.paramIm;
    } else {
      zRe = re_;
      zIm = im_;
      cRe = escape_detail::HelixConstantRe();
      cIm = escape_detail::HelixConstantIm();
    }
  }

  // Store(s * step + offset) with s an integer, offset = left, top or -top (Store(a - b) is
  // Store(a + (-b))): on the software type in double arithmetic where soft_helix.h's sum applies.
  VELOMI_SOFT_HOT double PlanePart(int s, double offset) const {
#if !VELOMI_NATIVE_EXT
    double out;
    if (soft_helix::PlanePoint<kFma>(s, v_.step, offset, out)) return out;
#endif
    return Store(static_cast<Ext>(s) * X(v_.step) + X(offset));
  }

  void Finish(int l) {
    FinishPixel(index_[l], n_[l], f_.zRe[l], f_.zIm[l], f_.prevRe[l], f_.prevIm[l], f_.cRe[l], f_.cIm[l]);
  }

  void FinishPixel(std::size_t index, i16 n, double zRe, double zIm, double prevRe, double prevIm, double cRe,
                   double cIm) {
    if constexpr (std::is_same_v<Out, std::uint8_t>) {
      out_[index] = ColourNumber(Colour(v_, n, zRe, zIm));
    } else {
      out_[index] = escape_detail::FinishedPixel(v_, n, Colour(v_, n, zRe, zIm), zRe, zIm, prevRe, prevIm, cRe, cIm);
    }
  }

  const EscapeView v_;
  const EscapeShape shape_ = KindOf(v_.fractalType).shape;
  // Whether every pixel starts from z = +0 + 0i (a Mandelbrot view without a start value).
  const bool startsAtZero_ =
      shape_ == EscapeShape::kMandelbrot && DoubleBits(v_.paramRe) == 0 && DoubleBits(v_.paramIm) == 0;
  int lastX_ = INT_MIN, lastY_ = INT_MIN;  // the scan column and row of re_ and im_
  double re_ = 0, im_ = 0;
  const ScanPoint* points_;
  const double* startRe_ = nullptr;
  const double* startIm_ = nullptr;
  std::size_t count_;
  Out* out_;
  std::size_t next_ = 0;
  int live_ = 0;
  std::conditional_t<kBlock, quadratic_lanes::Block, Fields<L>> f_;
  double t1_[L], t2_[L];
  i16 n_[L];
  std::size_t index_[L];
};

std::atomic<QuadraticLanes> chosenLanes{QuadraticLanes::kAuto};

// Whether the quadratic kinds (or, with helix set, the Dubbelhelix kind) take the vector lanes.
bool OnVectors(bool helix = false) {
  if constexpr (!quadratic_lanes::kBuilt) return false;
  switch (chosenLanes.load(std::memory_order_relaxed)) {
    case QuadraticLanes::kSingle: return false;
    case QuadraticLanes::kVectors: return true;
    case QuadraticLanes::kAuto: break;
  }
#if VELOMI_NATIVE_EXT
  // Beside the x87 lanes they are faster only with 512-bit vectors (make bench shows both).
  (void)helix;
  return quadratic_lanes::Wide();
#elif defined(__x86_64__) || defined(__wasm_simd128__)
  (void)helix;
  return true;  // faster than the single software step from SSE4 on, and on WebAssembly's vectors
#else
  (void)helix;
  // Not measured on an ARM64 processor (under the emulator the single step is the faster), so not
  // chosen by itself there.
  return false;
#endif
}

template <typename Out = EscapePixel>
using BlockLanes = Lanes<quadratic_lanes::kLanes, Shape::kQuadratic, soft_quadratic::kFmaBuilt, true, Out>;
template <typename Out>
using HelixBlockLanes = Lanes<quadratic_lanes::kLanes, Shape::kHelix, soft_quadratic::kFmaBuilt, true, Out>;

template <int L, typename Out>
bool RunLanes(const EscapeView& v, const ScanPoint* points, std::size_t count, Out* out,
              const std::atomic<bool>* cancel) {
  const EscapeShape shape = KindOf(v.fractalType).shape;
  if (shape == EscapeShape::kMandelbrot || shape == EscapeShape::kJulia) {
    if constexpr (quadratic_lanes::kBuilt) {
      if (OnVectors()) return BlockLanes<Out>(v, points, count, out).Run(cancel);
    }
#if !VELOMI_NATIVE_EXT
    if constexpr (soft_quadratic::kFmaBuilt)
      return Lanes<L, Shape::kQuadratic, true, false, Out>(v, points, count, out).Run(cancel);
#endif
    return Lanes<L, Shape::kQuadratic, false, false, Out>(v, points, count, out).Run(cancel);
  }
  if (shape == EscapeShape::kDoubleHelix) {
    if constexpr (quadratic_lanes::kHelixBuilt) {
      if (OnVectors(true)) return HelixBlockLanes<Out>(v, points, count, out).Run(cancel);
    }
#if !VELOMI_NATIVE_EXT
    if constexpr (soft_quadratic::kFmaBuilt)
      return Lanes<L, Shape::kHelix, true, false, Out>(v, points, count, out).Run(cancel);
#endif
    return Lanes<L, Shape::kHelix, false, false, Out>(v, points, count, out).Run(cancel);
  }
  // Nothing is iterated for other types.
  for (std::size_t i = 0; i < count; ++i) {
    const EscapePixel p = ComputeEscapePixel(v, points[i].x, points[i].y);
    if constexpr (std::is_same_v<Out, std::uint8_t>)
      out[i] = ColourNumber(p.colour);
    else
      out[i] = p;
  }
  return true;
}

}  // namespace

bool ComputeEscapeBatch(const EscapeView& v, const ScanPoint* points, std::size_t count, EscapePixel* out,
                        const std::atomic<bool>* cancel) {
  return RunLanes<kEscapeLanes>(v, points, count, out, cancel);
}

bool ComputeEscapeColours(const EscapeView& v, const ScanPoint* points, std::size_t count, std::uint8_t* out,
                          const std::atomic<bool>* cancel) {
  return RunLanes<kEscapeLanes>(v, points, count, out, cancel);
}

void SetQuadraticLanes(QuadraticLanes lanes) { chosenLanes.store(lanes); }

bool QuadraticOnVectors() { return OnVectors(); }

void ComputeJuliaBatchFrom(const EscapeView& v, const double* startRe, const double* startIm, std::size_t count,
                           EscapePixel* out) {
  if constexpr (quadratic_lanes::kBuilt) {
    if (OnVectors()) {
      BlockLanes<>(v, startRe, startIm, count, out).Run(nullptr);
      return;
    }
  }
  Lanes<kEscapeLanes, Shape::kQuadratic>(v, startRe, startIm, count, out).Run(nullptr);
}

bool ComputeEscapeBatchLanes(int lanes, const EscapeView& v, const ScanPoint* points, std::size_t count,
                             EscapePixel* out, const std::atomic<bool>* cancel) {
  switch (lanes) {
    case 1: return RunLanes<1>(v, points, count, out, cancel);
    case 2: return RunLanes<2>(v, points, count, out, cancel);
    case 3: return RunLanes<3>(v, points, count, out, cancel);
    case 4: return RunLanes<4>(v, points, count, out, cancel);
    case 5: return RunLanes<5>(v, points, count, out, cancel);
    case 6: return RunLanes<6>(v, points, count, out, cancel);
    case 7: return RunLanes<7>(v, points, count, out, cancel);
    default: return RunLanes<8>(v, points, count, out, cancel);
  }
}

}  // namespace velomi
