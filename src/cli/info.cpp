// velomi info VIEW: the view in words, at full precision.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "cli/engine_choice.h"
#include "cli/tool_args.h"
#include "cli/tools.h"
#include "cli/view_tools.h"
#include "core/arith.h"
#include "core/kinds.h"
#include "core/startup.h"
#include "core/texts.h"
#include "platform/cp437.h"
#if VELOMI_HAVE_DEEP
#include "deep/deep_engine.h"
#include "deep/program_view.h"
#endif

namespace velomi::cli {

namespace {

// The default view: 640 pixels over the plane width 2.5 - (-2.5).
constexpr Ext kDefaultPlaneWidth = 5.0_x;

// The shortest text that reads back as the same double.
std::string Shortest(double v) {
  char text[64];
  // The shortest text of a double takes at most 24 characters, so 64 cannot run out. No
  // terminating zero is written; `end` marks where the text stops.
  auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  (void)ec;
  return std::string(text, end);
}

std::string Extended(Ext v) {
  char text[64];
  // At most 21 significant digits, enough to tell apart values with a 64-bit mantissa; trailing
  // zeros are dropped, so a half prints as 0.5.
  std::snprintf(text, sizeof text, "%.21Lg", ToLongDouble(v));
  return text;
}

// The same number means different things inside and outside: 1 is a fixed colour inside but the
// iteration count outside, and 3 is 100 |z|^2 inside but the angle outside. Keep the two lists
// apart.
std::string MethodText(bool inside, int method) {
  const std::string n = std::to_string(method);
  if (inside) {
    switch (method) {
      case 1: return Say(CliMessage::kMethodColour, {n, "1"});
      case 2: return Say(CliMessage::kMethodAngle, {n});
      case 3: return n + " (100 |z|^2)";
      default: return Say(CliMessage::kMethodNoPixel, {n});
    }
  }
  switch (method) {
    case 1: return Say(CliMessage::kMethodIterationCount, {n});
    case 2: return Say(CliMessage::kMethodColour, {n, "50"});
    case 3: return Say(CliMessage::kMethodAngle, {n});
    case 4: return n + " (|z|^2)";
    default: return Say(CliMessage::kMethodNoPixel, {n});
  }
}

// The number of characters of UTF-8 text.
std::size_t Characters(const std::string& text) {
  std::size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted, so "å" is two bytes but
  // one character. Counting bytes would push the values of such labels out of line.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// The significant digits of a fixed-point text (leading zeros and the point not counted).
int SignificantDigits(const std::string& text) {
  int digits = 0;
  bool started = false;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    if (c != '0') started = true;
    // Zeros after the first other digit count, also at the end: "0.00120" has 3. A text of zeros
    // only has 0.
    if (started) ++digits;
  }
  return digits;
}

// The digits the shortest exact text of v needs.
int NeededDigits(double v) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific);
  (void)ec;
  int digits = 0;
  // Stopping at 'e' leaves the exponent out: 1.25e-05 needs 3 digits, not 5.
  for (char* c = text; c < end && *c != 'e'; ++c) digits += (*c >= '0' && *c <= '9');
  return digits;
}

}  // namespace

namespace {

constexpr OptionRow<InfoArgs> kInfoRows[] = {kHelpRow<InfoArgs>};

}  // namespace

ToolRows<InfoArgs> InfoRows() { return kInfoRows; }

InfoArgs ReadInfoArgs(int argc, char** argv) {
  InfoArgs a;
  ReadToolArgs<InfoArgs>(kInfoRows, argc, argv, a, [](InfoArgs& a, const std::string& word) {
    if (!a.input.empty()) throw Fail(CliMessage::kOneViewOnly, {a.input, word});
    a.input = word;
  });
  // Checked after reading, so that --help alone is no mistake.
  if (!a.help && a.input.empty()) throw Fail(CliMessage::kWhichView);
  return a;
}

