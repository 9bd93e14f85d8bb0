// The deep engine: escape-time pictures of Mandelbrot and Julia views at any depth (and of
// Dubbelhelix views, by the engine of helix_engine.h).
//
// One reference orbit per view is iterated in MPFR at a precision that follows the depth; every
// pixel is iterated as its small difference from the reference in hardware doubles, and where the
// difference is too small for doubles, in numbers with an exponent of their own (floatexp.h).
// When a pixel's orbit comes closer to 0 than its difference from the reference, it restarts on a
// reference that begins at 0 (rebasing), so the differences stay small against the orbit and no
// patch of pixels goes wrong together. A table of merged steps (bilinear approximation) lets a
// pixel skip many iterations at once while its difference is small.
//
// Picture column i and row j stand for scan position (i + 2, j + 2), as in the program's own
// pictures: c = left + (i + 2) step, im = top - (j + 2) step. The result of a pixel is its
// iteration count and its last iterate, from which the program's colouring methods give the
// colour number (ColourNumber).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deep/floatexp.h"
#include "view/view.h"

namespace velomi::deep {

enum class DeepKind : std::uint8_t { kMandelbrot, kJulia, kHelix };

// What makes a view one the engine refuses.
enum class DeepProblem : std::uint8_t {
  kNotANumber,     // a field is no decimal number
  kTooManyDigits,  // a field has more characters than kMostDigits
  kStepNotPositive,
  kTooDeep,  // a step below 10^-kDeepestExponent
  kTooWide,  // a step above kWidestStep, or a coordinate beyond kFarthest
  kLimitOutOfRange,
  kSizeOutOfRange,
};

// A refused view: the problem and the field it is in ("step", "left", ...).
struct DeepViewError {
  DeepProblem problem;
  std::string field;
};

inline constexpr std::size_t kMostDigits = 12000;  // characters of one number
inline constexpr long kDeepestExponent = 10000;    // steps down to 10^-10000
inline constexpr double kWidestStep = 1.0;         // one pixel at most 1 wide
inline constexpr double kFarthest = 1e6;           // |left|, |top| and the constant at most this
inline constexpr std::int64_t kMostIterations = view::kMostLimit;
inline constexpr int kLargestSide = 32766;

// A view as the engine takes it: the fields as decimal texts of any length (checked by Prepare).
struct DeepView {
  DeepKind kind = DeepKind::kMandelbrot;
  std::string left = "-2.5", top = "1.875", step = "0.0078125";
  // Mandelbrot: the start of every orbit; Julia: the constant.
  std::string paramRe = "0", paramIm = "0";
  int width = 640, height = 480;
  std::int64_t maxIter = 69;
};

struct EngineOptions {
  bool rebase = true;  // restart a pixel on the reference from 0 when it comes closer to 0
  bool bla = true;     // skip iterations with the table of merged steps
  int threads = 0;     // 0: one per CPU the process may use
  // Stop a pixel whose orbit has come back to where it was (it will never escape): its count is
  // the limit and its last iterate the one at the limit's place in its cycle.
  bool periodicity = true;
  // Take the pixels' plain steps on the processor's vectors, a block of pixels at once (the same
  // steps: the pictures are the same either way).
  bool lanes = true;
  // Estimate every pixel's error (the pixels that pass long near the set's edge gather it), and
  // iterate those whose estimate grows too large, or that stop on a cycle their doubles repeat
  // without a proof that it attracts, again in double-double numbers, or in MPFR. Slower (the
  // lanes are not used); the counts are then those of direct iteration in MPFR there too.
  bool errorCheck = false;
  // For views near this one that share its reference orbits (DeepEngine(view, kept)): the table
  // holds for pixels up to `reach` times the picture's half diagonal from the reference, and the
  // orbits are computed with `extraBits` more bits than the view needs, for views zoomed in.
  double reach = 1;
  long extraBits = 0;
};

// How an engine's reference orbits serve another view (DeepEngine::FitOf).
struct ReferenceFit {
  // The same kind and constant (or start), a limit the orbits hold (a lower one, or any where they
  // ended before their own), no more bits needed than the orbits have, and every pixel within the
  // table's reach.
  bool serves = false;
  double farthest = 0;  // the view's farthest pixel from the reference, as a fraction of the reach
  double size = 0;      // the view's half diagonal, as a fraction of the reach
  long spareBits = 0;   // the orbits' bits beyond what the view needs
  bool inside = false;  // the reference's point lies in the view's picture
};

// One pixel: its iteration count and its last iterate.
struct DeepPixel {
  std::int64_t count = 0;
  double zRe = 0, zIm = 0;
};

// Stops a computation when the generation it was started for is no longer the current one, or
// when `flag` becomes true.
struct Cancel {
  const std::atomic<std::uint64_t>* generation = nullptr;
  std::uint64_t expected = 0;
  const std::atomic<bool>* flag = nullptr;
  bool Stopped() const {
    return (generation != nullptr && generation->load(std::memory_order_relaxed) != expected) ||
           (flag != nullptr && flag->load(std::memory_order_relaxed));
  }
};

// The view of width x height pixels whose centre (the point the program's info panel calls the
// centre: left + (width + 3) / 2 step, top - (height + 3) / 2 step) is the given point, with left
// and top written to as many digits as the step needs. Throws DeepViewError for a malformed centre or step.
DeepView CentredView(DeepKind kind, const std::string& centreRe, const std::string& centreIm, const std::string& step,
                     int width, int height, std::int64_t maxIter);

// The MPFR precision (bits) a view of this step and size needs: the bits of the step below 1, of
// the picture's size, and 64 more; twice the step's bits for a Julia view, whose points near 0
// are squared into differences as small as the step squared.
long PrecisionFor(DeepKind kind, long stepExponent2, int width, int height);

// What Prepare found out about a view, for telling the user.
struct ViewDepth {
  double log10Width = 0;  // log10 of the plane width (width * step)
  long precision = 0;     // bits of the reference orbit
  long digitsHeld = 0;    // the most significant digits any of left, top, step holds
  long digitsNeeded = 0;  // digits left and top need to place a pixel to 1/1000 of its width
};

// Checks a view without computing anything heavy. Throws DeepViewError.
ViewDepth CheckView(const DeepView& view);

// Whether doubles cannot hold the view: its step is below the doubles' normal range, or a double
// moves its left, top or parameter by more than a thousandth of a step. Throws DeepViewError.
bool BeyondDoubles(const DeepView& view);

// The view at another size that spans the same plane width (the step scaled by the widths), the
// left and top edges kept, as the setup screen resizes a view. Throws DeepViewError.
DeepView ResizedView(const DeepView& view, int width, int height);

// The iteration limit that grows with depth: 1000 + 100 d for a plane 10^-d wide (d >= 0), at
// least the view's own limit, at most kMostIterations.
std::int64_t AutomaticLimit(const DeepView& view);

// The reference orbits and the tables of one view (built by DeepEngine).
struct Reference;
class HelixEngine;

class DeepEngine {
 public:
  // Checks the view (throws DeepViewError) and computes its reference orbits and tables; with
  // `cancel` stopped on the way, Ready() is false and no pixel can be computed.
  DeepEngine(const DeepView& view, const EngineOptions& options, const Cancel& cancel = {});
  // The view drawn with the reference orbits and tables of `kept` (shared, not copied), every
  // pixel's difference taken from that reference's point. Throws DeepViewError for a malformed
  // view, std::invalid_argument for one `kept` does not serve (FitOf).
  DeepEngine(const DeepView& view, const DeepEngine& kept);
  ~DeepEngine();
  DeepEngine(const DeepEngine&) = delete;
  DeepEngine& operator=(const DeepEngine&) = delete;

