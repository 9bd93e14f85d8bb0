// velomi info VIEW: the view in words, at full precision.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "cli/tools.h"
#include "cli/view_tools.h"
#include "core/arith.h"
#include "core/kinds.h"
#include "core/startup.h"
#include "platform/cp437.h"

namespace velomi::cli {

namespace {

const char* const kInfoUsage =
    "Usage: velomi info VIEW\n"
    "Describes a saved view (.fid) or the view a PNG written by velomi carries.\n";

// The default view: 640 pixels over the plane width 2.5 - (-2.5).
constexpr long double kDefaultPlaneWidth = 5.0L;

// The shortest text that reads back as the same double.
std::string Shortest(double v) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  (void)ec;
  return std::string(text, end);
}

std::string Extended(Ext v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.21Lg", v);
  return text;
}

std::string MethodText(bool inside, int method) {
  if (inside) {
    switch (method) {
      case 1: return "1 (colour 1)";
      case 2: return "2 (256 re z / (|z| + 1), 0 as 1)";
      case 3: return "3 (100 |z|^2)";
      default: return std::to_string(method) + " (no pixel drawn)";
    }
  }
  switch (method) {
    case 1: return "1 (the iteration count)";
    case 2: return "2 (colour 50)";
    case 3: return "3 (256 re z / (|z| + 1), 0 as 1)";
    case 4: return "4 (|z|^2)";
    default: return std::to_string(method) + " (no pixel drawn)";
  }
}

// The significant digits of a fixed-point text (leading zeros and the point not counted).
int SignificantDigits(const std::string& text) {
  int digits = 0;
  bool started = false;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    if (c != '0') started = true;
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
  for (char* c = text; c < end && *c != 'e'; ++c) digits += (*c >= '0' && *c <= '9');
  return digits;
}

}  // namespace

int RunInfo(int argc, char** argv) {
  return RunTool("info", [&]() {
    ArgReader args(argc, argv);
    std::string arg, input;
    while (args.Next(arg)) {
      if (arg == "--help" || arg == "-h") {
        std::fputs(kInfoUsage, stdout);
        return 0;
      } else if (!arg.empty() && arg[0] == '-') {
        throw ToolError{"unknown option \"" + arg + "\""};
      } else if (input.empty()) {
        input = arg;
      } else {
        throw ToolError{"one VIEW only (\"" + input + "\" and \"" + arg + "\")"};
      }
    }
    if (input.empty()) throw ToolError{"which VIEW? (a .fid file or a PNG written by velomi)"};
    const LoadedView view = ReadView(input);
    const ProgramState& s = view.state;
    const int type = s.fractalType;
    const int builtIn = type > 100 ? type - 100 : type;
    const Renderer kind = KindOf(type).renderer;
    std::string out;
    auto line = [&out](const char* label, const std::string& value) {
      char head[32];
      std::snprintf(head, sizeof head, "%-17s", label);
      out += head + value + "\n";
    };
    const char* title = KindOf(builtIn).title;
    line("Title:", Cp437ToUtf8(view.title));
    line("Type:", std::to_string(type) + " (" + (title ? Cp437ToUtf8(title) : std::string("?")) +
                      (type > 100 ? ", a saved or customised view" : ", built-in") + ")");
    line("Size:", std::to_string(s.width) + " x " + std::to_string(s.height) + " pixels");
    if (kind == Renderer::kEscapeTime || kind == Renderer::kNewton) {
      // Picture column c stands for scan column c + 2; the imaginary part falls row by row except
      // in the kinds whose rows grow down (row * step - top).
      const bool downwards = !KindOf(type).rowsGrowDown;
      const Ext step = X(s.step);
      const Ext midX = (Ext(s.width) + 3.0L) / 2.0L, midY = (Ext(s.height) + 3.0L) / 2.0L;
      const Ext re = X(s.left) + midX * step;
      const Ext im = downwards ? X(s.top) - midY * step : midY * step - X(s.top);
      line("Centre:", Extended(re) + (im < 0 ? " - " : " + ") + Extended(std::fabs(im)) + "i");
      line("Left, top:", Shortest(s.left) + ", " + Shortest(s.top));
      line("Step:", Shortest(s.step) + " per pixel");
      line("Plane size:", Extended(Ext(s.width) * step) + " x " + Extended(Ext(s.height) * step));
      const Ext planeWidth = Ext(s.width) * step;
      line("Magnification:", planeWidth > 0 ? Extended(kDefaultPlaneWidth / planeWidth) + " x the default view"
                                            : std::string("none (the plane width is 0)"));
      if (kind == Renderer::kEscapeTime) {
        line("Iteration limit:", std::to_string(s.maxIter));
        line("Inside:", MethodText(true, s.insideMethod));
        line("Outside:", MethodText(false, s.outsideMethod));
        if (IsKind(type, kMandelbrot)) line("Start value:", Shortest(s.paramRe) + ", " + Shortest(s.paramIm));
        if (IsKind(type, kJulia)) line("Constant:", Shortest(s.paramRe) + ", " + Shortest(s.paramIm));
      } else {
        line("Iteration:", "until a step changes nothing (at most 100000 steps)");
      }
    } else {
      line("Placement:", "the kind's own, on the screen of its graphics mode");
    }
    line("Palette:", Cp437ToUtf8(s.paletteName.str()));
    std::fputs(out.c_str(), stdout);

    if (kind == Renderer::kEscapeTime || kind == Renderer::kNewton) {
      const std::string written = FixedText(s.step, 18, 20);
      const auto back = ParseReal(written);
      if (!back || Store(*back) != s.step) {
        const int kept = SignificantDigits(written);
        const int needed = NeededDigits(s.step);
        std::printf(
            "warning: a .fid keeps step with 18 decimals, as %s: %d of its %d significant digits kept, %d lost "
            "(the smallest step it keeps is 0.000000000000000001)\n",
            written.c_str(), kept, needed, needed - kept);
      }
    }
    return 0;
  });
}

}  // namespace velomi::cli
