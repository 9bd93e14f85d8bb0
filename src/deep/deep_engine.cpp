#include "deep/deep_engine.h"

#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "deep/deep_lanes.h"
#include "deep/helix_engine.h"
#include "deep/mp.h"
#include "engines/escape_pixel.h"
#include "engines/render_threads.h"

namespace velomi::deep {

namespace {

// A decimal number: an optional sign, digits with at most one point (at least one digit), and an
// optional exponent "e" or "E" with an optional sign and 1..6 digits.
bool IsDecimal(const std::string& t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  int digits = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      ++digits;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i == t.size()) return true;
  if (t[i] != 'e' && t[i] != 'E') return false;
  ++i;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  const std::size_t first = i;
  for (; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return i > first && i - first <= 6;
}

void Parse(const std::string& text, const char* field, mpfr_ptr out) {
  if (text.size() > kMostDigits) throw DeepViewError{DeepProblem::kTooManyDigits, field};
  if (!IsDecimal(text)) throw DeepViewError{DeepProblem::kNotANumber, field};
  const std::string plain = text[0] == '+' ? text.substr(1) : text;
  if (mpfr_set_str(out, plain.c_str(), 10, MPFR_RNDN) != 0 || !mpfr_number_p(out))
    throw DeepViewError{DeepProblem::kNotANumber, field};
}

// Significant digits of a decimal text (leading zeros, the point and the exponent not counted).
long SignificantDigits(const std::string& t) {
  long digits = 0;
  bool started = false;
  for (char c : t) {
    if (c == 'e' || c == 'E') break;
    if (c < '0' || c > '9') continue;
    if (c != '0') started = true;
    if (started) ++digits;
  }
  return digits;
}

// log10 |v| (v non-zero).
double Log10(mpfr_srcptr v) {
  long e = 0;
  const double m = mpfr_get_d_2exp(&e, v, MPFR_RNDN);
  return std::log10(std::fabs(m)) + static_cast<double>(e) * std::log10(2.0);
}

Fe FeOf(mpfr_srcptr v) {
  if (mpfr_zero_p(v)) return {};
  long e = 0;
  const double m = mpfr_get_d_2exp(&e, v, MPFR_RNDN);  // 0.5 <= |m| < 1
  return Fe::Of(m, e);
}

// The value as decimal text that gives it back exactly at its precision.
std::string ExactText(mpfr_srcptr v) {
  const int digits = static_cast<int>(mpfr_get_str_ndigits(10, mpfr_get_prec(v)));
  char* out = nullptr;
  mpfr_asprintf(&out, "%.*Re", digits - 1, v);
  std::string text = out;
  mpfr_free_str(out);
  return text;
}

// The bilinear approximation's tolerance: a skipped step is taken where its left-out square is
// below this fraction of its linear part: a double's rounding, so that a step is as exact as the
// iterations it skips (orbits that pass long near a minibrot's edge magnify any looser one).
constexpr double kBlaEpsilon = 0x1p-53;
// Table entries kept per orbit at most; longer orbits keep only the levels of longer steps.
constexpr std::int64_t kMostTableEntries = std::int64_t{1} << 21;
// Differences below 2^kSmallExponent are kept with an exponent of their own.
constexpr std::int64_t kSmallExponent = -480;
// A pixel is back where it was when its state differs from the earlier one by less than this
// fraction of its squared size (2^-40 of its size): far above the rounding of an orbit drawn into
// an attracting cycle, far below what an escaping orbit's slow passage near a cycle changes between
// two returns.
constexpr double kReturnTolerance = 0x1p-80;
// The largest squared multiplier of a cycle taken as attracting: a margin far above the error of
// its derivative in doubles.
constexpr double kMostMultiplier = 1.0 - 0x1p-10;
// With errorCheck: a pixel whose error estimate passes this at any iteration (the orbits whose
// counts were found wrong had estimates of 2^-5 and more), or that stops on a cycle its doubles
// repeat without a proof that the cycle attracts, is iterated again in double-double numbers, and
// where that estimate passes it too, in MPFR.
constexpr double kMostError = 0x1p-10;
// Steps below 2^kLowestTwoDoubleStep leave the double-double path no room below them (their low
// parts would fall below the doubles' range): such pixels go to MPFR at once.
constexpr std::int64_t kLowestTwoDoubleStep = -800;

}  // namespace

long PrecisionFor(DeepKind kind, long stepExponent2, int width, int height) {
  const int side = std::max(width, height) + 4;
  long sideBits = 0;
  while ((1L << sideBits) < side) ++sideBits;
  const long depth = std::max<long>(0, -stepExponent2 + sideBits);
  return (kind != DeepKind::kMandelbrot ? 2 * depth : depth) + 64;
}

// One merged step: l iterations from its first take z to a z + b dc while |z| < r.
struct BlaStep {
  Cfe a, b;
  Fe r;
  std::int64_t l = 0;
  // For the search and for differences held in doubles: r^2, and r^2, a and b as doubles where
  // they are well inside the doubles' range (`fast`; else r2d is 0, so no double is below it).
  Fe r2;
  double r2d = 0;
  bool fast = false;
  double aRe = 0, aIm = 0, bRe = 0, bIm = 0;

  void Finish() {
    r2 = r * r;
    const bool aFits = a.IsZero() || (a.e > -900 && a.e < 900);
    const bool bFits = b.IsZero() || (b.e > -900 && b.e < 900);
    fast = aFits && bFits && (r2.IsZero() || (r2.e > -1000 && r2.e < 1000));
    if (!fast) return;
    r2d = r2.ToDouble();
    aRe = a.Re();
    aIm = a.Im();
    bRe = b.Re();
    bIm = b.Im();
  }
};

struct Orbit {
  std::vector<double> re, im;  // Z_0 .. Z_last, rounded to doubles
  // With keepLow, what the rounding left out (Z = re + reLow, ...: double-double numbers).
  bool keepLow = false;
  std::vector<double> reLow, imLow;
  std::int64_t last = 0;
  // The values of Z whose parts are both below 2^-400 (0 included), by iteration, kept exactly:
  // where the orbit comes close to 0, a pixel's difference may be as small as Z itself.
  std::vector<std::int64_t> tinyAt;
  std::vector<Cfe> tiny;

  bool IsTiny(std::size_t m) const { return std::fmax(std::fabs(re[m]), std::fabs(im[m])) < 0x1p-400; }
  // Z_m with an exponent of its own.
  Cfe At(std::int64_t m) const {
    const std::size_t k = static_cast<std::size_t>(m);
    if (!IsTiny(k)) return Cfe::Of(re[k], im[k]);
    const auto it = std::lower_bound(tinyAt.begin(), tinyAt.end(), m);
    return it != tinyAt.end() && *it == m ? tiny[static_cast<std::size_t>(it - tinyAt.begin())] : Cfe{};
  }
  // The table starts at iteration 1: the first step from 0 is always taken one by one (from Z = 0
  // it is z^2 + c, which no linear step holds), so that a pixel that restarts at 0 finds every
  // level aligned one step later. Entry j of levels[k] takes 2^(minLevel + k) steps from
  // 1 + j 2^(minLevel + k).
  int minLevel = 0;
  std::vector<std::vector<BlaStep>> levels;  // empty without the table

