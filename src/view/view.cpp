// The view and the program's record.
#include "view/view.h"

#include <algorithm>
#include <cmath>

#include "cli/messages.h"
#include "cli/view_tools.h"
#include "core/arith.h"
#include "core/startup.h"
#include "engines/escape_pixel.h"
#include "engines/ifs_table.h"
#include "storage/definition_file.h"

namespace velomi::view {

namespace {

constexpr std::size_t kLineCapacity = 20;
constexpr int kFidDecimals = 18;

// A number line of a .fid as the program reads it: a complete number that gives a finite double,
// else 0.
double RealValue(const std::string& line) {
  const std::optional<Ext> v = ParseReal(line);
  if (!v) return 0;
  const double d = Store(*v);
  return std::isfinite(d) ? d : 0;
}

std::int32_t IntegerValue(const std::string& line) { return ParseInteger(line).value_or(0); }

int Low8(std::int32_t v) { return static_cast<int>(static_cast<std::uint32_t>(v) & 0xFFu); }

bool SameIfs(const std::optional<IfsTable>& a, const std::optional<IfsTable>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || a->cell == b->cell;
}

// The table an IFS kind draws without one of its own.
IfsTable PresetOf(int type) {
  ProgramState t;
  LoadIfsPreset(t, static_cast<i16>(IsVariantCode(type) ? type - kVariantOffset : type));
  return t.ifs;
}

// Significant digits of decimal text (leading and trailing zeros of the digits not counted).
struct Digits {
  std::string digits;   // the significant digits
  long long point = 0;  // the value is 0.digits × 10^point
};

Digits SignificantDigitsOf(const std::string& text) {
  Digits d;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  long long beforePoint = 0;
  bool point = false;
  long long leadingFractionZeros = 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      point = true;
      continue;
    }
    if (d.digits.empty() && text[i] == '0') {
      if (point) ++leadingFractionZeros;
      continue;
    }
    d.digits.push_back(text[i]);
    if (!point) ++beforePoint;
  }
  long long exponent = 0;
  if (i < text.size()) {
    // Exponents beyond any text the file limit admits are clamped; such numbers are lost anyway.
    const std::string e = text.substr(i + 1);
    exponent = std::clamp(std::strtoll(e.c_str(), nullptr, 10), -1000000000LL, 1000000000LL);
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  d.point = (beforePoint > 0 ? beforePoint : -leadingFractionZeros) + exponent;
  return d;
}

bool SameValue(const std::string& a, const std::string& b) {
  const Digits x = SignificantDigitsOf(a), y = SignificantDigitsOf(b);
  if (x.digits.empty() || y.digits.empty()) return x.digits.empty() && y.digits.empty();
  return x.digits == y.digits && x.point == y.point && (a[0] == '-') == (b[0] == '-');
}

// The text in the form of a .fid line (18 decimals, cut to 20 characters) when that form holds
// its value exactly.
std::optional<std::string> ExactLine(const std::string& text) {
  const Digits d = SignificantDigitsOf(text);
  if (d.point > static_cast<long long>(kLineCapacity)) return std::nullopt;
  const long long decimals = static_cast<long long>(d.digits.size()) - d.point;
  if (decimals > kFidDecimals) return std::nullopt;
  std::string whole, fraction;
  if (d.point > 0) {
    whole = d.digits.substr(0, std::min<std::size_t>(d.digits.size(), static_cast<std::size_t>(d.point)));
    whole.resize(static_cast<std::size_t>(d.point), '0');
    if (d.digits.size() > whole.size()) fraction = d.digits.substr(whole.size());
  } else {
    whole = "0";
    fraction = std::string(static_cast<std::size_t>(-d.point), '0') + d.digits;
  }
  fraction.resize(kFidDecimals, '0');
  std::string line = (text[0] == '-' ? "-" : "") + whole + "." + fraction;
  if (line.size() > kLineCapacity) {
    if (line.find_first_not_of('0', kLineCapacity) != std::string::npos || line.find('.') >= kLineCapacity)
      return std::nullopt;
    line.resize(kLineCapacity);
  }
  return line;
}

// The .fid line of a number of the view: the program's own line of its double when the text says
// no more than that double (its shortest decimal), else the text itself in the line's form where
// that holds it exactly (so a line read from a .fid is written back as it stood), else the line of
// the double.
std::string RealLine(const std::string& text) {
  const std::optional<double> d = DecimalToDouble(text);
  if (d && ShortestDecimal(*d) != text)
    if (std::optional<std::string> exact = ExactLine(text)) return *exact;
  return FixedText(d.value_or(0), kFidDecimals, kLineCapacity);
}

// The text of a number line of a .fid: the line as it stands when it is decimal text the program
// reads as a finite number (leading blanks dropped), else the shortest decimal of what it reads.
std::string LineDecimal(const std::string& line, double value) {
  const std::string text = line.substr(std::min(line.find_first_not_of(' '), line.size()));
  const std::optional<double> d = DecimalToDouble(text);
  if (d && DoubleBits(*d) == DoubleBits(value)) return text;
  return ShortestDecimal(value);
}

// How many significant digits of `text` a .fid line of it drops: those beyond the line's last
// decimal place, or all when the line reads back as another number.
int DigitsLost(const std::string& text) {
  const std::string line = RealLine(text);
  if (SameValue(line, text)) return 0;
  const Digits want = SignificantDigitsOf(text);
  // The view says no more than its double: the .fid loses nothing when it gives that double back.
  const std::optional<double> d = DecimalToDouble(text);
  if (d && ShortestDecimal(*d) == text && DoubleBits(RealValue(line)) == DoubleBits(*d)) return 0;
  const auto point = line.find('.');
  const long long decimals = point == std::string::npos ? 0 : static_cast<long long>(line.size() - point - 1);
  // Digit k (from 1) of `want` stands at decimal place k - point.
  const long long kept = std::clamp(decimals + want.point, 0LL, static_cast<long long>(want.digits.size()));
  const long long lost = static_cast<long long>(want.digits.size()) - kept;
  return static_cast<int>(std::max(1LL, std::min(lost, 1LL << 30)));
}

}  // namespace