  bool Ready() const;
  const DeepView& View() const { return view_; }
  const ViewDepth& Depth() const { return depth_; }
  // Iterations of the primary reference orbit (up to the limit, or until it escaped).
  std::int64_t ReferenceLength() const;
  // How this engine's reference orbits would serve `view`. Throws DeepViewError.
  ReferenceFit FitOf(const DeepView& view) const;
  // The reference's point, to as many digits as give it back exactly (empty without orbits).
  void ReferencePoint(std::string& re, std::string& im) const;

  // One pixel (column i, row j), on the calling thread; with `cancel` stopped on the way, the
  // count reached so far.
  DeepPixel Pixel(int i, int j, const Cancel& cancel = {}) const;
  // The pixels (columns[k], rows[k]) for k below count, on the calling thread, a block of lanes at
  // a time (the pixels Pixel gives). False when cancelled (then out is partly written).
  bool Pixels(const int* columns, const int* rows, std::size_t count, DeepPixel* out, const Cancel& cancel = {}) const;

  // The pixels of columns x0, x0 + sub, ... below x0 + w and rows y0, y0 + sub, ... below y0 + h,
  // row by row into out (ceil(w / sub) per row), on the engine's threads. False when cancelled
  // (then out is partly written).
  bool Compute(int x0, int y0, int w, int h, int sub, DeepPixel* out, const Cancel& cancel = {}) const;