  // The longest table step from iteration m for a difference of squared size `norm` (a double,
  // or with an exponent of its own), at most `room` long.
  template <typename Norm>
  const BlaStep* Find(std::int64_t m, Norm norm, std::int64_t room) const {
    if (levels.empty() || m < 1) return nullptr;
    const std::int64_t t = m - 1;
    const int align = t == 0 ? 62 : std::countr_zero(static_cast<std::uint64_t>(t));
    for (int k = std::min<int>(align - minLevel, static_cast<int>(levels.size()) - 1); k >= 0; --k) {
      const std::vector<BlaStep>& level = levels[static_cast<std::size_t>(k)];
      const std::size_t index = static_cast<std::size_t>(t >> (minLevel + k));
      if (index >= level.size()) continue;
      const BlaStep& s = level[index];
      if constexpr (std::is_same_v<Norm, double>) {
        if (s.l <= room && norm < s.r2d) return &s;
      } else {
        if (s.l <= room && Less(norm, s.r2)) return &s;
      }
    }
    return nullptr;
  }
};

struct Reference {
  Orbit primary, critical;
  bool shared = false;  // the critical orbit is the primary one
  int ri = 0, rj = 0;   // the pixel of the reference
  Fe step;
  double stepLow = 0;  // with errorCheck: step = step + stepLow, a double-double number
  bool ready = false;
  // What the orbits were made for, for the views that share them (DeepEngine::FitOf).
  DeepView made;
  EngineOptions options;
  long precision = 0;            // bits of the orbits
  std::string pointRe, pointIm;  // the reference's point, to as many digits as give it back exactly
  Fe reach;                      // the largest difference of a pixel from the point the tables hold for
  const Orbit& Critical() const { return shared ? primary : critical; }
  // The orbits as the lanes follow them (lanes::Track): the primary orbit's entries, then the
  // critical orbit's from criticalBase where it is another.
  std::vector<double> laneRe, laneIm, laneJump;
  std::int64_t criticalBase = 0;
};

namespace {

// How an orbit may end before the limit when it comes back to 0.
enum class Ends : std::uint8_t {
  kAtLimit,  // only by escaping or at the limit
  kByPoint,  // where Z is within about a pixel of 0: its derivative by c times `step`
  kByStart,  // the same with the derivative by the start
};

// Z_0 = z0, Z_{k+1} = Z_k^2 + c, until |Z|^2 > 4 or the limit; false when cancelled.
//
// An orbit that comes back to 0 closer than its derivative times two steps (the reference near
// the nucleus of a minibrot, once a period) ends there: a pixel that reaches the end restarts on
// the orbit from 0 with its whole value, Z_last + z, which is then as small as its differences
// from its neighbours, so nothing is lost; and every pixel that stays near the minibrot restarts
// once a period, which lets the pixels find their own cycles (Iterate).
bool IterateOrbit(mpfr_srcptr z0re, mpfr_srcptr z0im, mpfr_srcptr cre, mpfr_srcptr cim, long precision,
                  std::int64_t limit, Orbit& o, const Cancel& cancel, Ends ends = Ends::kAtLimit, Fe step = {}) {
  Mp zr(precision), zi(precision), a(precision), b(precision);
  mpfr_set(*zr, z0re, MPFR_RNDN);
  mpfr_set(*zi, z0im, MPFR_RNDN);
  o.re.clear();
  o.im.clear();
  o.tinyAt.clear();
  o.tiny.clear();
  o.reLow.clear();
  o.imLow.clear();
  Mp rest(precision);
  auto keep = [&o, &rest](std::int64_t k, mpfr_srcptr x, mpfr_srcptr y) {
    const double re = mpfr_get_d(x, MPFR_RNDN), im = mpfr_get_d(y, MPFR_RNDN);
    o.re.push_back(re);
    o.im.push_back(im);
    if (o.keepLow) {
      mpfr_sub_d(*rest, x, re, MPFR_RNDN);
      o.reLow.push_back(mpfr_get_d(*rest, MPFR_RNDN));
      mpfr_sub_d(*rest, y, im, MPFR_RNDN);
      o.imLow.push_back(mpfr_get_d(*rest, MPFR_RNDN));
    }
    if (o.IsTiny(static_cast<std::size_t>(k))) {
      o.tinyAt.push_back(k);
      o.tiny.push_back(Cfe::Of(FeOf(x), FeOf(y)));
    }
  };
  keep(0, *zr, *zi);
  // dZ/dc or dZ/dZ_0, and 4 step^2.
  Cfe derivative = ends == Ends::kByStart ? Cfe::Of(1.0, 0.0) : Cfe{};
  const Fe near = step * step * Fe::Of(4.0);
  const Cfe one = Cfe::Of(1.0, 0.0);
  std::int64_t k = 0;
  while (k < limit) {
    if (ends != Ends::kAtLimit) {
      Cfe twice = o.At(k) * derivative;
      if (!twice.IsZero()) twice.e += 1;
      derivative = ends == Ends::kByPoint ? twice + one : twice;
    }
    mpfr_sqr(*a, *zr, MPFR_RNDN);
    mpfr_sqr(*b, *zi, MPFR_RNDN);
    mpfr_sub(*a, *a, *b, MPFR_RNDN);
    mpfr_mul(*b, *zr, *zi, MPFR_RNDN);
    mpfr_mul_2ui(*b, *b, 1, MPFR_RNDN);
    mpfr_add(*zr, *a, cre, MPFR_RNDN);
    mpfr_add(*zi, *b, cim, MPFR_RNDN);
    ++k;
    keep(k, *zr, *zi);
    const double re = o.re.back(), im = o.im.back();
    if (re * re + im * im > 4.0) break;
    if (ends != Ends::kAtLimit && !Less(derivative.Norm() * near, o.At(k).Norm())) break;
    if ((k & 1023) == 0 && cancel.Stopped()) return false;
  }
  o.last = k;
  return true;
}

BlaStep Merge(const BlaStep& x, const BlaStep& y, Fe dcMax) {
  BlaStep s;
  s.a = y.a * x.a;
  s.b = y.a * x.b + y.b;
  s.l = x.l + y.l;
  const Fe ax = x.a.Magnitude();
  if (ax.IsZero()) {
    s.r = x.r;
  } else {
    const Fe reach = y.r - x.b.Magnitude() * dcMax;
    s.r = reach.m > 0 ? Min(x.r, reach / ax) : Fe{};
  }
  return s;
}

// The table of merged steps of an orbit (steps from 0 to last).
bool BuildTable(Orbit& o, bool withDc, Fe dcMax, const Cancel& cancel) {
  const std::int64_t n = o.last;
  o.levels.clear();
  if (n <= 0) return true;
  int minLevel = 0;
  while ((n >> minLevel) > kMostTableEntries) ++minLevel;
  o.minLevel = minLevel;
  const Cfe one = Cfe::Of(1.0, 0.0);
  auto single = [&](std::int64_t m) {
    BlaStep s;
    s.a = o.At(m);
    if (!s.a.IsZero()) s.a.e += 1;  // 2 Z_m
    s.b = withDc ? one : Cfe{};
    s.r = s.a.Magnitude() * Fe::Of(kBlaEpsilon);
    s.l = 1;
    return s;
  };
  // The first level kept: 2^minLevel single steps folded together.
  std::vector<BlaStep> level;
  const std::int64_t width = std::int64_t{1} << minLevel;
  level.reserve(static_cast<std::size_t>((n - 1 + width - 1) / width));
  for (std::int64_t start = 1; start < n; start += width) {
    BlaStep s = single(start);
    for (std::int64_t m = start + 1; m < std::min(n, start + width); ++m) s = Merge(s, single(m), dcMax);
    level.push_back(s);
    if (((start - 1) & 65535) == 0 && cancel.Stopped()) return false;
  }
  o.levels.push_back(std::move(level));
  while (o.levels.back().size() > 1) {
    const std::vector<BlaStep>& below = o.levels.back();
    std::vector<BlaStep> up;
    up.reserve((below.size() + 1) / 2);
    for (std::size_t k = 0; k + 1 < below.size(); k += 2) up.push_back(Merge(below[k], below[k + 1], dcMax));
    if (below.size() % 2 == 1) up.push_back(below.back());
    o.levels.push_back(std::move(up));
    if (cancel.Stopped()) return false;
  }
  for (std::vector<BlaStep>& level : o.levels)
    for (BlaStep& s : level) s.Finish();
  return true;
}

// Appends an orbit's entries to the lanes' track: Z, and the largest squared radius of the table
// steps Orbit::Find may take from there for a difference held in doubles (0 where it takes none),
// so that a difference at least that large takes no table step there.
void AppendTrack(const Orbit& o, Reference& r) {
  for (std::int64_t m = 0; m <= o.last; ++m) {
    const std::size_t k = static_cast<std::size_t>(m);
    r.laneRe.push_back(o.re[k]);
    r.laneIm.push_back(o.im[k]);
    double jump = 0;
    if (!o.levels.empty() && m >= 1 && m < o.last) {
      const std::int64_t t = m - 1;
      const int align = t == 0 ? 62 : std::countr_zero(static_cast<std::uint64_t>(t));
      for (int level = std::min<int>(align - o.minLevel, static_cast<int>(o.levels.size()) - 1); level >= 0; --level) {
        const std::vector<BlaStep>& steps = o.levels[static_cast<std::size_t>(level)];
        const std::size_t index = static_cast<std::size_t>(t >> (o.minLevel + level));
        if (index < steps.size()) jump = std::max(jump, steps[index].r2d);
      }
    }
    r.laneJump.push_back(jump);
  }
}

struct ParsedView {
  long precision;
  std::unique_ptr<Mp> left, top, step, paramRe, paramIm;
};

ParsedView ParseView(const DeepView& v, ViewDepth* depth) {
  if (v.width < 1 || v.height < 1 || v.width > kLargestSide || v.height > kLargestSide)
    throw DeepViewError{DeepProblem::kSizeOutOfRange, "size"};
  if (v.maxIter < 1 || v.maxIter > kMostIterations) throw DeepViewError{DeepProblem::kLimitOutOfRange, "limit"};
  Mp probe(64);
  Parse(v.step, "step", *probe);
  if (mpfr_sgn(*probe) <= 0) throw DeepViewError{DeepProblem::kStepNotPositive, "step"};
  if (mpfr_cmp_d(*probe, kWidestStep) > 0) throw DeepViewError{DeepProblem::kTooWide, "step"};
  const double log10Step = Log10(*probe);
  if (log10Step < -static_cast<double>(kDeepestExponent)) throw DeepViewError{DeepProblem::kTooDeep, "step"};
  ParsedView p;
  p.precision = PrecisionFor(v.kind, mpfr_get_exp(*probe) - 1, v.width, v.height);
  auto parse = [&](const std::string& text, const char* field, bool bounded) {
    auto m = std::make_unique<Mp>(p.precision);
    Parse(text, field, **m);
    if (bounded) {
      Mp bound(64);
      mpfr_set_d(*bound, kFarthest, MPFR_RNDN);
      if (mpfr_cmpabs(**m, *bound) > 0) throw DeepViewError{DeepProblem::kTooWide, field};
    }
    return m;
  };
  p.step = parse(v.step, "step", false);
  p.left = parse(v.left, "left", true);
  p.top = parse(v.top, "top", true);
  p.paramRe = parse(v.paramRe, "parameter", true);
  p.paramIm = parse(v.paramIm, "parameter", true);
  if (depth) {
    depth->precision = p.precision;
    depth->log10Width = log10Step + std::log10(static_cast<double>(v.width));
    depth->digitsHeld = std::max({SignificantDigits(v.left), SignificantDigits(v.top), SignificantDigits(v.step)});
    long needed = 3;
    for (mpfr_srcptr c : {static_cast<mpfr_srcptr>(**p.left), static_cast<mpfr_srcptr>(**p.top)})
      if (!mpfr_zero_p(c)) needed = std::max(needed, static_cast<long>(std::ceil(Log10(c) - log10Step)) + 3);
    depth->digitsNeeded = needed;
  }
  return p;
}

// The plane point of picture column i, row j: left + (i + 2) step, top - (j + 2) step.
void PointOf(const ParsedView& p, int i, int j, long precision, mpfr_ptr re, mpfr_ptr im) {
  Mp t(precision);
  mpfr_mul_si(*t, **p.step, i + 2, MPFR_RNDN);
  mpfr_add(re, **p.left, *t, MPFR_RNDN);
  mpfr_mul_si(*t, **p.step, j + 2, MPFR_RNDN);
  mpfr_sub(im, **p.top, *t, MPFR_RNDN);
}

}  // namespace

DeepView CentredView(DeepKind kind, const std::string& centreRe, const std::string& centreIm, const std::string& step,
                     int width, int height, std::int64_t maxIter) {
  DeepView v;
  v.kind = kind;
  v.step = step;
  v.width = width;
  v.height = height;
  v.maxIter = maxIter;
  Mp probe(64);
  Parse(step, "step", *probe);
  if (mpfr_sgn(*probe) <= 0) throw DeepViewError{DeepProblem::kStepNotPositive, "step"};
  const long precision = PrecisionFor(kind, mpfr_get_exp(*probe) - 1, width, height);
  Mp s(precision), re(precision), im(precision), t(precision);
  Parse(step, "step", *s);
  Parse(centreRe, "centre", *re);
  Parse(centreIm, "centre", *im);
  // Digits enough for 1/1000 of a pixel.
  const int digits = static_cast<int>(std::ceil(-Log10(*s))) + 8;
  auto text = [digits](mpfr_srcptr x) {
    char* out = nullptr;
    mpfr_asprintf(&out, "%.*Rf", digits, x);
    std::string r = out;
    mpfr_free_str(out);
    return r;
  };
  mpfr_mul_d(*t, *s, (width + 3) / 2.0, MPFR_RNDN);
  mpfr_sub(*re, *re, *t, MPFR_RNDN);
  v.left = text(*re);
  mpfr_mul_d(*t, *s, (height + 3) / 2.0, MPFR_RNDN);
  mpfr_add(*im, *im, *t, MPFR_RNDN);
  v.top = text(*im);
  return v;
}

ViewDepth CheckView(const DeepView& view) {
  ViewDepth d;
  ParseView(view, &d);
  return d;
}

bool BeyondDoubles(const DeepView& view) {
  const ParsedView p = ParseView(view, nullptr);
  if (mpfr_get_exp(**p.step) < -1000) return true;  // below 2^-1000: no double is normal there
  Mp rounded(p.precision), gap(p.precision), bound(p.precision);
  mpfr_div_ui(*bound, **p.step, 1000, MPFR_RNDN);
  for (const auto* v : {&p.left, &p.top, &p.paramRe, &p.paramIm}) {
    mpfr_set_d(*rounded, mpfr_get_d(***v, MPFR_RNDN), MPFR_RNDN);
    mpfr_sub(*gap, *rounded, ***v, MPFR_RNDN);
    if (mpfr_cmpabs(*gap, *bound) > 0) return true;
  }
  return false;
}

DeepView ResizedView(const DeepView& view, int width, int height) {
  const ParsedView p = ParseView(view, nullptr);
  DeepView v = view;
  v.width = width;
  v.height = height;
  if (width != view.width) {
    Mp step(p.precision + 32);
    mpfr_mul_si(*step, **p.step, view.width, MPFR_RNDN);
    mpfr_div_si(*step, *step, width, MPFR_RNDN);
    char* out = nullptr;
    mpfr_asprintf(&out, "%.*Re", static_cast<int>(p.precision / 3 + 4), *step);
    v.step = out;
    mpfr_free_str(out);
  }
  ParseView(v, nullptr);
  return v;
}

std::int64_t AutomaticLimit(const DeepView& view) {
  const ViewDepth d = CheckView(view);
  const double digits = std::max(0.0, -d.log10Width);
  const auto rule = static_cast<std::int64_t>(1000.0 + 100.0 * std::ceil(digits));
  return std::clamp<std::int64_t>(std::max(rule, view.maxIter), 1, kMostIterations);
}

DeepEngine::DeepEngine(const DeepView& view, const EngineOptions& options, const Cancel& cancel)
    : view_(view), options_(options), ref_(std::make_shared<Reference>()) {
  const ParsedView p = ParseView(view, &depth_);
  if (view.kind == DeepKind::kHelix) {
    helix_ = std::make_unique<HelixEngine>(view, HelixOptions{}, cancel);
    return;
  }
  Reference& r = *ref_;
  r.ri = ri_ = view.width / 2;
  r.rj = rj_ = view.height / 2;
  r.step = step_ = FeOf(**p.step);
  const long prec = p.precision + std::max(0L, options.extraBits);
  if (options.errorCheck && r.step.e > kLowestTwoDoubleStep) {
    Mp rest(prec);
    mpfr_sub_d(*rest, **p.step, r.step.ToDouble(), MPFR_RNDN);
    r.stepLow = mpfr_get_d(*rest, MPFR_RNDN);
    r.primary.keepLow = r.critical.keepLow = true;
  }
  Mp re(prec), im(prec), zero(prec);
  mpfr_set_zero(*zero, 1);
  PointOf(p, r.ri, r.rj, prec, *re, *im);
  r.made = view;
  r.options = options;
  r.precision = depth_.precision = prec;
  r.pointRe = ExactText(*re);
  r.pointIm = ExactText(*im);
  const double half = std::hypot(static_cast<double>(view.width), static_cast<double>(view.height)) / 2 + 2;
  r.reach = Fe::Of(half * std::max(1.0, options.reach)) * r.step;
  const bool mandelbrot = view.kind == DeepKind::kMandelbrot;
  // Mandelbrot: the orbit of the centre from the parameter; Julia: the centre's orbit under the
  // constant. The critical orbit starts at 0.
  mpfr_srcptr z0re = mandelbrot ? **p.paramRe : *re, z0im = mandelbrot ? **p.paramIm : *im;
  mpfr_srcptr cre = mandelbrot ? *re : **p.paramRe, cim = mandelbrot ? *im : **p.paramIm;
  if (!IterateOrbit(z0re, z0im, cre, cim, prec, view.maxIter, r.primary, cancel,
                    options.periodicity ? (mandelbrot ? Ends::kByPoint : Ends::kByStart) : Ends::kAtLimit, r.step))
    return;
  r.shared = mpfr_zero_p(z0re) && mpfr_zero_p(z0im);
  if (!r.shared && !IterateOrbit(*zero, *zero, cre, cim, prec, view.maxIter, r.critical, cancel)) return;
  if (options.bla) {
    // The largest difference of c from the reference's: half the picture's diagonal (times the
    // reach, for views that share the reference).
    const Fe dcMax = mandelbrot ? r.reach : Fe{};
    if (!BuildTable(r.primary, mandelbrot, dcMax, cancel)) return;
    if (!r.shared && !BuildTable(r.critical, mandelbrot, dcMax, cancel)) return;
  }
  if (UsesLanes()) {
    AppendTrack(r.primary, r);
    r.criticalBase = r.shared ? 0 : r.primary.last + 1;
    if (!r.shared) AppendTrack(r.critical, r);
  }
  r.ready = true;
}

namespace {

// The plane point of pixel (0, 0) and the reference's point of `r`, and their precision.
struct Placement {
  long precision;
  std::unique_ptr<Mp> pointRe, pointIm;
};

Placement PlacementOf(const Reference& r, const ParsedView& p) {
  Placement q{std::max(r.precision, p.precision) + 8, nullptr, nullptr};
  Mp re(r.precision), im(r.precision);
  Parse(r.pointRe, "reference", *re);
  Parse(r.pointIm, "reference", *im);
  q.pointRe = std::make_unique<Mp>(q.precision);
  q.pointIm = std::make_unique<Mp>(q.precision);
  mpfr_set(**q.pointRe, *re, MPFR_RNDN);
  mpfr_set(**q.pointIm, *im, MPFR_RNDN);
  return q;
}

// a / b as a double (infinite beyond the doubles' range).
double Ratio(Fe a, Fe b) {
  if (a.IsZero()) return 0;
  const Fe q = a / b;
  return q.e > 1023 ? HUGE_VAL : q.ToDouble();
}

}  // namespace

ReferenceFit DeepEngine::FitOf(const DeepView& view) const {
  const ParsedView p = ParseView(view, nullptr);
  const Reference& r = *ref_;
  ReferenceFit fit;
  if (helix_ || !r.ready) return fit;  // no orbits to share
  fit.spareBits = r.precision - p.precision;
  const Fe step = FeOf(**p.step);
  const double half = std::hypot(static_cast<double>(view.width), static_cast<double>(view.height)) / 2 + 2;
  fit.size = Ratio(Fe::Of(half) * step, r.reach);
  // The farthest corner pixel from the reference's point.
  const Placement q = PlacementOf(r, p);
  Mp a(q.precision), b(q.precision), far(q.precision);
  PointOf(p, 0, 0, q.precision, *a, *b);
  auto farther = [&](mpfr_srcptr x, mpfr_srcptr c) {
    mpfr_sub(*far, x, c, MPFR_RNDN);
    mpfr_abs(*far, *far, MPFR_RNDN);
    return FeOf(*far);
  };
  Fe fx = farther(*a, **q.pointRe), fy = farther(*b, **q.pointIm);
  fit.inside = mpfr_lessequal_p(*a, **q.pointRe) && mpfr_lessequal_p(**q.pointIm, *b);
  PointOf(p, view.width - 1, view.height - 1, q.precision, *a, *b);
  fit.inside = fit.inside && mpfr_lessequal_p(**q.pointRe, *a) && mpfr_lessequal_p(*b, **q.pointIm);
  fx = Max(fx, farther(*a, **q.pointRe));
  fy = Max(fy, farther(*b, **q.pointIm));
  fit.farthest = Ratio(Cfe::Of(fx, fy).Magnitude(), r.reach);
  const DeepView& m = r.made;
  // An orbit that ended before its limit (it escaped, or came back to 0 at its period) is the same
  // for any limit; one that ran to its limit serves lower limits only.
  const auto ended = [&m](const Orbit& o) { return o.last < m.maxIter; };
  const bool limit = view.maxIter <= m.maxIter || (ended(r.primary) && (r.shared || ended(r.critical)));
  fit.serves = r.ready && view.kind == m.kind && view.paramRe == m.paramRe && view.paramIm == m.paramIm && limit &&
               fit.spareBits >= 0 && fit.farthest <= 1;
  return fit;
}

void DeepEngine::ReferencePoint(std::string& re, std::string& im) const {
  re = ref_->pointRe;
  im = ref_->pointIm;
}

DeepEngine::DeepEngine(const DeepView& view, const DeepEngine& kept)
    : view_(view), options_(kept.ref_->options), ref_(kept.ref_) {
  if (!FitOf(view).serves) throw std::invalid_argument("the reference orbits do not serve this view");
  const ParsedView p = ParseView(view, &depth_);
  const Reference& r = *ref_;
  depth_.precision = r.precision;
  const Placement q = PlacementOf(r, p);
  Mp x(q.precision), y(q.precision);
  // The pixel nearest the reference's point, and the point's offset from it.
  mpfr_sub(*x, **q.pointRe, **p.left, MPFR_RNDN);
  mpfr_div(*x, *x, **p.step, MPFR_RNDN);
  mpfr_sub(*y, **p.top, **q.pointIm, MPFR_RNDN);
  mpfr_div(*y, *y, **p.step, MPFR_RNDN);
  ri_ = static_cast<int>(std::lround(mpfr_get_d(*x, MPFR_RNDN))) - 2;
  rj_ = static_cast<int>(std::lround(mpfr_get_d(*y, MPFR_RNDN))) - 2;
  PointOf(p, ri_, rj_, q.precision, *x, *y);
  mpfr_sub(*x, *x, **q.pointRe, MPFR_RNDN);
  mpfr_sub(*y, *y, **q.pointIm, MPFR_RNDN);
  shift_ = Cfe::Of(FeOf(*x), FeOf(*y));
  step_ = FeOf(**p.step);
}

DeepEngine::~DeepEngine() = default;

bool DeepEngine::Ready() const { return helix_ ? helix_->Ready() : ref_->ready; }

std::int64_t DeepEngine::ReferenceLength() const { return helix_ ? helix_->ReferenceLength() : ref_->primary.last; }

DeepPixel DeepEngine::Pixel(int i, int j, const Cancel& cancel) const { return Iterate(i, j, cancel); }

bool DeepEngine::UsesLanes() const { return lanes::kBuilt && options_.lanes && !options_.errorCheck && !helix_; }

namespace {

// Complex quotient a / b (b non-zero).
Cfe Divide(Cfe a, Cfe b) {
  const Fe n = b.Norm();
  const Cfe q = a * Cfe{b.re, -b.im, b.e};
  return q.IsZero() ? Cfe{} : Cfe::Of(q.re / n.m, q.im / n.m, q.e - n.e);
}

Cfe Negated(Cfe a) { return {-a.re, -a.im, a.e}; }

// One pixel's orbit as its difference z from the reference orbit o at iteration m: in (zr, zi)
// while it is large enough for doubles, else in zF; with the table's steps and rebasing. It can
// also follow the derivative of its whole value by its value at a start (for the cycle test).
struct Walk {
  const Reference* R = nullptr;
  bool table = true, rebase = true;
  Cfe dc;
  double dcRe = 0, dcIm = 0;
  bool dcFits = true;  // whether b dc can be formed in doubles

