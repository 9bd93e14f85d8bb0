/*
 * Turns the program's record of doubles into the texts the deep engine reads. DeepViewOf(s) builds
 * the base view from exact expansions; the two functions that also take a source start from it and
 * put the source's own texts over some or all of its numbers.
 */
#include "deep/program_view.h"

#include <cstdio>

#include "core/kinds.h"

namespace velomi::deep {

std::optional<DeepKind> DeepKindOf(i16 fractalType) {
  switch (KindOf(fractalType).shape) {
    case EscapeShape::kMandelbrot: return DeepKind::kMandelbrot;
    case EscapeShape::kJulia: return DeepKind::kJulia;
    case EscapeShape::kDoubleHelix: return DeepKind::kHelix;
    default: return std::nullopt;
  }
}

std::string ExactText(double v) {
  // A double has at most 767 significant decimal digits; its exact text is that long at most.
  char text[1100];
  // 801 significant digits are more than any double needs, so nothing is rounded; 0.5 ends up as
  // 5e-01.
  std::snprintf(text, sizeof text, "%.800e", v);
  std::string t = text;
  // Trailing zeros of the significand say nothing.
  const std::size_t e = t.find('e');
  // For zero the trimming stops at the point, leaving 0e+00.
  std::size_t end = e;
  while (end > 0 && t[end - 1] == '0') --end;
  if (end > 0 && t[end - 1] == '.') --end;
  return t.substr(0, end) + t.substr(e);
}

DeepView DeepViewOf(const ProgramState& s) {
  const auto text = [](double v) { return ExactText(v); };
  DeepView v;
  v.kind = DeepKindOf(s.fractalType).value_or(DeepKind::kMandelbrot);
  v.left = text(s.left);
  v.top = text(s.top);
  v.step = text(s.step);
  // A pick counts for the Julia kind alone; other kinds keep the parameter fields.
  const bool picked = v.kind == DeepKind::kJulia && s.juliaPicked;
  v.paramRe = text(picked ? s.cRe : s.paramRe);
  v.paramIm = text(picked ? s.cIm : s.paramIm);
  v.width = s.width;
  v.height = s.height;
  v.maxIter = s.maxIter;
  return v;
}

DeepView DeepViewOf(const view::View& source, const ProgramState& s) {
  DeepView v = DeepViewOf(s);
  const auto pick = [](const std::string& text, double field, std::string& out) {
    // For a field of 0.1 the text 0.1 keeps the double's exact expansion, while a text with
    // further digits replaces it.
    if (view::ShortestDecimal(field) != text) out = text;
  };
  pick(source.left, s.left, v.left);
  pick(source.top, s.top, v.top);
  pick(source.step, s.step, v.step);
  // A picked constant lives only in the record, so the source's parameter must not overwrite it.
  if (!(v.kind == DeepKind::kJulia && s.juliaPicked)) {
    pick(source.paramRe, s.paramRe, v.paramRe);
    pick(source.paramIm, s.paramIm, v.paramIm);
  }
  if (view::LimitBeyondField(source)) v.maxIter = source.maxIter;
  return v;
}

// Takes the source's texts without comparing them with the doubles.
DeepView TextsOf(const view::View& source, const ProgramState& s) {
  DeepView v = DeepViewOf(s);
  v.left = source.left;
  v.top = source.top;
  v.step = source.step;
  if (!(v.kind == DeepKind::kJulia && s.juliaPicked)) {
    v.paramRe = source.paramRe;
    v.paramIm = source.paramIm;
  }
  if (view::LimitBeyondField(source)) v.maxIter = source.maxIter;
  return v;
}

}  // namespace velomi::deep