bool operator==(const View& a, const View& b) {
  return a.type == b.type && a.title == b.title && a.left == b.left && a.top == b.top && a.step == b.step &&
         a.paramRe == b.paramRe && a.paramIm == b.paramIm && a.width == b.width && a.height == b.height &&
         a.maxIter == b.maxIter && a.inside == b.inside && a.outside == b.outside && a.palette == b.palette &&
         SameIfs(a.ifs, b.ifs);
}

bool LimitBeyondField(const View& v) { return v.maxIter > kFieldLimit; }

View ViewOf(const ProgramState& s) {
  View v;
  const std::vector<std::string> lines = ViewLines(s);
  v.type = IntegerValue(lines[1]);
  v.title = s.enteredName.str();
  v.left = ShortestDecimal(s.left);
  v.top = ShortestDecimal(s.top);
  v.step = ShortestDecimal(s.step);
  const bool mandelbrot = IsKind(s.fractalType, kMandelbrot);
  v.paramRe = ShortestDecimal(mandelbrot ? s.paramRe : s.cRe);
  v.paramIm = ShortestDecimal(mandelbrot ? s.paramIm : s.cIm);
  v.width = s.width;
  v.height = s.height;
  v.maxIter = s.maxIter;
  v.inside = s.insideMethod;
  v.outside = s.outsideMethod;
  v.palette = s.paletteName.str();
  if (KindOf(s.fractalType).renderer == Renderer::kIfs && s.ifs.cell != PresetOf(s.fractalType).cell) v.ifs = s.ifs;
  return v;
}

