/*
 * Turns keyframe views into the view of a given frame. The constructor parses the keyframes'
 * decimal text once into centres and widths at one shared precision. For a frame, SpotOf maps its
 * number through the easing to a segment and a fraction of it, PlaceOf interpolates width and
 * centre there, and FrameView writes the result back as decimal text. Nothing changes after
 * construction and a frame doesn't depend on the one before, so frames can be asked for in any
 * order.
 */
#include "movie/film_path.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "core/arith.h"
#include "engines/escape_time.h"

namespace velomi::movie {

// mpfr_init2 leaves the value NaN, so it is set to zero here to give a fresh Real a usable value.
Real::Real(mpfr_prec_t precision) {
  mpfr_init2(value_, precision);
  mpfr_set_zero(value_, 1);
}
// The copy takes the source's precision, so no digit is rounded away.
Real::Real(const Real& other) {
  mpfr_init2(value_, mpfr_get_prec(other.value_));
  mpfr_set(value_, other.value_, MPFR_RNDN);
}
Real& Real::operator=(const Real& other) {
  if (this != &other) {
    // mpfr_set_prec discards the value held, which is why self-assignment has to be ruled out
    // first.
    mpfr_set_prec(value_, mpfr_get_prec(other.value_));
    mpfr_set(value_, other.value_, MPFR_RNDN);
  }
  return *this;
}
Real::~Real() { mpfr_clear(value_); }

double Real::ToDouble() const { return mpfr_get_d(value_, MPFR_RNDN); }

namespace {

// Rounds to the precision `out` already has, so the caller picks the digits kept. Text that
// doesn't begin with a number gives zero, and whatever follows the number is ignored.
void Parse(const std::string& text, Real& out) { mpfr_strtofr(out.get(), text.c_str(), nullptr, 10, MPFR_RNDN); }

// Decimal text of a number with the significant digits that place it to a ten-billionth of `unit`
// (at least 17, at most what the precision holds).
std::string Text(const Real& r, const Real& unit) {
  const long most = static_cast<long>(static_cast<double>(mpfr_get_prec(r.get())) * 0.30103);
  // Binary exponents times log10(2) give decimal places. For -1.5 with a step of 1e-30 the
  // exponents are 1 and -99, so 100 * 0.30103 gives 30, and with 12 more, 42 digits. A number that
  // is its own unit gets 12, raised to 17.
  long digits = 17;
  if (!mpfr_zero_p(r.get()) && !mpfr_zero_p(unit.get()))
    digits = static_cast<long>(static_cast<double>(mpfr_get_exp(r.get()) - mpfr_get_exp(unit.get())) * 0.30103) + 12;
  digits = std::clamp(digits, 17L, std::max(17L, most));
  char* text = nullptr;
  if (mpfr_asprintf(&text, "%.*Re", static_cast<int>(digits - 1), r.get()) < 0 || !text) return "0";
  std::string out(text);
  // mpfr_asprintf allocates through MPFR's allocator, so the text must go back through
  // mpfr_free_str, not free.
  mpfr_free_str(text);
  return out;
}

// The bits that cover the deepest keyframe's step below the largest coordinate, and then some.
mpfr_prec_t PrecisionFor(const std::vector<view::View>& keys) {
  // Starts at 0, so steps of 1 or more never take the result below 128 bits. A step of 1e-30 has
  // exponent -99 and gives 227.
  long deepest = 0;
  for (const view::View& v : keys) {
    Real step(64);
    Parse(v.step, step);
    if (!mpfr_zero_p(step.get())) deepest = std::max(deepest, -static_cast<long>(mpfr_get_exp(step.get())));
  }
  return static_cast<mpfr_prec_t>(128 + deepest);
}

}  // namespace

// The three pieces meet without a jump. With ease 0.25 the top speed is 4/3: at u = 0.25 both the
// first curve and the line give 1/6, and at u = 0.75 both the line and the last curve give 5/6.
double EasedFraction(double u, double ease) {
  u = std::clamp(u, 0.0, 1.0);
  if (ease <= 0) return u;
  ease = std::min(ease, 0.5);
  const double top = 1.0 / (1.0 - ease);  // the even speed, so that the whole way is 1
  if (u < ease) return top * u * u / (2 * ease);
  if (u > 1 - ease) return 1 - top * (1 - u) * (1 - u) / (2 * ease);
  return top * (u - ease / 2);
}

// keys_ is declared before precision_, so PrecisionFor reads the keys after they have been moved
// in. At least two frames are kept because positions are divided by frames_ - 1.
FilmPath::FilmPath(std::vector<view::View> keys, std::vector<double> times, int frames, double easeFrames)
    : keys_(std::move(keys)), times_(std::move(times)), frames_(std::max(frames, 2)), precision_(PrecisionFor(keys_)) {
  if (times_.size() != keys_.size())
    for (std::size_t i = 0; i < keys_.size(); ++i) times_.push_back(static_cast<double>(i));
  // The ease as a share of the film: 30 frames of 151 give 0.2, while 30 of 61 would give 0.5 and
  // are held to 0.25.
  ease_ = std::clamp(easeFrames / (frames_ - 1), 0.0, 0.25);
  const mpfr_prec_t p = precision_;
  for (const view::View& v : keys_) {
    Place place(p);
    Real left(p), top(p), step(p), half(p);
    Parse(v.left, left);
    Parse(v.top, top);
    Parse(v.step, step);
    // The region runs from left to left + width * step, and from top down by height * step.
    mpfr_mul_si(place.width.get(), step.get(), v.width, MPFR_RNDN);
    // With left -2.5, step 0.005 and width 640 the region is 3.2 wide, so the centre is at -2.5 +
    // 1.6 = -0.9. Halving by a power of two adds no rounding.
    mpfr_div_2ui(half.get(), place.width.get(), 1, MPFR_RNDN);
    mpfr_add(place.x.get(), left.get(), half.get(), MPFR_RNDN);
    mpfr_mul_si(half.get(), step.get(), v.height, MPFR_RNDN);
    mpfr_div_2ui(half.get(), half.get(), 1, MPFR_RNDN);
    mpfr_sub(place.y.get(), top.get(), half.get(), MPFR_RNDN);
    // Real declares its own copying and so has no move; this copies the three numbers.
    places_.push_back(std::move(place));
  }
}

FrameSpot FilmPath::SpotOf(int frame) const {
  FrameSpot spot;
  const int segments = Keys() - 1;
  const double u = static_cast<double>(std::clamp(frame, 0, frames_ - 1)) / (frames_ - 1);
  const double first = times_.front(), last = times_.back();
  const double at = first + EasedFraction(u, ease_) * (last - first);
  // The last frame is pinned to the last keyframe, so rounding in the easing can't leave it just
  // short.
  if (frame >= frames_ - 1 || at >= last) {
    spot.segment = segments - 1;
    spot.along = 1;
    spot.fieldsKey = segments;
    return spot;
  }
  // A time equal to a keyframe's own belongs to the segment that starts there. With times 0, 1, 2
  // and a position of 1.2, i becomes 1 and the fraction 0.2.
  int i = 0;
  while (i + 1 < segments && times_[static_cast<std::size_t>(i + 1)] <= at) ++i;
  const double from = times_[static_cast<std::size_t>(i)], to = times_[static_cast<std::size_t>(i + 1)];
  spot.segment = i;
  spot.along = to > from ? std::clamp((at - from) / (to - from), 0.0, 1.0) : 1.0;
  spot.fieldsKey = spot.along >= 1 ? i + 1 : i;
  return spot;
}

Place FilmPath::PlaceOf(int frame) const {
  const FrameSpot spot = SpotOf(frame);
  const Place& a = places_[static_cast<std::size_t>(spot.segment)];
  const Place& b = places_[static_cast<std::size_t>(spot.segment + 1)];
  const mpfr_prec_t p = precision_;
  Place out(p);
  // At either end the keyframe's place is returned untouched, without the rounding of log and exp.
  if (spot.along >= 1) return b;
  if (spot.along <= 0) return a;
  Real along(p), logRatio(p), t(p), fraction(p);
  mpfr_set_d(along.get(), spot.along, MPFR_RNDN);
  // w = wa * (wb / wa)^along
  mpfr_div(logRatio.get(), b.width.get(), a.width.get(), MPFR_RNDN);
  // Interpolating the logarithm makes equal steps of `along` multiply the width by equal factors.
  // From width 4 to 1, halfway gives 2, and the centre has then gone (2 - 4) / (1 - 4) = 2/3 of
  // its way.
  mpfr_log(logRatio.get(), logRatio.get(), MPFR_RNDN);
  mpfr_mul(t.get(), logRatio.get(), along.get(), MPFR_RNDN);
  mpfr_exp(out.width.get(), t.get(), MPFR_RNDN);
  mpfr_mul(out.width.get(), out.width.get(), a.width.get(), MPFR_RNDN);
  // (w - wa) / (wb - wa) = expm1(along * ln r) / expm1(ln r), which tends to `along` as r tends to 1.
  if (mpfr_zero_p(logRatio.get())) {
    mpfr_set(fraction.get(), along.get(), MPFR_RNDN);
  } else {
    // The numerator must be taken first, since t is then overwritten with the denominator. expm1
    // keeps the digits that exp minus 1 would lose when the two widths are nearly equal.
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

view::View FilmPath::FrameView(int frame, int width, int height, LimitRule limit) const {
  const FrameSpot spot = SpotOf(frame);
  view::View v = keys_[static_cast<std::size_t>(spot.fieldsKey)];
  const view::View& a = keys_[static_cast<std::size_t>(spot.segment)];
  const view::View& b = keys_[static_cast<std::size_t>(spot.segment + 1)];
  v.ifs.reset();
  const mpfr_prec_t p = precision_;
  // Keeping the keyframe's own text avoids a round trip through centre and width, which could
  // alter its last digits.
  if ((spot.along <= 0 || spot.along >= 1) && v.width == width && v.height == height) {
    // At a keyframe of the film's own size, the keyframe itself.
  } else {
    const Place place = PlaceOf(frame);
    Real step(p), left(p), top(p), half(p);
    // The film's width fixes the step and its height only decides how much is seen above and below
    // the centre. A place 3.2 wide at 1920 x 1080 spans 1.8 vertically.
    mpfr_div_si(step.get(), place.width.get(), width, MPFR_RNDN);
    mpfr_div_2ui(half.get(), place.width.get(), 1, MPFR_RNDN);
    mpfr_sub(left.get(), place.x.get(), half.get(), MPFR_RNDN);
    mpfr_mul_si(half.get(), step.get(), height, MPFR_RNDN);
    mpfr_div_2ui(half.get(), half.get(), 1, MPFR_RNDN);
    mpfr_add(top.get(), place.y.get(), half.get(), MPFR_RNDN);
    v.left = Text(left, step);
    v.top = Text(top, step);
    v.step = Text(step, step);
  }
  v.width = width;
  v.height = height;
  // Between two views of one type the parameter moves evenly (a Julia constant morphs).
  if (spot.along > 0 && spot.along < 1 && a.type == b.type) {
    const auto move = [&](const std::string& fromText, const std::string& toText) {
      Real from(p), to(p), along(p);
      Parse(fromText, from);
      Parse(toText, to);
      mpfr_set_d(along.get(), spot.along, MPFR_RNDN);
      mpfr_sub(to.get(), to.get(), from.get(), MPFR_RNDN);
      mpfr_mul(to.get(), to.get(), along.get(), MPFR_RNDN);
      mpfr_add(from.get(), from.get(), to.get(), MPFR_RNDN);
      return Text(from, from);
    };
    v.paramRe = move(a.paramRe, b.paramRe);
    v.paramIm = move(a.paramIm, b.paramIm);
  }
  // Must follow the writing of v.step, as the limit comes from this frame's step. Under kKeys the
  // limit stays that of the fieldsKey keyframe and so changes in jumps.
  if (limit == LimitRule::kAuto) v.maxIter = AutomaticLimit(view::DecimalToDouble(v.step).value_or(0));
  return v;
}

std::vector<std::string> FilmPath::FrameLines(int frame, int width, int height, LimitRule limit) const {
  return view::DefinitionLines(FrameView(frame, width, height, limit));
}

int AutomaticLimit(double step) { return IterationLimitForStep(step); }

}  // namespace velomi::movie