  const Orbit* o = nullptr;
  std::int64_t m = 0;
  Cfe zF;
  double zr = 0, zi = 0;
  bool small = true;
  double fr = 0, fi = 0;  // Z_m + z
  bool withDerivative = false;
  Cfe derivative;
  // An estimate of the error of the pixel's whole value (withError), while its difference is held
  // in doubles: each step's rounding (a few units in the last place of its terms, their sizes taken
  // as the sums of their parts' sizes), carried on by the size of the step's derivative; and its
  // largest value.
  // A difference coming up from below the doubles' range brings 2^-40 of its size (the rounding of
  // the steps below, relative to the difference, which they carry on unchanged).
  bool withError = false;
  double error = 0, largestError = 0;
  std::int64_t taken = 0, skipped = 0, tableSteps = 0;

  static double Size(double re, double im) { return std::fabs(re) + std::fabs(im); }
  void Carry(double gain, double rounding) {
    error = gain * error + error * error + rounding;
    largestError = std::max(largestError, error);
  }

  Cfe Z() const { return small ? zF : Cfe::Of(zr, zi); }

  void Settle() {
    if (small) {
      if (zF.Exponent() >= kSmallExponent) {
        small = false;
        zr = zF.Re();
        zi = zF.Im();
        if (withError) error += 0x1p-40 * Size(zr, zi);
      }
    } else if (std::fmax(std::fabs(zr), std::fabs(zi)) < 0x1p-480) {
      small = true;
      zF = Cfe::Of(zr, zi);
    }
  }