ProgramState StateOf(const View& v) {
  ProgramState s;
  SetStartValues(s);
  // The fields as a load of the view's .fid sets them, then its numbers whole.
  ApplyDefinitionLines(s, DefinitionLines(v));
  if (LimitBeyondField(v)) s.maxIter = kFieldLimit;
  s.left = DecimalToDouble(v.left).value_or(0);
  s.top = DecimalToDouble(v.top).value_or(0);
  s.step = DecimalToDouble(v.step).value_or(0);
  if (s.fractalType != VariantOf(kMandelbrot)) {
    s.savedParamRe = DecimalToDouble(v.paramRe).value_or(0);
    s.savedParamIm = DecimalToDouble(v.paramIm).value_or(0);
  }
  s.enteredName = v.title;
  // What the setup screen does with a loaded view before it is drawn.
  if (IsVariantCode(s.fractalType)) {
    s.paramRe = s.savedParamRe;
    s.paramIm = s.savedParamIm;
  }
  if (s.fractalType == kJulia) {  // a built-in Julia type draws its parameter line as its constant
    s.paramRe = s.savedParamRe;
    s.paramIm = s.savedParamIm;
  }
  // The constant in use, as the picture's pixels leave it in the state (a view records it).
  if (IsEscapeTimeType(s.fractalType) && !IsKind(s.fractalType, kMandelbrot)) {
    const EscapePixel p = ComputeEscapePixel(EscapeViewOf(s), 2, 2);
    s.cRe = p.cRe;
    s.cIm = p.cIm;
  }
  // A built-in type stands in its own catalogue cell, so that the graphics start keeps it.
  if (IsBuiltInCode(s.fractalType)) {
    s.chooserColumn = static_cast<i16>((s.fractalType - 1) % kGridColumns);
    s.chooserRow = static_cast<i16>((s.fractalType - 1) / kGridColumns);
  }
  if (KindOf(s.fractalType).renderer == Renderer::kIfs) s.ifs = v.ifs ? *v.ifs : PresetOf(s.fractalType);
  return s;
}

View ViewFromDefinitionLines(const std::vector<std::string>& lines) {
  auto line = [&lines](std::size_t number) -> std::string {
    if (number > lines.size()) return {};
    return lines[number - 1].substr(0, kLineCapacity);
  };
  View v;
  v.title = lines.empty() ? std::string() : lines[0];
  v.type = Low16(IntegerValue(line(2)));
  v.left = LineDecimal(line(3), RealValue(line(3)));
  v.top = LineDecimal(line(4), RealValue(line(4)));
  v.step = LineDecimal(line(5), RealValue(line(5)));
  v.inside = Low8(IntegerValue(line(6)));
  v.outside = Low8(IntegerValue(line(7)));
  v.width = Low16(IntegerValue(line(8)));
  v.height = Low16(IntegerValue(line(9)));
  v.palette = line(10);
  v.paramRe = LineDecimal(line(11), RealValue(line(11)));
  v.paramIm = LineDecimal(line(12), RealValue(line(12)));
  v.maxIter = Low16(IntegerValue(line(13)));
  return v;
}

std::vector<std::string> DefinitionLines(const View& v) {
  return {
      v.title,
      std::to_string(v.type),
      RealLine(v.left),
      RealLine(v.top),
      RealLine(v.step),
      std::to_string(v.inside),
      std::to_string(v.outside),
      std::to_string(v.width),
      std::to_string(v.height),
      v.palette,
      RealLine(v.paramRe),
      RealLine(v.paramIm),
      std::to_string(v.maxIter),
  };
}

std::vector<DigitLoss> DefinitionLosses(const View& v) {
  std::vector<DigitLoss> losses;
  const std::pair<const char*, const std::string*> numbers[] = {
      {"left", &v.left}, {"top", &v.top}, {"step", &v.step}, {"paramRe", &v.paramRe}, {"paramIm", &v.paramIm}};
  for (const auto& [name, text] : numbers)
    if (const int lost = DigitsLost(*text)) losses.push_back({name, lost});
  if (v.ifs) losses.push_back({"ifs", 0});
  return losses;
}

std::optional<std::string> ViewProblemOf(const View& v) {
  using cli::CliMessage;
  using cli::Say;
  if (KindOf(v.type).renderer == Renderer::kNone)
    return Say(CliMessage::kVelomiDrawsNoPicture, {std::to_string(v.type)});
  const std::pair<const char*, int> sides[] = {{"width", v.width}, {"height", v.height}};
  for (const auto& [name, side] : sides)
    if (side < 1 || side > kLargestSide)
      return Say(CliMessage::kVelomiOutOfRange, {name, "1", std::to_string(kLargestSide), std::to_string(side)});
  const std::pair<const char*, const std::string*> numbers[] = {
      {"left", &v.left}, {"top", &v.top}, {"step", &v.step}, {"parameter", &v.paramRe}, {"parameter", &v.paramIm}};
  for (const auto& [name, text] : numbers) {
    if (!IsDecimal(*text)) return Say(CliMessage::kVelomiNotDecimal, {name, *text});
    if (!DecimalToDouble(*text)) return Say(CliMessage::kVelomiNotFinite, {name, *text});
  }
  return std::nullopt;
}

}  // namespace velomi::view