// The same reading cut down to the view's name, which may be empty when `help` comes back true.
std::string ParseInfoArgs(int argc, char** argv, bool& help) {
  const InfoArgs a = ReadInfoArgs(argc, argv);
  help = a.help;
  return a.input;
}

int RunInfo(int argc, char** argv) {
  return RunTool("info", argc, argv, [&]() {
    const InfoArgs a = ReadInfoArgs(argc, argv);
    if (a.help) {
      std::fputs(Say(CliMessage::kInfoUsage).c_str(), stdout);
      return kExitDone;
    }
    EnterToolFolder(a);
    const std::string& input = a.input;
    const LoadedView view = ReadView(input);
    const ProgramState& s = view.state;
    const int type = s.fractalType;
    // A type above 100 shares its title with the built-in type 100 below it: 103 is looked up as
    // 3.
    const int builtIn = type > 100 ? type - 100 : type;
    const Renderer kind = KindOf(type).renderer;
    // The labels stand in a column as wide as the longest label of the language and one space.
    std::size_t column = 0;
    // Walks the enum from kInfoTitle to kInfoPalette, so each label passed to `line` must stand in
    // that range. A longer label outside it would make the unsigned subtraction in `line` wrap
    // round to a huge count of spaces.
    for (int m = static_cast<int>(CliMessage::kInfoTitle); m <= static_cast<int>(CliMessage::kInfoPalette); ++m)
      column = std::max(column, Characters(Say(static_cast<CliMessage>(m))) + 1);
    std::string out;
    auto line = [&out, column](CliMessage label, const std::string& value) {
      const std::string head = Say(label);
      out += head + std::string(column - Characters(head), ' ') + value + "\n";
    };
    // A type number without a title is shown as "?" instead of reading past the table.
    const bool shownTitle =
        builtIn >= 1 && builtIn <= static_cast<int>(std::size(TextsFor(ToolLanguage()).builtInTitles));
    const std::string title =
        shownTitle ? Cp437ToUtf8(TextsFor(ToolLanguage()).builtInTitles[static_cast<std::size_t>(builtIn - 1)]) : "?";
    line(CliMessage::kInfoTitle, Cp437ToUtf8(view.title));
    line(CliMessage::kInfoType, std::to_string(type) + " (" + title +
                                    Say(type > 100 ? CliMessage::kInfoSavedKind : CliMessage::kInfoBuiltInKind) + ")");
    line(CliMessage::kInfoSize, Say(CliMessage::kInfoPixels, {std::to_string(s.width), std::to_string(s.height)}));
    if (kind == Renderer::kEscapeTime || kind == Renderer::kNewton) {
      // Picture column c stands for scan column c + 2; the imaginary part falls row by row except
      // in the kinds whose rows grow down (row * step - top).
      const bool downwards = !KindOf(type).rowsGrowDown;
      const Ext step = X(s.step);
      // The scan columns run from 2 to width + 1, and their middle is (width + 3) / 2: for 640
      // pixels 2 to 641, so 321.5. Rows work the same way.
      const Ext midX = (Ext(s.width) + 3.0_x) / 2.0_x, midY = (Ext(s.height) + 3.0_x) / 2.0_x;
      const Ext re = X(s.left) + midX * step;
      const Ext im = downwards ? X(s.top) - midY * step : midY * step - X(s.top);
      // The sign is written as the operator between the parts, so the imaginary part is printed
      // without its own.
      line(CliMessage::kInfoCentre, Extended(re) + (im < 0 ? " - " : " + ") + Extended(Abs(im)) + "i");
      line(CliMessage::kInfoLeftTop, Shortest(s.left) + ", " + Shortest(s.top));
      line(CliMessage::kInfoStep, Say(CliMessage::kInfoPerPixel, {Shortest(s.step)}));
      line(CliMessage::kInfoPlaneSize, Extended(Ext(s.width) * step) + " x " + Extended(Ext(s.height) * step));
      const Ext planeWidth = Ext(s.width) * step;
      // A plane 0.5 wide gives 5 / 0.5, so 10 times the start view. A step of zero or below has no
      // magnification and must not reach the division.
      line(CliMessage::kInfoMagnification,
           planeWidth > 0 ? Say(CliMessage::kInfoTimesStartView, {Extended(kDefaultPlaneWidth / planeWidth)})
                          : Say(CliMessage::kInfoNoMagnification));
      if (kind == Renderer::kEscapeTime) {
        // The record's field cannot hold a limit beyond it, so such a limit is taken from the view
        // as read.
        line(CliMessage::kInfoIterationLimit,
             std::to_string(view::LimitBeyondField(view.view) ? view.view.maxIter : s.maxIter));
        line(CliMessage::kInfoInside, MethodText(true, s.insideMethod));
        line(CliMessage::kInfoOutside, MethodText(false, s.outsideMethod));
        // The same two parameters are the start value of a Mandelbrot and the constant of a Julia;
        // other kinds show neither.
        if (IsKind(type, kMandelbrot))
          line(CliMessage::kInfoStartValue, Shortest(s.paramRe) + ", " + Shortest(s.paramIm));
        if (IsKind(type, kJulia)) line(CliMessage::kInfoConstant, Shortest(s.paramRe) + ", " + Shortest(s.paramIm));
#if VELOMI_HAVE_DEEP
        // How deep the view is, and what the deep engine would take for it (nothing for a view it refuses).
        if (deep::DeepKindOf(s.fractalType)) {
          try {
            // Called before the first of the three lines is added, so a refused view shows none of
            // them.
            const deep::ViewDepth d = deep::CheckView(deep::TextsOf(view.view, s));
            char power[32];
            std::snprintf(power, sizeof power, "%.2f", d.log10Width);
            line(CliMessage::kInfoDepth, Say(CliMessage::kInfoDepthValue, {power}));
            line(CliMessage::kInfoPrecision, Say(CliMessage::kInfoPrecisionValue, {std::to_string(d.precision)}));
            line(CliMessage::kInfoDigits,
                 Say(CliMessage::kInfoDigitsValue, {std::to_string(d.digitsHeld), std::to_string(d.digitsNeeded)}));
          } catch (const deep::DeepViewError&) {
          }
        }
#endif
      } else {
        line(CliMessage::kInfoIteration, Say(CliMessage::kInfoNewtonIteration));
      }
      bool deepEngine = false;
#if VELOMI_HAVE_DEEP
      try {
        // A limit too large for the program's own engine throws ToolError, which is not caught
        // here; as `out` is printed only at the end, no half description appears.
        deepEngine = DeepEngineDraws(view.view, s, input);
      } catch (const deep::DeepViewError&) {  // a view the deep engine refuses: render says why
      }
#endif
      line(CliMessage::kInfoDrawnBy, Say(deepEngine ? CliMessage::kInfoDrawnByDeep : CliMessage::kInfoDrawnByProgram));
    } else {
      line(CliMessage::kInfoPlacement, Say(CliMessage::kInfoOwnPlacement));
    }
    line(CliMessage::kInfoPalette, Cp437ToUtf8(s.paletteName.str()));
    std::fputs(out.c_str(), stdout);

    if (kind == Renderer::kEscapeTime || kind == Renderer::kNewton) {
      // Writes the step as fixed-point text and reads it back, since leading zeros use up places
      // in a small step. The comparison is made after Store, as doubles, so only a loss that
      // changes the stored step gives a warning.
      const std::string written = FixedText(s.step, 18, 20);
      const auto back = ParseReal(written);
      if (!back || Store(*back) != s.step) {
        // A step of 1.23456e-15 written as 0.000000000000001235 keeps 4 digits of the 6 needed, so
        // 2 are reported lost.
        const int kept = SignificantDigits(written);
        const int needed = NeededDigits(s.step);
        std::printf("%s\n", Say(CliMessage::kInfoStepWarning,
                                {written, std::to_string(kept), std::to_string(needed), std::to_string(needed - kept)})
                                .c_str());
      }
    }
    return kExitDone;
  });
}

}  // namespace velomi::cli