  // At the start of the orbit from 0 with the whole value w.
  void Restart(Cfe w) {
    zF = w;
    small = true;
    Settle();
    o = &R->Critical();
    m = 0;
  }

  // One table step of at most `room` iterations, or one iteration: the iterations it took. Then
  // (fr, fi) is the whole value; `escaped` when it is beyond 2, else `restarted` when the pixel
  // went on at the start of the orbit from 0 (rebased, or at the end of its reference).
  std::int64_t Step(std::int64_t room, bool& escaped, bool& restarted) {
    escaped = restarted = false;
    std::int64_t l = 1;
    const BlaStep* s = nullptr;
    if (table) s = small ? o->Find(m, zF.Norm(), room) : o->Find(m, zr * zr + zi * zi, room);
    if (s != nullptr) {
      if (withDerivative) derivative = s->a * derivative;
      if (withError && !small) {
        const double a = s->a.Magnitude().ToDouble(), b = s->b.Magnitude().ToDouble();
        Carry(a, 0x1p-50 * (a * Size(zr, zi) + b * Size(dcRe, dcIm)));
      }
      if (!small && s->fast && dcFits) {
        const double nr = s->aRe * zr - s->aIm * zi + (s->bRe * dcRe - s->bIm * dcIm);
        const double ni = s->aRe * zi + s->aIm * zr + (s->bRe * dcIm + s->bIm * dcRe);
        zr = nr;
        zi = ni;
      } else {
        zF = s->a * Z() + s->b * dc;
        small = true;
      }
      Settle();
      l = s->l;
      skipped += l;
      ++tableSteps;
    } else {
      const double Zr = o->re[static_cast<std::size_t>(m)], Zi = o->im[static_cast<std::size_t>(m)];
      if (withError && !small) {
        const double z = Size(zr, zi);
        const double fr0 = Zr + zr, fi0 = Zi + zi;
        Carry(2 * std::sqrt(fr0 * fr0 + fi0 * fi0), 0x1p-50 * (Size(Zr, Zi) * z + z * z) + 0x1p-52 * Size(dcRe, dcIm));
      }
      if (withDerivative) {
        Cfe twice = (small ? o->At(m) + zF : Cfe::Of(Zr + zr, Zi + zi)) * derivative;
        if (!twice.IsZero()) twice.e += 1;
        derivative = twice;
      }
      if (!small) {
        // z <- 2 Z z + z^2 + dc
        const double nr = 2.0 * (Zr * zr - Zi * zi) + (zr * zr - zi * zi) + dcRe;
        const double ni = 2.0 * (Zr * zi + Zi * zr) + 2.0 * zr * zi + dcIm;
        zr = nr;
        zi = ni;
      } else {
        Cfe twoZz = zF * o->At(m);
        if (!twoZz.IsZero()) twoZz.e += 1;
        zF = twoZz + zF * zF + dc;
      }
      Settle();
      ++taken;
    }
    m += l;
    const double Zr = o->re[static_cast<std::size_t>(m)], Zi = o->im[static_cast<std::size_t>(m)];
    if (small) {
      fr = Zr + zF.Re();
      fi = Zi + zF.Im();
    } else {
      fr = Zr + zr;
      fi = Zi + zi;
    }
    const double full = fr * fr + fi * fi;
    if (full > 4.0) {
      escaped = true;
      return l;
    }
    bool restart = m == o->last;
    if (!restart && rebase) {
      if (!small) {
        restart = full < zr * zr + zi * zi;
      } else if (o->IsTiny(static_cast<std::size_t>(m))) {
        restart = Less((o->At(m) + zF).Norm(), zF.Norm());
      }
    }
    if (restart) {
      if (withError) error += 0x1p-53 * Size(fr, fi);
      Restart(small ? o->At(m) + zF : Cfe::Of(fr, fi));
      restarted = true;
    }
    return l;
  }
};

// Double-double numbers (hi + lo, |lo| <= ulp(hi) / 2), by the error-free sums and products of
// doubles (Dekker's split: no fused multiply-add needed).
struct Dd {
  double hi = 0, lo = 0;
};

Dd TwoSum(double a, double b) {
  const double s = a + b, bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
Dd QuickTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}
Dd TwoProduct(double a, double b) {
  const double p = a * b;
  const double ca = 134217729.0 * a, cb = 134217729.0 * b;  // 2^27 + 1
  const double ah = ca - (ca - a), bh = cb - (cb - b), al = a - ah, bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}
Dd operator+(Dd a, Dd b) {
  const Dd s = TwoSum(a.hi, b.hi);
  return QuickTwoSum(s.hi, s.lo + (a.lo + b.lo));
}
Dd operator-(Dd a) { return {-a.hi, -a.lo}; }
Dd operator-(Dd a, Dd b) { return a + (-b); }
Dd operator*(Dd a, Dd b) {
  const Dd p = TwoProduct(a.hi, b.hi);
  return QuickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}
Dd Twice(Dd a) { return {2 * a.hi, 2 * a.lo}; }

// A pixel iterated again by perturbation in double-double numbers: the same reference orbits (with
// their low parts), every step one by one, rebasing as Walk does, no table and no cycle test. The
// count and last iterate, and the largest error estimate (Walk's, for 2^-104 roundings).
DeepPixel TwoDoublePixel(const Reference& R, const DeepView& view, int i, int j, double& largestError) {
  const bool mandelbrot = view.kind == DeepKind::kMandelbrot;
  const double step = R.step.ToDouble();
  const Dd s{step, R.stepLow};
  auto times = [&s](int k) {
    const Dd p = TwoProduct(static_cast<double>(k), s.hi);
    return QuickTwoSum(p.hi, p.lo + static_cast<double>(k) * s.lo);
  };
  const Dd offRe = times(i - R.ri), offIm = times(R.rj - j);
  const Dd dcr = mandelbrot ? offRe : Dd{}, dci = mandelbrot ? offIm : Dd{};
  Dd zr = mandelbrot ? Dd{} : offRe, zi = mandelbrot ? Dd{} : offIm;
  const double dcSize = std::fabs(dcr.hi) + std::fabs(dci.hi);
  const Orbit* o = &R.primary;
  std::int64_t m = 0, n = 0;
  double error = 0, fr = 0, fi = 0;
  largestError = 0;
  const std::int64_t limit = view.maxIter;
  while (n < limit) {
    const Dd Zr{o->re[static_cast<std::size_t>(m)], o->reLow[static_cast<std::size_t>(m)]};
    const Dd Zi{o->im[static_cast<std::size_t>(m)], o->imLow[static_cast<std::size_t>(m)]};
    const double fr0 = Zr.hi + zr.hi, fi0 = Zi.hi + zi.hi;
    const double z = std::fabs(zr.hi) + std::fabs(zi.hi);
    error = 2 * std::sqrt(fr0 * fr0 + fi0 * fi0) * error + error * error +
            0x1p-100 * ((std::fabs(Zr.hi) + std::fabs(Zi.hi)) * z + z * z) + 0x1p-102 * dcSize;
    largestError = std::max(largestError, error);
    // z <- 2 Z z + z^2 + dc
    const Dd nr = Twice(Zr * zr - Zi * zi) + (zr * zr - zi * zi) + dcr;
    const Dd ni = Twice(Zr * zi + Zi * zr) + Twice(zr * zi) + dci;
    zr = nr;
    zi = ni;
    ++m;
    ++n;
    const Dd Fr = Dd{o->re[static_cast<std::size_t>(m)], o->reLow[static_cast<std::size_t>(m)]} + zr;
    const Dd Fi = Dd{o->im[static_cast<std::size_t>(m)], o->imLow[static_cast<std::size_t>(m)]} + zi;
    fr = Fr.hi;
    fi = Fi.hi;
    const double full = fr * fr + fi * fi;
    if (full > 4.0) break;
    if (m == o->last || full < zr.hi * zr.hi + zi.hi * zi.hi) {
      error += 0x1p-103 * (std::fabs(fr) + std::fabs(fi));
      zr = Fr;
      zi = Fi;
      o = &R.Critical();
      m = 0;
    }
  }
  return {n, fr, fi};
}

// Whether the orbit from 0 through the whole value w returns to w after `period` iterations
// (from the start of the orbit from 0 to its start again) near an attracting cycle: Newton's
// method on that return finds the cycle, and its multiplier (the derivative over it) is below 1.
// A quadratic map with an attracting cycle has its critical point, 0, drawn into it, so the
// Mandelbrot point whose orbit starts at 0 never escapes.
// The iterations it takes are counted in the pixel's.
bool NearAttractingCycle(Walk& pixel, Cfe w, std::int64_t period) {
  for (int round = 0; round < 8; ++round) {
    Walk e = pixel;
    e.taken = e.skipped = e.tableSteps = 0;
    struct Count {
      Walk& to;
      const Walk& from;
      ~Count() {
        to.taken += from.taken;
        to.skipped += from.skipped;
        to.tableSteps += from.tableSteps;
      }
    } count{pixel, e};
    e.Restart(w);
    e.withDerivative = true;
    e.withError = false;
    e.derivative = Cfe::Of(1.0, 0.0);
    bool escaped = false, restarted = false;
    for (std::int64_t k = 0; k < period;) {
      k += e.Step(period - k, escaped, restarted);
      if (escaped) return false;
    }
    if (!restarted) return false;  // it does not come back to the orbit from 0 there
    const Cfe f = e.Z() + Negated(w);
    if (f.IsZero() || Less(f.Norm(), w.Norm() * Fe::Of(0x1p-90)))
      return Less(e.derivative.Norm(), Fe::Of(kMostMultiplier));
    const Cfe slope = e.derivative + Cfe::Of(-1.0, 0.0);
    if (slope.IsZero()) return false;
    w = w + Negated(Divide(f, slope));
  }
  return false;
}

// Where the pixels lie from the reference's point: pixel (i, j) at ((i - ri) step, -(j - rj) step)
// + shift.
struct Offsets {
  int ri = 0, rj = 0;
  Fe step;
  Cfe shift;
  Cfe At(int i, int j) const {
    const Cfe offset = Cfe::Of(static_cast<double>(i - ri), -static_cast<double>(j - rj)) * step;
    return shift.IsZero() ? offset : offset + shift;
  }
};

// One pixel's whole computation: its walk and its cycle test, one step at a time (Advance), so that
// the lanes can take its plain steps in between.
//
// Cycle detection (Brent's): after every restart at 0 the pixel's whole state is its value, its
// difference from the start of the orbit from 0. The state of restarts 1, 2, 4, 8, ... is kept;
// a later restart near it (to 2^-10 of its size; or near the last one, to 2^-3, every third
// restart at most) is tried by Newton's method for an attracting cycle (Mandelbrot orbits from
// 0 only: NearAttractingCycle), and one back there to 2^-40 of its size repeats forever in any
// view. Such a pixel never escapes: it is iterated only to the place of its cycle the limit falls
// on (`stop`), so its last iterate is the one it has at the limit as far as doubles tell.
struct PixelRun {
  Walk p;
  std::int64_t limit = 0;
  bool periodicity = false, newton = false;
  Cfe saved, previous;
  std::int64_t savedN = -1, previousN = -1, restarts = 0, checkpoint = 1, stop = 0;
  bool tried = false;         // Newton's method was tried on Brent's state since the last checkpoint
  std::int64_t lastTry = -8;  // the restart it was last tried on a cycle of one return
  std::int64_t n = 0, sinceCheck = 0;
  bool byRepeat = false;  // stopped where its state came back without a proof that the cycle attracts
  bool proven = false;    // stopped on a cycle Newton's method found attracting