  // Iterations the pixels computed so far took one by one and skipped by the table (for bench).
  std::int64_t StepsTaken() const { return stepsTaken_.load(); }
  std::int64_t StepsSkipped() const { return stepsSkipped_.load(); }
  // Table steps the pixels computed so far took (each skipping one or more iterations).
  std::int64_t TableSteps() const { return tableSteps_.load(); }
  // Pixels iterated again (errorCheck), those of them in double-double numbers, and in MPFR.
  std::int64_t Suspects() const { return suspects_.load(); }
  std::int64_t TwoDouble() const { return twoDouble_.load(); }
  std::int64_t Redrawn() const { return redrawn_.load(); }

 private:
  DeepPixel Iterate(int i, int j, const Cancel& cancel) const;
  bool UsesLanes() const;
  DeepPixel Again(int i, int j) const;

  DeepView view_;
  EngineOptions options_;
  ViewDepth depth_;
  std::shared_ptr<Reference> ref_;
  // Pixel (ri_, rj_) lies shift_ from the reference's point: pixel (i, j) differs from it by
  // ((i - ri_) step_, -(j - rj_) step_) + shift_.
  int ri_ = 0, rj_ = 0;
  Fe step_;
  Cfe shift_;
  std::unique_ptr<HelixEngine> helix_;  // a Dubbelhelix view's engine (helix_engine.h)
  mutable std::atomic<std::int64_t> stepsTaken_{0}, stepsSkipped_{0}, tableSteps_{0}, suspects_{0}, twoDouble_{0},
      redrawn_{0};
};

// Colour numbers of scan positions for a front end that refines its picture progressively (the
// explorer): the engine of the last view asked for is kept, and built anew when the view changes.
// Not for several threads at once: each front-end thread keeps its own.
class DeepPixels {
 public:
  explicit DeepPixels(const EngineOptions& options = {}) : options_(options) {}
  // The colour numbers of `count` pixels at scan positions (scanX[k], scanY[k]) (picture column
  // scanX - 2, row scanY - 2) of `view`, coloured by `inside` and `outside`, on the calling thread.
  // False when `cancel` stopped it (then `out` is partly written). Throws DeepViewError.
  bool Compute(const DeepView& view, int inside, int outside, const std::int16_t* scanX, const std::int16_t* scanY,
               std::size_t count, std::uint8_t* out, const Cancel& cancel);

 private:
  EngineOptions options_;
  DeepView last_;
  std::unique_ptr<DeepEngine> engine_;
};

// The colour number of a pixel by the program's colouring methods (the low 8 bits of the colour
// the program puts; 0 where a method puts no pixel).
std::uint8_t ColourNumber(const DeepPixel& p, int insideMethod, int outsideMethod);

// The same pixel iterated directly in MPFR at `precision` bits (0: the view's precision + 64),
// for checking the engine: the count and the last iterate.
DeepPixel DirectPixel(const DeepView& view, int i, int j, long precision = 0);

}  // namespace velomi::deep
