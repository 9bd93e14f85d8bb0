#include "movie/film_path.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "core/arith.h"

namespace velomi::movie {

Real::Real(mpfr_prec_t precision) {
  mpfr_init2(value_, precision);
  mpfr_set_zero(value_, 1);
}
Real::Real(const Real& other) {
  mpfr_init2(value_, mpfr_get_prec(other.value_));
  mpfr_set(value_, other.value_, MPFR_RNDN);
}
Real& Real::operator=(const Real& other) {
  if (this != &other) {
    mpfr_set_prec(value_, mpfr_get_prec(other.value_));
    mpfr_set(value_, other.value_, MPFR_RNDN);
  }
  return *this;
}
Real::~Real() { mpfr_clear(value_); }

double Real::ToDouble() const { return mpfr_get_d(value_, MPFR_RNDN); }

std::string Real::Fixed(int decimals) const {
  char* text = nullptr;
  if (mpfr_asprintf(&text, "%.*RNf", decimals, value_) < 0 || !text) return "0";
  std::string out(text);
  mpfr_free_str(text);
  if (out.size() > 1 && out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

namespace {

// The lines of a view, by their place (0-based).
enum Line : std::size_t {
  kTitle = 0,
  kType,
  kLeft,
  kTop,
  kStep,
  kInside,
  kOutside,
  kWidth,
  kHeight,
  kPalette,
  kParamRe,
  kParamIm,
  kLimit,
  kLineCount
};
// A view's line as the reader reads it: its first 20 characters.
constexpr std::size_t kLineCut = 20;
// A real line is written with 18 decimals, then cut to 20 characters.
constexpr int kDecimals = 18;

std::string Cut(std::string text) {
  if (text.size() > kLineCut) text.resize(kLineCut);
  return text;
}

void Parse(const std::string& line, Real& out) {
  const std::string text = Cut(line);
  mpfr_strtofr(out.get(), text.c_str(), nullptr, 10, MPFR_RNDN);
}

long Whole(const std::string& line) { return std::strtol(Cut(line).c_str(), nullptr, 10); }

// The bits that cover the deepest keyframe's step below the largest coordinate, and then some.
mpfr_prec_t PrecisionFor(const std::vector<std::vector<std::string>>& keys) {
  long deepest = 0;
  for (const auto& lines : keys) {
    Real step(64);
    Parse(lines[kStep], step);
    if (!mpfr_zero_p(step.get())) deepest = std::max(deepest, -static_cast<long>(mpfr_get_exp(step.get())));
  }
  return static_cast<mpfr_prec_t>(128 + deepest);
}

}  // namespace

double EasedFraction(double u, double ease) {
  u = std::clamp(u, 0.0, 1.0);
  if (ease <= 0) return u;
  ease = std::min(ease, 0.5);
  const double top = 1.0 / (1.0 - ease);  // the even speed, so that the whole way is 1
  if (u < ease) return top * u * u / (2 * ease);
  if (u > 1 - ease) return 1 - top * (1 - u) * (1 - u) / (2 * ease);
  return top * (u - ease / 2);
}

FilmPath::FilmPath(std::vector<std::vector<std::string>> keys, int frames, double easeFrames)
    : keys_(std::move(keys)), frames_(std::max(frames, 2)), precision_(PrecisionFor(keys_)) {
  for (auto& lines : keys_) lines.resize(kLineCount);
  ease_ = std::clamp(easeFrames / (frames_ - 1), 0.0, 0.25);
  const mpfr_prec_t p = precision_;
  for (const auto& lines : keys_) {
    Place place(p);
    Real left(p), top(p), step(p), half(p);
    Parse(lines[kLeft], left);
    Parse(lines[kTop], top);
    Parse(lines[kStep], step);
    // The region runs from left to left + width * step, and from top down by height * step.
    mpfr_mul_si(place.width.get(), step.get(), Whole(lines[kWidth]), MPFR_RNDN);
    mpfr_div_2ui(half.get(), place.width.get(), 1, MPFR_RNDN);
    mpfr_add(place.x.get(), left.get(), half.get(), MPFR_RNDN);
    mpfr_mul_si(half.get(), step.get(), Whole(lines[kHeight]), MPFR_RNDN);
    mpfr_div_2ui(half.get(), half.get(), 1, MPFR_RNDN);
    mpfr_sub(place.y.get(), top.get(), half.get(), MPFR_RNDN);
    places_.push_back(std::move(place));
  }
}

FrameSpot FilmPath::SpotOf(int frame) const {
  FrameSpot spot;
  const int segments = Keys() - 1;
  const double u = static_cast<double>(std::clamp(frame, 0, frames_ - 1)) / (frames_ - 1);
  const double x = EasedFraction(u, ease_) * segments;
  if (frame >= frames_ - 1 || x >= segments) {
    spot.segment = segments - 1;
    spot.along = 1;
    spot.fieldsKey = segments;
    return spot;
  }
  spot.segment = std::clamp(static_cast<int>(std::floor(x)), 0, segments - 1);
  spot.along = std::clamp(x - spot.segment, 0.0, 1.0);
  spot.fieldsKey = spot.segment;
  return spot;
}

Place FilmPath::PlaceOf(int frame) const {
  const FrameSpot spot = SpotOf(frame);
  const Place& a = places_[static_cast<std::size_t>(spot.segment)];
  const Place& b = places_[static_cast<std::size_t>(spot.segment + 1)];
  const mpfr_prec_t p = precision_;
  Place out(p);
  if (spot.along >= 1) return b;
  if (spot.along <= 0) return a;
  Real along(p), logRatio(p), t(p), fraction(p);
  mpfr_set_d(along.get(), spot.along, MPFR_RNDN);
  // w = wa * (wb / wa)^along
  mpfr_div(logRatio.get(), b.width.get(), a.width.get(), MPFR_RNDN);
  mpfr_log(logRatio.get(), logRatio.get(), MPFR_RNDN);
  mpfr_mul(t.get(), logRatio.get(), along.get(), MPFR_RNDN);
  mpfr_exp(out.width.get(), t.get(), MPFR_RNDN);
  mpfr_mul(out.width.get(), out.width.get(), a.width.get(), MPFR_RNDN);
  // (w - wa) / (wb - wa) = expm1(along * ln r) / expm1(ln r), which tends to `along` as r tends to 1.
  if (mpfr_zero_p(logRatio.get())) {
    mpfr_set(fraction.get(), along.get(), MPFR_RNDN);
  } else {
    mpfr_expm1(fraction.get(), t.get(), MPFR_RNDN);
    mpfr_expm1(t.get(), logRatio.get(), MPFR_RNDN);
    mpfr_div(fraction.get(), fraction.get(), t.get(), MPFR_RNDN);
  }
  const auto move = [&](const Real& from, const Real& to, Real& into) {
    mpfr_sub(t.get(), to.get(), from.get(), MPFR_RNDN);
    mpfr_mul(t.get(), t.get(), fraction.get(), MPFR_RNDN);
    mpfr_add(into.get(), from.get(), t.get(), MPFR_RNDN);
  };
  move(a.x, b.x, out.x);
  move(a.y, b.y, out.y);
  return out;
}

std::vector<std::string> FilmPath::FrameLines(int frame, int width, int height, LimitRule limit) const {
  const FrameSpot spot = SpotOf(frame);
  std::vector<std::string> lines = keys_[static_cast<std::size_t>(spot.fieldsKey)];
  const Place place = PlaceOf(frame);
  const mpfr_prec_t p = precision_;
  Real step(p), left(p), top(p), half(p);
  mpfr_div_si(step.get(), place.width.get(), width, MPFR_RNDN);
  mpfr_div_2ui(half.get(), place.width.get(), 1, MPFR_RNDN);
  mpfr_sub(left.get(), place.x.get(), half.get(), MPFR_RNDN);
  mpfr_mul_si(half.get(), step.get(), height, MPFR_RNDN);
  mpfr_div_2ui(half.get(), half.get(), 1, MPFR_RNDN);
  mpfr_add(top.get(), place.y.get(), half.get(), MPFR_RNDN);
  lines[kLeft] = Cut(left.Fixed(kDecimals));
  lines[kTop] = Cut(top.Fixed(kDecimals));
  lines[kStep] = Cut(step.Fixed(kDecimals));
  lines[kWidth] = std::to_string(width);
  lines[kHeight] = std::to_string(height);
  // Between two views of one type the parameter moves evenly (a Julia constant morphs).
  const auto& a = keys_[static_cast<std::size_t>(spot.segment)];
  const auto& b = keys_[static_cast<std::size_t>(spot.segment + 1)];
  if (spot.along > 0 && spot.along < 1 && Whole(a[kType]) == Whole(b[kType])) {
    for (std::size_t line : {kParamRe, kParamIm}) {
      Real from(p), to(p), along(p);
      Parse(a[line], from);
      Parse(b[line], to);
      mpfr_set_d(along.get(), spot.along, MPFR_RNDN);
      mpfr_sub(to.get(), to.get(), from.get(), MPFR_RNDN);
      mpfr_mul(to.get(), to.get(), along.get(), MPFR_RNDN);
      mpfr_add(from.get(), from.get(), to.get(), MPFR_RNDN);
      lines[line] = Cut(from.Fixed(kDecimals));
    }
  }
  if (limit == LimitRule::kAuto) {
    const std::optional<Ext> parsed = ParseReal(lines[kStep]);
    lines[kLimit] = std::to_string(AutomaticLimit(parsed ? Store(*parsed) : 0.0));
  }
  return lines;
}

int AutomaticLimit(double step) {
  const auto r = NearestChecked(0.07_x / X(step) + 60.0_x);
  return (r && *r < 1000) ? Low16(*r) : 1000;
}

}  // namespace velomi::movie