  PixelRun(const Reference& R, const DeepView& view, const EngineOptions& options, Cfe offset, bool withError = false) {
    p.withError = withError;
    const bool mandelbrot = view.kind == DeepKind::kMandelbrot;
    p.R = &R;
    p.table = options.bla;
    p.rebase = options.rebase;
    p.dc = mandelbrot ? offset : Cfe{};
    p.dcRe = p.dc.Re();
    p.dcIm = p.dc.Im();
    p.dcFits = p.dc.IsZero() || p.dc.e > -900;
    p.o = &R.primary;
    p.zF = mandelbrot ? Cfe{} : offset;
    p.Settle();
    limit = view.maxIter;
    stop = limit;
    periodicity = options.periodicity && options.rebase;
    newton = periodicity && mandelbrot && R.shared;
  }

  // One step and the cycle test after it; false when the pixel is finished (or cancelled).
  bool Advance(const Cancel& cancel) {
    bool escaped = false, restarted = false;
    const std::int64_t l = p.Step(stop - n, escaped, restarted);
    n += l;
    sinceCheck += l;
    if (n >= stop || escaped) return false;
    if (restarted && periodicity && stop == limit) {
      const Cfe w = p.Z();
      // Most pixels inside a minibrot come back after one return: tried at once.
      if (newton && previousN >= 0 && restarts - lastTry >= 3) {
        const Cfe d = w + Negated(previous);
        if (Less(d.Norm(), w.Norm() * Fe::Of(0x1p-6))) {
          lastTry = restarts;
          if (NearAttractingCycle(p, w, n - previousN)) {
            proven = true;
            stop = n + (limit - n) % (n - previousN);
            if (n >= stop) return false;
          }
        }
      }
      previous = w;
      previousN = n;
      if (savedN >= 0 && stop == limit) {
        const Cfe d = w + Negated(saved);
        const Fe size = w.Norm();
        bool periodic = d.IsZero() || Less(d.Norm(), size * Fe::Of(kReturnTolerance));
        byRepeat = periodic && newton;
        if (!periodic && newton && !tried && Less(d.Norm(), size * Fe::Of(0x1p-20))) {
          tried = true;
          periodic = proven = NearAttractingCycle(p, w, n - savedN);
        }
        if (periodic) {
          stop = n + (limit - n) % (n - savedN);
          if (n >= stop) return false;
        }
      }
      if (++restarts == checkpoint) {
        saved = w;
        savedN = n;
        checkpoint *= 2;
        tried = false;
      }
    }
    if (sinceCheck >= 65536) {
      sinceCheck = 0;
      if (cancel.Stopped()) return false;
    }
    return true;
  }

