#include "deep/helix_engine.h"

#include <mpfr.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <thread>

#include "deep/mp.h"
#include "engines/escape_pixel.h"
#include "engines/render_threads.h"

namespace velomi::deep {

namespace {

// A field of a view CheckView accepted.
void Set(mpfr_ptr out, const std::string& text) {
  mpfr_set_str(out, text[0] == '+' ? text.c_str() + 1 : text.c_str(), 10, MPFR_RNDN);
}

// The Dubbelhelix's constant, as the program's pixel takes it.
double ConstantRe() { return escape_detail::HelixConstantRe(); }
double ConstantIm() { return escape_detail::HelixConstantIm(); }

// The plane point of picture column i, row j: left + (i + 2) step, (j + 2) step - top (the
// Dubbelhelix's rows go the other way).
void PointOf(const DeepView& v, int i, int j, long precision, mpfr_ptr re, mpfr_ptr im) {
  Mp step(precision), t(precision);
  Set(*step, v.step);
  Set(re, v.left);
  mpfr_mul_si(*t, *step, i + 2, MPFR_RNDN);
  mpfr_add(re, re, *t, MPFR_RNDN);
  Set(im, v.top);
  mpfr_mul_si(*t, *step, j + 2, MPFR_RNDN);
  mpfr_sub(im, *t, im, MPFR_RNDN);
}

// w <- c (w - |w|^2) in MPFR; a and b are scratch.
void HelixStep(mpfr_ptr wr, mpfr_ptr wi, mpfr_ptr a, mpfr_ptr b, double cr, double ci) {
  mpfr_sqr(a, wr, MPFR_RNDN);
  mpfr_sqr(b, wi, MPFR_RNDN);
  mpfr_add(a, a, b, MPFR_RNDN);
  mpfr_sub(a, wr, a, MPFR_RNDN);  // Re(w - |w|^2); its imaginary part is wi
  mpfr_mul_d(b, wi, ci, MPFR_RNDN);
  mpfr_mul_d(wi, wi, cr, MPFR_RNDN);
  mpfr_mul_d(wr, a, ci, MPFR_RNDN);
  mpfr_add(wi, wi, wr, MPFR_RNDN);  // a ci + wi cr
  mpfr_mul_d(a, a, cr, MPFR_RNDN);
  mpfr_sub(wr, a, b, MPFR_RNDN);  // a cr - wi ci
}

bool Escaped(mpfr_srcptr wr, mpfr_srcptr wi, mpfr_ptr a, mpfr_ptr b) {
  mpfr_sqr(a, wr, MPFR_RNDN);
  mpfr_sqr(b, wi, MPFR_RNDN);
  mpfr_add(a, a, b, MPFR_RNDN);
  return mpfr_cmp_ui(a, 4) > 0;
}

// A bound on the terms of a step against its result, in roundings (|1 - 2X| + |2Y| + |z| + 1
// times |c|, and the roundings of the sums): the rounding error of a step is below 2^-53 K |z|.
constexpr double kTerms = 16;
// The differences and the derivative are kept with a shared exponent within 2^+-200.
constexpr double kHigh = 0x1p400, kLow = 0x1p-400;  // their squares
// The squared footprint from which a pixel's orbit goes on in doubles by itself.
constexpr double kOwnFootprint = 0x1p-72;
// The table's tolerance: a merged step is taken where its left-out terms are below this fraction
// of its linear part (a double's rounding, as for the other kinds), over at most this many
// iterations from the start (40 bytes an iteration; the slow part of an orbit, leaving the
// repelling fixed point, comes first).
constexpr double kTableEpsilon = 0x1p-53;
constexpr std::int64_t kTableIterations = std::int64_t{1} << 20;

}  // namespace

// A merged step of an orbit: l iterations from its first take a difference z to A z (a real
// 2 x 2 matrix) while |z|^2 < r2.
struct MergedStep {
  double a00 = 1, a01 = 0, a10 = 0, a11 = 1, r2 = 0;
  std::int64_t l = 0;
};

struct HelixOrbit {
  int i = 0, j = 0;               // the pixel it starts at
  std::vector<double> zr, zi, a;  // Z_0 .. Z_last and 1 - 2 Re Z, rounded to doubles
  std::int64_t last = 0;          // its last iteration
  bool escaped = false;           // it escaped at `last` (else it reached the limit)
  // The table of merged steps (empty without it): levels[k][j] takes 2^(k+1) iterations from
  // j 2^(k+1), over the orbit's first kTableIterations at most.
  std::vector<std::vector<MergedStep>> levels;
};

struct HelixEngine::Level {
  int block = 0;  // its blocks' side in pixels
  int across = 0, down = 0;
  std::vector<std::atomic<HelixOrbit*>> orbits;
  std::array<std::mutex, 64> building;
  Level(int b, int w, int h) : block(b), across((w + b - 1) / b), down((h + b - 1) / b), orbits(across * down) {}
  ~Level() {
    for (auto& o : orbits) delete o.load();
  }
};

namespace {

// The orbit of pixel (i, j) up to the limit or its escape; null when cancelled.
std::unique_ptr<HelixOrbit> IterateOrbit(const DeepView& view, long precision, int i, int j, const Cancel& cancel) {
  auto o = std::make_unique<HelixOrbit>();
  o->i = i;
  o->j = j;
  Mp wr(precision), wi(precision), a(precision), b(precision);
  PointOf(view, i, j, precision, *wr, *wi);
  const double cr = ConstantRe(), ci = ConstantIm();
  auto keep = [&]() {
    o->zr.push_back(mpfr_get_d(*wr, MPFR_RNDN));
    o->zi.push_back(mpfr_get_d(*wi, MPFR_RNDN));
    mpfr_mul_2ui(*a, *wr, 1, MPFR_RNDN);
    mpfr_ui_sub(*a, 1, *a, MPFR_RNDN);
    o->a.push_back(mpfr_get_d(*a, MPFR_RNDN));
  };
  keep();
  std::int64_t k = 0;
  while (k < view.maxIter) {
    if ((k & 1023) == 0 && cancel.Stopped()) return nullptr;
    HelixStep(*wr, *wi, *a, *b, cr, ci);
    ++k;
    const bool out = k < view.maxIter && Escaped(*wr, *wi, *a, *b);
    keep();
    if (out) {
      o->escaped = true;
      break;
    }
  }
  o->last = k;
  return o;
}

// kOwn: the pixel goes on in doubles by itself from the count and iterate it has (IterateOwn).
enum class Outcome : std::uint8_t { kSettled, kOwn, kGlitched, kReferenceEnded };

// x then y.
MergedStep Merge(const MergedStep& x, const MergedStep& y) {
  MergedStep s;
  s.a00 = y.a00 * x.a00 + y.a01 * x.a10;
  s.a01 = y.a00 * x.a01 + y.a01 * x.a11;
  s.a10 = y.a10 * x.a00 + y.a11 * x.a10;
  s.a11 = y.a10 * x.a01 + y.a11 * x.a11;
  const double norm = x.a00 * x.a00 + x.a01 * x.a01 + x.a10 * x.a10 + x.a11 * x.a11;  // >= ||A_x||^2
  s.r2 = std::fmin(x.r2, norm > 0 ? y.r2 / norm : 0.0);
  s.l = x.l + y.l;
  return s;
}

// The table of an orbit. One iteration takes z to C (N z - (|z|^2, 0)), N = (1 - 2X, -2Y; 0, 1):
// its linear part C N holds while |c| |z|^2 <= eps sigma_min(C N) |z|, sigma_min(C N) >=
// |c| |1 - 2X| / ||N||.
void BuildTable(HelixOrbit& o, const Cancel& cancel) {
  const double cr = ConstantRe(), ci = ConstantIm();
  const double c2 = cr * cr + ci * ci;
  const std::int64_t n = std::min(o.last, kTableIterations);
  std::vector<MergedStep> level;
  level.reserve(static_cast<std::size_t>(n / 2));
  auto single = [&](std::int64_t m) {
    const double a = o.a[static_cast<std::size_t>(m)], b = -2.0 * o.zi[static_cast<std::size_t>(m)];
    MergedStep s;
    s.a00 = cr * a;
    s.a01 = cr * b - ci;
    s.a10 = ci * a;
    s.a11 = ci * b + cr;
    s.r2 = kTableEpsilon * kTableEpsilon * c2 * a * a / (a * a + b * b + 1);
    s.l = 1;
    return s;
  };
  for (std::int64_t m = 0; m + 1 < n; m += 2) {
    level.push_back(Merge(single(m), single(m + 1)));
    if ((m & 65535) == 0 && cancel.Stopped()) return;
  }
  while (level.size() > 1) {
    std::vector<MergedStep> up;
    up.reserve(level.size() / 2);
    for (std::size_t k = 0; k + 1 < level.size(); k += 2) up.push_back(Merge(level[k], level[k + 1]));
    o.levels.push_back(std::move(level));
    level = std::move(up);
  }
  if (!level.empty()) o.levels.push_back(std::move(level));
}

// The longest merged step from iteration m for a difference of squared size `size` (times f^2),
// at most `room` long; null where none holds.
const MergedStep* FindStep(const HelixOrbit& o, std::int64_t m, double size, std::int64_t room) {
  if (o.levels.empty()) return nullptr;
  const int align = m == 0 ? 62 : std::countr_zero(static_cast<std::uint64_t>(m)) - 1;
  for (int k = std::min<int>(align, static_cast<int>(o.levels.size()) - 1); k >= 0; --k) {
    const std::vector<MergedStep>& level = o.levels[static_cast<std::size_t>(k)];
    const std::size_t index = static_cast<std::size_t>(m >> (k + 1));
    if (index >= level.size()) continue;
    const MergedStep& s = level[index];
    if (s.l <= room && size < s.r2) return &s;
  }
  return nullptr;
}

// Pixels going on in doubles by themselves, `lanes` at a time side by side (independent chains of
// operations that the processor overlaps), each with the same operations as alone: the lanes'
// pixels come from `next` (false when there are no more), their results go to `done`. A lane
// without a pixel iterates 0, which stays there. False when cancelled.
template <int kLanes, typename Next, typename Done>
bool IterateOwn(std::int64_t limit, const Cancel& cancel, Next&& next, Done&& done) {
  const double cr = ConstantRe(), ci = ConstantIm();
  constexpr std::int64_t kIdle = std::numeric_limits<std::int64_t>::min() / 2;
  double wr[kLanes], wi[kLanes];
  std::int64_t n[kLanes];
  int slot[kLanes];
  int busy = 0;
  auto fill = [&](int l) {
    DeepPixel p;
    if (next(p, slot[l])) {
      wr[l] = p.zRe;
      wi[l] = p.zIm;
      n[l] = p.count;
      ++busy;
    } else {
      wr[l] = wi[l] = 0;
      n[l] = kIdle;
    }
  };
  for (int l = 0; l < kLanes; ++l) fill(l);
  std::int64_t sinceCheck = 0;
  while (busy > 0) {
    bool any = false;
    do {
      for (int l = 0; l < kLanes; ++l) {
        const double a = wr[l] - (wr[l] * wr[l] + wi[l] * wi[l]);
        const double nr = a * cr - wi[l] * ci, ni = a * ci + wi[l] * cr;
        wr[l] = nr;
        wi[l] = ni;
        ++n[l];
        any |= (n[l] == limit) | (nr * nr + ni * ni > 4.0);
      }
      if (++sinceCheck == 65536) {
        sinceCheck = 0;
        if (cancel.Stopped()) return false;
      }
    } while (!any);
    for (int l = 0; l < kLanes; ++l) {
      if (n[l] != limit && !(wr[l] * wr[l] + wi[l] * wi[l] > 4.0)) continue;
      if (n[l] < 0) continue;  // idle
      done(slot[l], DeepPixel{n[l], wr[l], wi[l]});
      --busy;
      fill(l);
    }
  }
  return true;
}

// Pixel (i, j) as its difference from orbit o: its count and last iterate, or why o does not hold it.
// `bound`: the squared errors against the squared footprint, in squared units of 2^-53 K, that
// make the pixel glitched.
Outcome Perturb(const HelixOrbit& o, int i, int j, double stepM, std::int64_t stepE, std::int64_t limit, double bound,
                const Cancel& cancel, DeepPixel& out, std::int64_t& skipped) {
  const double cr = ConstantRe(), ci = ConstantIm();
  const double ccrr = cr * cr, ccri = cr * ci, ccii = ci * ci;
  // z = (sx, sy) 2^E and the derivative (times the step) D = M 2^E.
  double sx = (i - o.i) * stepM, sy = (j - o.j) * stepM;
  double m00 = stepM, m01 = 0, m10 = 0, m11 = stepM;
  std::int64_t e = stepE;
  double f = Scale(1.0, e);
  // The covariance of the rounding errors, in units of (2^-53 K)^2: (p0, p1; p1, p2) 2^2E.
  double p0 = 0, p1 = 0, p2 = 0;
  const double* zr = o.zr.data();
  const double* zi = o.zi.data();
  const double* za = o.a.data();
  const std::int64_t end = std::min(limit, o.last);
  std::int64_t n = 0, sinceCheck = 0;
  for (;;) {
    if (const MergedStep* t = FindStep(o, n, (sx * sx + sy * sy) * f * f, end - n)) {
      // l iterations at once: z and the derivative through A, the errors through A A^T and
      // those of the step (as many as it skips, each at most the larger size).
      const double before = sx * sx + sy * sy;
      const double nx = t->a00 * sx + t->a01 * sy, ny = t->a10 * sx + t->a11 * sy;
      sx = nx;
      sy = ny;
      const double n00 = t->a00 * m00 + t->a01 * m10, n01 = t->a00 * m01 + t->a01 * m11;
      const double n10 = t->a10 * m00 + t->a11 * m10, n11 = t->a10 * m01 + t->a11 * m11;
      m00 = n00;
      m01 = n01;
      m10 = n10;
      m11 = n11;
      const double q00 = t->a00 * p0 + t->a01 * p1, q01 = t->a00 * p1 + t->a01 * p2;
      const double q10 = t->a10 * p0 + t->a11 * p1, q11 = t->a10 * p1 + t->a11 * p2;
      p0 = q00 * t->a00 + q01 * t->a01;
      p1 = q00 * t->a10 + q01 * t->a11;
      p2 = q10 * t->a10 + q11 * t->a11;
      const double extra = static_cast<double>(t->l - 1) * std::fmax(before, sx * sx + sy * sy);
      p0 += extra;
      p2 += extra;
      n += t->l;
      sinceCheck += t->l;
      skipped += t->l;
    } else {
      const double A = za[n], B = 2.0 * zi[n];
      const double xe = sx * f, ye = sy * f;
      const double u = sx * (A - xe) - sy * (B + ye);
      const double p = A - 2.0 * xe, q = B + 2.0 * ye;
      const double r0 = p * m00 - q * m10, r1 = p * m01 - q * m11;
      // The errors so far through the step's derivative C N, N = (p, -q; 0, 1): C (N P N^T) C^T.
      const double x0 = p * p * p0 - 2.0 * p * q * p1 + q * q * p2, x1 = p * p1 - q * p2, x2 = p2;
      p0 = ccrr * x0 - 2.0 * ccri * x1 + ccii * x2;
      p1 = ccri * (x0 - x2) + (ccrr - ccii) * x1;
      p2 = ccii * x0 + 2.0 * ccri * x1 + ccrr * x2;
      const double n00 = cr * r0 - ci * m10, n01 = cr * r1 - ci * m11;
      const double n10 = ci * r0 + cr * m10, n11 = ci * r1 + cr * m11;
      m00 = n00;
      m01 = n01;
      m10 = n10;
      m11 = n11;
      const double nx = cr * u - ci * sy, ny = ci * u + cr * sy;
      sx = nx;
      sy = ny;
      ++n;
      ++sinceCheck;
    }
    const double wr = zr[n] + sx * f, wi = zi[n] + sy * f;
    if (n == limit || wr * wr + wi * wi > 4.0) {
      out = {n, wr, wi};
      return Outcome::kSettled;
    }
    // This step's rounding, a fraction of the difference, and all the errors against the
    // pixel's footprint (its derivative times the step).
    const double size = sx * sx + sy * sy, spread = m00 * m00 + m01 * m01 + m10 * m10 + m11 * m11;
    p0 += size;
    p2 += size;
    if (!(p0 + p2 < bound * spread)) {
      out = {n, wr, wi};
      return Outcome::kGlitched;
    }
    if (n == o.last) {
      out = {n, wr, wi};
      return Outcome::kReferenceEnded;
    }
    // A footprint of 2^-36 and more: doubles hold the pixel's own orbit to 2^-16 of it (as the
    // program's own pictures 10^-10 wide hold theirs), and it goes on without the reference.
    if (spread * f * f >= kOwnFootprint) {
      out = {n, wr, wi};
      return Outcome::kOwn;
    }
    const double big = std::fmax(size, spread);
    if (big > kHigh || big < kLow) {
      const std::int64_t k = ExponentOf(big) / 2;
      const double s = Pow2(-k);
      sx *= s;
      sy *= s;
      m00 *= s;
      m01 *= s;
      m10 *= s;
      m11 *= s;
      p0 *= s * s;
      p1 *= s * s;
      p2 *= s * s;
      e += k;
      f = Scale(1.0, e);
    }
    if (sinceCheck >= 65536) {
      sinceCheck = 0;
      if (cancel.Stopped()) {
        out = {n, wr, wi};
        return Outcome::kSettled;
      }
    }
  }
}

}  // namespace

HelixEngine::HelixEngine(const DeepView& view, const HelixOptions& options, const Cancel& cancel)
    : view_(view), options_(options) {
  const ViewDepth d = CheckView(view);
  // The footprint is the derivative times the step, so the bound in pixels is a bound on the
  // errors against it.
  const double pixels = options.glitchPixels * 0x1p53 / kTerms;
  glitchBound_ = pixels * pixels;
  precision_ = d.precision;
  {
    Mp s(64);
    Set(*s, view.step);
    long e = 0;
    const double m = mpfr_get_d_2exp(&e, *s, MPFR_RNDN);  // 0.5 <= m < 1
    step_ = 2 * m;
    stepExponent_ = e - 1;
  }
  for (const int b : {64, 8})
    if (std::max(view.width, view.height) > b) levels_.push_back(std::make_unique<Level>(b, view.width, view.height));
  // The centre, or where it escapes early, a longer-lived point of a 7 x 7 grid over the picture.
  centre_ = BuildReference(view.width / 2, view.height / 2, std::max(view.width, view.height) * 3 / 7, 7, cancel);
  if (centre_ && options.table) BuildTable(*centre_, cancel);
  ready_ = centre_ != nullptr && !cancel.Stopped();
}

HelixEngine::~HelixEngine() = default;

std::int64_t HelixEngine::ReferenceLength() const { return centre_ ? centre_->last : 0; }

HelixCounts HelixEngine::Counts() const {
  return {references_.load(), glitched_.load(), ended_.load(), retried_.load(), direct_.load(), skipped_.load()};
}

std::unique_ptr<HelixOrbit> HelixEngine::BuildReference(int ci, int cj, int reach, int across,
                                                        const Cancel& cancel) const {
  // The points of an across x across grid within `reach` pixels of (ci, cj), nearest first; the
  // first that reaches the limit, or else the longest-lived, is kept.
  std::vector<std::pair<int, int>> points;
  const int half = across / 2;
  for (int b = -half; b <= half; ++b)
    for (int a = -half; a <= half; ++a) points.emplace_back(a, b);
  std::stable_sort(points.begin(), points.end(), [](auto p, auto q) {
    return p.first * p.first + p.second * p.second < q.first * q.first + q.second * q.second;
  });
  std::unique_ptr<HelixOrbit> best;
  std::vector<std::pair<int, int>> tried;
  for (const auto& [a, b] : points) {
    const int i = std::clamp(ci + (half > 0 ? a * reach / half : 0), 0, view_.width - 1);
    const int j = std::clamp(cj + (half > 0 ? b * reach / half : 0), 0, view_.height - 1);
    if (std::find(tried.begin(), tried.end(), std::make_pair(i, j)) != tried.end()) continue;
    tried.emplace_back(i, j);
    std::unique_ptr<HelixOrbit> o = IterateOrbit(view_, precision_, i, j, cancel);
    if (!o) return nullptr;
    if (!best || o->last > best->last) best = std::move(o);
    if (!best->escaped) break;
  }
  references_.fetch_add(1, std::memory_order_relaxed);
  iterationsKept_.fetch_add(best->last + 1, std::memory_order_relaxed);
  return best;
}

const HelixOrbit* HelixEngine::BlockReference(const Level& level, int bi, int bj, const Cancel& cancel) const {
  const std::size_t k = static_cast<std::size_t>(bj) * level.across + bi;
  auto& slot = const_cast<Level&>(level).orbits[k];
  if (const HelixOrbit* o = slot.load(std::memory_order_acquire)) return o;
  std::lock_guard<std::mutex> lock(const_cast<Level&>(level).building[k % level.building.size()]);
  if (const HelixOrbit* o = slot.load(std::memory_order_acquire)) return o;
  if (references_.load() >= kMostReferences || iterationsKept_.load() >= kMostReferenceIterations) return nullptr;
  const int ci = std::min(bi * level.block + level.block / 2, view_.width - 1);
  const int cj = std::min(bj * level.block + level.block / 2, view_.height - 1);
  std::unique_ptr<HelixOrbit> o = BuildReference(ci, cj, level.block / 2, 3, cancel);
  if (!o) return nullptr;
  slot.store(o.get(), std::memory_order_release);
  return o.release();
}

bool HelixEngine::Resolve(int i, int j, const Cancel& cancel, DeepPixel& out) const {
  std::int64_t skipped = 0;
  struct Add {
    std::atomic<std::int64_t>& to;
    const std::int64_t& from;
    ~Add() {
      if (from > 0) to.fetch_add(from, std::memory_order_relaxed);
    }
  } add{skipped_, skipped};
  const Outcome first =
      Perturb(*centre_, i, j, step_, stepExponent_, view_.maxIter, glitchBound_, cancel, out, skipped);
  if (first == Outcome::kSettled || first == Outcome::kOwn) return first == Outcome::kSettled;
  (first == Outcome::kGlitched ? glitched_ : ended_).fetch_add(1, std::memory_order_relaxed);
  if (!options_.retry) return true;
  retried_.fetch_add(1, std::memory_order_relaxed);
  for (const auto& level : levels_) {
    const HelixOrbit* o = BlockReference(*level, i / level->block, j / level->block, cancel);
    if (cancel.Stopped()) return true;
    if (!o) continue;
    const Outcome r = Perturb(*o, i, j, step_, stepExponent_, view_.maxIter, glitchBound_, cancel, out, skipped);
    if (r == Outcome::kSettled || r == Outcome::kOwn) return r == Outcome::kSettled;
  }
  direct_.fetch_add(1, std::memory_order_relaxed);
  out = DirectHelixPixel(view_, i, j, precision_, cancel);
  return true;
}

DeepPixel HelixEngine::Pixel(int i, int j, const Cancel& cancel) const {
  DeepPixel out;
  if (!ready_ || Resolve(i, j, cancel, out)) return out;
  bool taken = false;
  IterateOwn<1>(
      view_.maxIter, cancel,
      [&](DeepPixel& p, int& slot) {
        if (taken) return false;
        taken = true;
        p = out;
        slot = 0;
        return true;
      },
      [&](int, const DeepPixel& p) { out = p; });
  return out;
}

bool HelixEngine::Compute(int x0, int y0, int w, int h, int sub, DeepPixel* out, int threads,
                          const Cancel& cancel) const {
  if (!ready_ || w <= 0 || h <= 0 || sub < 1) return ready_;
  const int cols = (w + sub - 1) / sub, rows = (h + sub - 1) / sub;
  const int count = std::clamp(threads > 0 ? threads : AvailableCpus(), 1, std::max(1, rows));
  std::atomic<int> nextRow{0};
  std::atomic<bool> stopped{false};
  auto work = [&] {
    // Pixels row after row; those that go on by themselves, 4 side by side.
    int r = -1, c = cols;
    auto next = [&](DeepPixel& p, int& slot) {
      for (;;) {
        if (c == cols) {
          r = nextRow.fetch_add(1);
          c = 0;
        }
        if (r >= rows || stopped.load(std::memory_order_relaxed)) return false;
        if (cancel.Stopped()) {
          stopped = true;
          return false;
        }
        slot = r * cols + c++;
        if (!Resolve(x0 + (slot % cols) * sub, y0 + r * sub, cancel, p)) return true;
        out[slot] = p;
      }
    };
    auto done = [&](int slot, const DeepPixel& p) { out[slot] = p; };
    if (!IterateOwn<4>(view_.maxIter, cancel, next, done)) stopped = true;
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < count; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  return !stopped && !cancel.Stopped();
}

DeepPixel DirectHelixPixel(const DeepView& view, int i, int j, long precision, const Cancel& cancel) {
  const long prec = precision > 0 ? precision : CheckView(view).precision + 64;
  Mp wr(prec), wi(prec), a(prec), b(prec);
  PointOf(view, i, j, prec, *wr, *wi);
  const double cr = ConstantRe(), ci = ConstantIm();
  std::int64_t n = 0;
  for (;;) {
    HelixStep(*wr, *wi, *a, *b, cr, ci);
    ++n;
    if (n >= view.maxIter || Escaped(*wr, *wi, *a, *b)) break;
    if ((n & 1023) == 0 && cancel.Stopped()) break;
  }
  return {n, mpfr_get_d(*wr, MPFR_RNDN), mpfr_get_d(*wi, MPFR_RNDN)};
}

}  // namespace velomi::deep
