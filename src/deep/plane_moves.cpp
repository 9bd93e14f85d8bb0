/*
 * Carries out pans, zooms and plane comparisons on decimal texts by reading them into MPFR
 * numbers, calculating there and printing the results back as text. The step's binary exponent is
 * found first, because it sets the precision with which the corner and step are then read. Nothing
 * is kept between calls, and a text that cannot be used leaves as a DeepViewError naming its
 * field.
 */
#include "deep/plane_moves.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>

#include "deep/deep_engine.h"
#include "deep/mp.h"
#include "deep/program_view.h"
#include "view/view.h"

namespace velomi::deep {

namespace {

void Read(const std::string& text, const char* field, mpfr_ptr out) {
  if (text.size() > kMostDigits) throw DeepViewError{DeepProblem::kTooManyDigits, field};
  if (!view::IsDecimal(text)) throw DeepViewError{DeepProblem::kNotANumber, field};
  const std::string plain = text[0] == '+' ? text.substr(1) : text;
  // An exponent beyond MPFR's range parses but gives an infinity, which is refused here too.
  if (mpfr_set_str(out, plain.c_str(), 10, MPFR_RNDN) != 0 || !mpfr_number_p(out))
    throw DeepViewError{DeepProblem::kNotANumber, field};
}

// The binary exponent of a step text (0 for a step of 0).
long StepExponent(const std::string& step) {
  Mp s(64);
  Read(step, "step", *s);
  // A zero has no exponent to ask for, so it must be refused before mpfr_get_exp.
  if (mpfr_zero_p(*s)) throw DeepViewError{DeepProblem::kStepNotPositive, "step"};
  return mpfr_get_exp(*s);
}

// Bits that place a point of the plane (coordinates up to 2^24) to 2^-64 of a step of 2^exponent.
long PrecisionBelow(long exponent) { return std::max<long>(64, -exponent + 24 + 64); }

// Splitting v into m 2^e keeps the logarithm finite where v itself would underflow a double, as
// 1e-1000 does.
double Log10Of(mpfr_srcptr v) {
  long e = 0;
  const double m = mpfr_get_d_2exp(&e, v, MPFR_RNDN);
  return std::log10(std::fabs(m)) + static_cast<double>(e) * std::log10(2.0);
}

// Fixed-point text with `decimals` decimals, trailing zeros of the fraction dropped.
std::string Fixed(mpfr_srcptr v, int decimals) {
  char* out = nullptr;
  mpfr_asprintf(&out, "%.*Rf", decimals, v);
  std::string text = out;
  mpfr_free_str(out);
  // Without a point the zeros are part of the integer: 100 must not become 1.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // A tiny negative value rounds to -0.000 and is trimmed to -0.
  if (text == "-0") text = "0";
  return text;
}

// Decimals that place a point to 10^-extra of a step whose log10 is `log10Step`.
int DecimalsFor(double log10Step, int extra) { return std::max(1, static_cast<int>(std::ceil(-log10Step)) + extra); }

}  // namespace

Plane PlaneOfDoubles(double left, double top, double step) {
  return {ExactText(left), ExactText(top), ExactText(step)};
}

Plane MovedPlane(const Plane& p, double fromX, double fromY, double toX, double toY, double scale) {
  // Zooming in needs bits for the smaller new step: a scale of 0.25 adds two. Zooming out takes
  // none away, as the old step is still used.
  const long precision = PrecisionBelow(StepExponent(p.step) + std::min(0, std::ilogb(scale)));
  Mp left(precision), top(precision), step(precision), moved(precision), t(precision);
  Read(p.left, "left", *left);
  Read(p.top, "top", *top);
  Read(p.step, "step", *step);
  mpfr_mul_d(*moved, *step, scale, MPFR_RNDN);
  // left' = left + (fromX + 2) step - (toX + 2) step';  top' = top - (fromY + 2) step + (toY + 2) step'.
  mpfr_mul_d(*t, *step, fromX + 2, MPFR_RNDN);
  // left is now the point under fromX; the subtraction below steps back from it by toX + 2 new
  // steps.
  mpfr_add(*left, *left, *t, MPFR_RNDN);
  mpfr_mul_d(*t, *moved, toX + 2, MPFR_RNDN);
  mpfr_sub(*left, *left, *t, MPFR_RNDN);
  mpfr_mul_d(*t, *step, fromY + 2, MPFR_RNDN);
  mpfr_sub(*top, *top, *t, MPFR_RNDN);
  mpfr_mul_d(*t, *moved, toY + 2, MPFR_RNDN);
  mpfr_add(*top, *top, *t, MPFR_RNDN);
  // A new step of 3e-5 has log10 near -4.5, which gives 5 + 10 = 15 decimals.
  const int decimals = DecimalsFor(Log10Of(*moved), 10);
  Plane out{Fixed(*left, decimals), Fixed(*top, decimals), p.step};
  // A pure pan keeps the step's text as it was, so repeated pans never round it.
  if (scale != 1) {
    char* stepText = nullptr;
    mpfr_asprintf(&stepText, "%.19Re", *moved);
    out.step = stepText;
    mpfr_free_str(stepText);
    // Trailing zeros of the significand say nothing.
    const std::size_t e = out.step.find('e');
    // The cut stops at the point at the latest: 2.5000e-01 becomes 2.5e-01, and 1.0000e-05 becomes
    // 1e-05.
    std::size_t end = e;
    while (out.step[end - 1] == '0') --end;
    if (out.step[end - 1] == '.') --end;
    out.step.erase(end, e - end);
  }
  return out;
}

PlaneOffset OffsetBetween(const Plane& from, const Plane& to) {
  // The finer of the two steps decides the precision for both planes.
  const long precision = PrecisionBelow(std::min(StepExponent(from.step), StepExponent(to.step)));
  Mp fromLeft(precision), fromTop(precision), fromStep(precision), toLeft(precision), toTop(precision),
      toStep(precision), t(precision);
  Read(from.left, "left", *fromLeft);
  Read(from.top, "top", *fromTop);
  Read(from.step, "step", *fromStep);
  Read(to.left, "left", *toLeft);
  Read(to.top, "top", *toTop);
  Read(to.step, "step", *toStep);
  PlaneOffset o;
  // The corners may agree in far more digits than a double holds, so they are subtracted in MPFR
  // and only the quotient is rounded to a double.
  mpfr_sub(*t, *toLeft, *fromLeft, MPFR_RNDN);
  mpfr_div(*t, *t, *fromStep, MPFR_RNDN);
  o.dx = mpfr_get_d(*t, MPFR_RNDN);
  // Reversed against dx because rows run downwards while top grows upwards.
  mpfr_sub(*t, *fromTop, *toTop, MPFR_RNDN);
  mpfr_div(*t, *t, *fromStep, MPFR_RNDN);
  o.dy = mpfr_get_d(*t, MPFR_RNDN);
  mpfr_div(*t, *toStep, *fromStep, MPFR_RNDN);
  o.ratio = mpfr_get_d(*t, MPFR_RNDN);
  return o;
}

void PointTexts(const Plane& p, double px, double py, std::string& re, std::string& im) {
  const long precision = PrecisionBelow(StepExponent(p.step));
  Mp left(precision), top(precision), step(precision), t(precision);
  Read(p.left, "left", *left);
  Read(p.top, "top", *top);
  Read(p.step, "step", *step);
  // left and top are moved in place from the corner to the pixel's point.
  mpfr_mul_d(*t, *step, px + 2, MPFR_RNDN);
  mpfr_add(*left, *left, *t, MPFR_RNDN);
  mpfr_mul_d(*t, *step, py + 2, MPFR_RNDN);
  mpfr_sub(*top, *top, *t, MPFR_RNDN);
  const int decimals = DecimalsFor(Log10Of(*step), 3);
  re = Fixed(*left, decimals);
  im = Fixed(*top, decimals);
}

double Log10Step(const Plane& p) {
  Mp s(64);
  Read(p.step, "step", *s);
  // Log10Of drops the sign, so a negative step has to be caught here.
  if (mpfr_sgn(*s) <= 0) throw DeepViewError{DeepProblem::kStepNotPositive, "step"};
  return Log10Of(*s);
}

}  // namespace velomi::deep