  // `steps` plain steps taken by the lanes.
  void Took(std::int64_t steps) {
    n += steps;
    sinceCheck += steps;
    p.taken += steps;
  }

  DeepPixel Result() const { return {stop < limit && n >= stop ? limit : n, p.fr, p.fi}; }
};

struct Counts {
  std::atomic<std::int64_t>&taken, &skipped, &tableSteps;
  void Add(const Walk& p) const {
    taken.fetch_add(p.taken, std::memory_order_relaxed);
    skipped.fetch_add(p.skipped, std::memory_order_relaxed);
    tableSteps.fetch_add(p.tableSteps, std::memory_order_relaxed);
  }
};

// Pixels computed a block of lanes at a time: `next(i, j, slot)` gives the next pixel (false when
// there is none left), `done(slot, pixel)` takes a finished one. Each lane's pixel is taken by the
// single-pixel path (PixelRun::Advance) wherever its next step is not a plain one, and by the
// vectors (lanes::Iterate) for its runs of plain steps, which are the same steps. False when
// cancelled.
template <typename Next, typename Done>
bool RunLanes(const Reference& R, const Offsets& offsets, const DeepView& view, const EngineOptions& options,
              const Counts& counts, const Cancel& cancel, Next&& next, Done&& done) {
  using lanes::kLanes;
  lanes::Block b{};
  alignas(PixelRun) unsigned char storage[kLanes][sizeof(PixelRun)];
  PixelRun* run[kLanes] = {};
  int slot[kLanes] = {};
  const lanes::Track track{R.laneRe.data(), R.laneIm.data(), R.laneJump.data(), options.rebase};
  auto base = [&R](const Orbit* o) { return o == &R.primary ? std::int64_t{0} : R.criticalBase; };
  // Whether the pixel's next step may be a plain one: its difference is in doubles and no table
  // step starts there for it.
  // (Where a table step is likely to start after it, the single-pixel path takes it too: a lane
  // that would leave after one step costs more than it saves.)
  auto plain = [&](const PixelRun& r) {
    if (r.p.small) return false;
    const std::size_t k = static_cast<std::size_t>(base(r.p.o) + r.p.m);
    const double norm = r.p.zr * r.p.zr + r.p.zi * r.p.zi;
    if (norm < R.laneJump[k]) return false;
    const double Z2 = R.laneRe[k] * R.laneRe[k] + R.laneIm[k] * R.laneIm[k];
    return k + 1 >= R.laneJump.size() || 4.0 * Z2 * norm >= R.laneJump[k + 1];
  };
  bool more = true, stopped = false;
  // Fills lane l: the single-pixel path takes its pixel (with one step first when `step`) until its
  // next step may be plain; a pixel that finishes makes room for the next one.
  auto fill = [&](int l, bool step) {
    for (;;) {
      if (run[l] == nullptr) {
        int i = 0, j = 0;
        if (!more || !(more = next(i, j, slot[l]))) return;
        if (cancel.Stopped()) {
          more = false;
          stopped = true;
          return;
        }
        run[l] = new (storage[l]) PixelRun(R, view, options, offsets.At(i, j));
        step = false;
      }
      PixelRun& r = *run[l];
      bool alive = !step || r.Advance(cancel);
      while (alive && !plain(r)) alive = r.Advance(cancel);
      if (alive) {
        const std::int64_t at = base(r.p.o);
        b.zr[l] = r.p.zr;
        b.zi[l] = r.p.zi;
        b.dcr[l] = r.p.dcRe;
        b.dci[l] = r.p.dcIm;
        b.index[l] = at + r.p.m;
        b.end[l] = at + r.p.o->last;
        b.left[l] = r.stop - r.n;
        b.steps[l] = 0;
        b.active[l] = ~std::uint64_t{0};
        return;
      }
      counts.Add(r.p);
      done(slot[l], r.Result());
      r.~PixelRun();
      run[l] = nullptr;
    }
  };
  for (int l = 0; l < kLanes; ++l) fill(l, false);
  for (;;) {
    bool any = false;
    for (int l = 0; l < kLanes; ++l) any = any || run[l] != nullptr;
    if (!any) break;
    lanes::Iterate(b, track, more ? kLanes / 2 : 0, 4096);
    if (cancel.Stopped()) stopped = true;
    for (int l = 0; l < kLanes; ++l) {
      if (run[l] == nullptr || b.active[l] != 0) continue;
      PixelRun& r = *run[l];
      r.p.zr = b.zr[l];
      r.p.zi = b.zi[l];
      r.p.m = b.index[l] - base(r.p.o);
      r.Took(b.steps[l]);
      if (stopped) {
        r.~PixelRun();
        run[l] = nullptr;
        continue;
      }
      fill(l, true);
    }
    if (stopped) {
      for (int l = 0; l < kLanes; ++l)
        if (run[l] != nullptr) {
          run[l]->~PixelRun();
          run[l] = nullptr;
        }
      break;
    }
  }
  return !stopped;
}

}  // namespace

DeepPixel DeepEngine::Iterate(int i, int j, const Cancel& cancel) const {
  if (helix_) return helix_->Pixel(i, j, cancel);
  PixelRun r(*ref_, view_, options_, Offsets{ri_, rj_, step_, shift_}.At(i, j), options_.errorCheck);
  while (r.Advance(cancel)) {
  }
  Counts{stepsTaken_, stepsSkipped_, tableSteps_}.Add(r.p);
  // A cycle the doubles repeat may be one that repels, which the true orbit leaves; an orbit that
  // a cycle drew in has its error shrinking on it.
  if (options_.errorCheck && !cancel.Stopped() && (r.byRepeat || (!r.proven && r.p.largestError > kMostError)))
    return Again(i, j);
  return r.Result();
}

DeepPixel DeepEngine::Again(int i, int j) const {
  suspects_.fetch_add(1, std::memory_order_relaxed);
  // The double-double path takes the pixel's offset from the reference's own pixel and step (with
  // their low parts): with orbits kept from another view, MPFR.
  const Reference& R = *ref_;
  const bool own = !R.primary.reLow.empty() && shift_.IsZero() && ri_ == R.ri && rj_ == R.rj && step_.m == R.step.m &&
                   step_.e == R.step.e;
  if (own) {
    double error = 0;
    const DeepPixel p = TwoDoublePixel(*ref_, view_, i, j, error);
    twoDouble_.fetch_add(1, std::memory_order_relaxed);
    if (!(error > kMostError)) return p;
  }
  redrawn_.fetch_add(1, std::memory_order_relaxed);
  return DirectPixel(view_, i, j);
}

bool DeepEngine::Pixels(const int* columns, const int* rows, std::size_t count, DeepPixel* out,
                        const Cancel& cancel) const {
  if (!Ready()) return false;
  if (!UsesLanes()) {
    for (std::size_t k = 0; k < count; ++k) {
      if (cancel.Stopped()) return false;
      out[k] = Iterate(columns[k], rows[k], cancel);
    }
    return !cancel.Stopped();
  }
  std::size_t at = 0;
  auto take = [&](int& i, int& j, int& slot) {
    if (at == count) return false;
    i = columns[at];
    j = rows[at];
    slot = static_cast<int>(at++);
    return true;
  };
  auto put = [&](int slot, const DeepPixel& p) { out[slot] = p; };
  return RunLanes(*ref_, Offsets{ri_, rj_, step_, shift_}, view_, options_, {stepsTaken_, stepsSkipped_, tableSteps_},
                  cancel, take, put) &&
         !cancel.Stopped();
}

bool DeepEngine::Compute(int x0, int y0, int w, int h, int sub, DeepPixel* out, const Cancel& cancel) const {
  if (helix_) return helix_->Compute(x0, y0, w, h, sub, out, options_.threads, cancel);
  if (!Ready() || w <= 0 || h <= 0 || sub < 1) return Ready();
  const int cols = (w + sub - 1) / sub, rows = (h + sub - 1) / sub;
  const int threads = std::clamp(options_.threads > 0 ? options_.threads : AvailableCpus(), 1, std::max(1, rows));
  std::atomic<int> next{0};
  std::atomic<bool> stopped{false};
  auto work = [&]() {
    if (UsesLanes()) {
      // The rows one after another through one block of lanes.
      int r = -1, c = cols;
      auto take = [&](int& i, int& j, int& slot) {
        if (c == cols) {
          r = next.fetch_add(1);
          c = 0;
        }
        if (r >= rows) return false;
        i = x0 + c * sub;
        j = y0 + r * sub;
        slot = r * cols + c++;
        return true;
      };
      auto put = [&](int slot, const DeepPixel& p) { out[slot] = p; };
      if (!RunLanes(*ref_, Offsets{ri_, rj_, step_, shift_}, view_, options_, {stepsTaken_, stepsSkipped_, tableSteps_},
                    cancel, take, put))
        stopped = true;
      return;
    }
    for (;;) {
      const int r = next.fetch_add(1);
      if (r >= rows) return;
      for (int c = 0; c < cols; ++c) {
        if (cancel.Stopped()) {
          stopped = true;
          return;
        }
        out[static_cast<std::size_t>(r) * cols + c] = Iterate(x0 + c * sub, y0 + r * sub, cancel);
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  return !stopped && !cancel.Stopped();
}

namespace {
bool SameView(const DeepView& a, const DeepView& b) {
  return a.kind == b.kind && a.left == b.left && a.top == b.top && a.step == b.step && a.paramRe == b.paramRe &&
         a.paramIm == b.paramIm && a.width == b.width && a.height == b.height && a.maxIter == b.maxIter;
}
}  // namespace

bool DeepPixels::Compute(const DeepView& view, int inside, int outside, const std::int16_t* scanX,
                         const std::int16_t* scanY, std::size_t count, std::uint8_t* out, const Cancel& cancel) {
  if (!engine_ || !SameView(view, last_)) {
    engine_.reset();
    auto engine = std::make_unique<DeepEngine>(view, options_, cancel);
    if (!engine->Ready()) return false;
    engine_ = std::move(engine);
    last_ = view;
  }
  std::vector<int> columns(count), rows(count);
  for (std::size_t k = 0; k < count; ++k) {
    columns[k] = scanX[k] - 2;
    rows[k] = scanY[k] - 2;
  }
  std::vector<DeepPixel> pixels(count);
  if (!engine_->Pixels(columns.data(), rows.data(), count, pixels.data(), cancel)) return false;
  for (std::size_t k = 0; k < count; ++k) out[k] = ColourNumber(pixels[k], inside, outside);
  return true;
}

std::uint8_t ColourNumber(const DeepPixel& p, int insideMethod, int outsideMethod) {
  EscapeView v;
  v.insideMethod = static_cast<u8>(insideMethod);
  v.outsideMethod = static_cast<u8>(outsideMethod);
  const auto colour = escape_detail::Colour(v, static_cast<std::int32_t>(p.count), p.zRe, p.zIm);
  return colour ? static_cast<std::uint8_t>(*colour & 0xFF) : 0;
}

DeepPixel DirectPixel(const DeepView& view, int i, int j, long precision) {
  if (view.kind == DeepKind::kHelix) return DirectHelixPixel(view, i, j, precision);
  const ParsedView p = ParseView(view, nullptr);
  const long prec = precision > 0 ? precision : p.precision + 64;
  Mp re(prec), im(prec), zr(prec), zi(prec), cr(prec), ci(prec), a(prec), b(prec);
  PointOf(p, i, j, prec, *re, *im);
  if (view.kind == DeepKind::kMandelbrot) {
    mpfr_set(*zr, **p.paramRe, MPFR_RNDN);
    mpfr_set(*zi, **p.paramIm, MPFR_RNDN);
    mpfr_set(*cr, *re, MPFR_RNDN);
    mpfr_set(*ci, *im, MPFR_RNDN);
  } else {
    mpfr_set(*zr, *re, MPFR_RNDN);
    mpfr_set(*zi, *im, MPFR_RNDN);
    mpfr_set(*cr, **p.paramRe, MPFR_RNDN);
    mpfr_set(*ci, **p.paramIm, MPFR_RNDN);
  }
  std::int64_t n = 0;
  for (;;) {
    mpfr_sqr(*a, *zr, MPFR_RNDN);
    mpfr_sqr(*b, *zi, MPFR_RNDN);
    mpfr_sub(*a, *a, *b, MPFR_RNDN);
    mpfr_mul(*b, *zr, *zi, MPFR_RNDN);
    mpfr_mul_2ui(*b, *b, 1, MPFR_RNDN);
    mpfr_add(*zr, *a, *cr, MPFR_RNDN);
    mpfr_add(*zi, *b, *ci, MPFR_RNDN);
    ++n;
    if (n >= view.maxIter) break;
    mpfr_sqr(*a, *zr, MPFR_RNDN);
    mpfr_sqr(*b, *zi, MPFR_RNDN);
    mpfr_add(*a, *a, *b, MPFR_RNDN);
    if (mpfr_cmp_ui(*a, 4) > 0) break;
  }
  return {n, mpfr_get_d(*zr, MPFR_RNDN), mpfr_get_d(*zi, MPFR_RNDN)};
}

}  // namespace velomi::deep
