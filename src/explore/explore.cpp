/*
 * Runs the explore command, from its command line to a window or a headless replay. The options
 * are read and checked first, then a start view and its colours are made, either from a view file
 * or from the built-in start. A headless run feeds the parsed script, event by event, to one
 * session. At each wait it writes the resting picture as a PNG and prints one JSON line about it.
 * Mistakes travel as ToolError exceptions.
 */
#include "explore/explore.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/input_file.h"
#include "cli/tools.h"
#include "cli/view_tools.h"
#include "core/kinds.h"
#include "explore/events.h"
#include "explore/texts.h"

namespace velomi::explore {

namespace fs = std::filesystem;

namespace {

constexpr int kHeadlessWidth = 640, kHeadlessHeight = 480;
// Event scripts are small; a larger file is no script.
constexpr std::size_t kLargestScript = 1 << 20;

// 17 significant digits bring back the same double when read again: 0.1 is written as
// "0.10000000000000001". The quotes make it a JSON string, so a reader that parses numbers loosely
// cannot round it.
std::string Real(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "\"%.17g\"", v);
  return text;
}

std::string Number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

namespace {

using V = const std::string&;
using cli::OptionRow;
using cli::OptionScope;
// The setters only store what was given. Which of these options may stand together is checked in
// ParseExploreArgs, once all words are read.
constexpr OptionRow<ExploreArgs> kExploreRows[] = {
    cli::kHelpRow<ExploreArgs>,
    cli::kPointsRow<ExploreArgs>,
    cli::kSeedRow<ExploreArgs>,
    cli::kSizeRow<ExploreArgs>,
    {"--fullscreen", "", false, OptionScope::Window, nullptr, [](ExploreArgs& a, V, V) { a.fullscreen = true; }},
    {"--headless", "", false, OptionScope::Any, nullptr, [](ExploreArgs& a, V, V) { a.headless = true; }},
    {"--events",
     "",
     true,
     OptionScope::Headless,
     [](const ExploreArgs& a) { return a.events.has_value(); },
     [](ExploreArgs& a, V, V v) { a.events = v; },
     {"FILE", "FIL"}},
    {"--out", "", true, OptionScope::Headless, nullptr, [](ExploreArgs& a, V, V v) { a.out = v; }, {"DIR", "MAPP"}},
};

}  // namespace

cli::ToolRows<ExploreArgs> ExploreRows() { return kExploreRows; }

ExploreArgs ParseExploreArgs(int argc, char** argv, bool& help) {
  using cli::CliMessage;
  using cli::Fail;
  ExploreArgs a;
  cli::ReadToolArgs<ExploreArgs>(kExploreRows, argc, argv, a, [](ExploreArgs& a, V word) {
    if (!a.view.empty()) throw Fail(CliMessage::kOneViewOnly, {a.view, word});
    a.view = word;
  });
  help = a.help;
  // Help returns before the checks below, so --help works beside an otherwise incomplete command
  // line.
  if (help) return a;
  const ExploreTexts& t = Texts(cli::ToolLanguage());
  if (a.headless && !a.events) throw cli::ToolError{t.needsEvents, cli::kExitMistake};
  // --out counts as given only when it differs from its default ".".
  if (!a.headless && (a.events || a.out != ".")) throw Fail(CliMessage::kHeadlessOnly, {"--events", "--out"});
  if (a.headless && a.fullscreen) throw Fail(CliMessage::kWindowOnly, {"--fullscreen"});
  return a;
}

// Both branches must leave the view in p.view.state and in loaded.state, because the choice of
// colours reads the latter. The width and height set the size of the built-in start view, but
// change a view from a file only when --size was given.
StartPoint LoadStart(const ExploreArgs& args, int width, int height) {
  StartPoint p;
  cli::LoadedView loaded;
  if (args.view.empty()) {
    p.view = StartView(width, height);
    loaded.state = p.view.state;
    loaded.folder = ".";
  } else {
    loaded = cli::ReadView(args.view);
    // A Mandelbrot, Julia or Dubbelhelix view whose numbers doubles cannot hold starts deep, as render draws it.
    const View asRead = ViewOfFile(loaded.view, loaded.state, args.view);
    // As render --size: the plane width and the upper-left corner kept; its limit until the step
    // changes. An IFS view fills a screen of that size; attractors keep their screen.
    if (args.size && KindOf(loaded.state.fractalType).renderer != Renderer::kAttractor)
      cli::ResizePlaneView(loaded.state, width, height);
    p.view.state = loaded.state;
    p.view.limit = LimitMode::kAutomatic;
    p.view.paramRe = asRead.paramRe;
    p.view.paramIm = asRead.paramIm;
    // The deep numbers come from asRead, made before the resize above, and are resized as decimal
    // text so that no digit is lost in a double. The size is the one now in loaded.state, so both
    // forms describe the same picture. The doubles in state are only approximations beside them; a
    // step that cannot be converted becomes 0.
    if (IsDeep(asRead)) {
      const deep::DeepView resized = deep::ResizedView(DeepViewOf(asRead), loaded.state.width, loaded.state.height);
      p.view.plane = {resized.left, resized.top, resized.step};
      p.view.deepLimit = asRead.deepLimit;
      p.view.state.left = asRead.state.left;
      p.view.state.top = asRead.state.top;
      p.view.state.step = view::DecimalToDouble(resized.step).value_or(0);
    }
  }
  std::string name;
  p.colours = cli::ChooseColours(loaded, std::nullopt, name, p.note);
  // The palette name goes in last, since the branches above assign the whole state and would
  // overwrite it.
  SetPaletteName(p.view.state, name);
  return p;
}

// The picture's own values come from the frame, while the limit mode, tooDeep and the history come
// from the session as it stands at the call.
std::string RestLine(const std::string& picture, const Frame& frame, const Session& session, const Timings& t) {
  const ProgramState& s = frame.view;
  const View shown = ViewOf(frame);
  const bool deep = IsDeep(shown);
  // A deep view prints the decimal text of its plane, as doubles cannot hold it. Both forms are
  // JSON strings, so the fields keep one type at every depth.
  const auto number = [&](double v, const std::string& text) { return deep ? JsonString(text) : Real(v); };
  std::ostringstream o;
  o << "{\"picture\":" << JsonString(picture) << ",\"type\":" << s.fractalType
    << ",\"left\":" << number(s.left, frame.plane.left) << ",\"top\":" << number(s.top, frame.plane.top)
    << ",\"step\":" << number(s.step, frame.plane.step) << ",\"width\":" << s.width << ",\"height\":" << s.height
    << ",\"maxIter\":" << LimitOf(shown) << ",\"engine\":" << (deep ? "\"deep\"" : "\"exact\"")
    << ",\"depth\":" << Number(Log10Width(shown))
    << ",\"limit\":" << (session.view().limit == LimitMode::kAutomatic ? "\"automatic\"" : "\"manual\"")
    << ",\"inside\":" << int(s.insideMethod) << ",\"outside\":" << int(s.outsideMethod)
    << ",\"paramRe\":" << Real(s.paramRe) << ",\"paramIm\":" << Real(s.paramIm) << ",\"cRe\":" << Real(s.cRe)
    << ",\"cIm\":" << Real(s.cIm) << ",\"juliaPicked\":" << int(s.juliaPicked)
    << ",\"palette\":" << JsonString(s.paletteName.str()) << ",\"exact\":" << (frame.exact ? "true" : "false")
    << ",\"tooDeep\":" << (session.tooDeep() ? "true" : "false") << ",\"history\":[" << session.history().Index() << ","
    << session.history().Size() << "],\"firstPassMs\":" << Number(t.firstPassMs) << ",\"exactMs\":" << Number(t.exactMs)
    << ",\"pixels\":" << t.pixels << ",\"pixelsPerSecond\":" << Number(t.pixelsPerSecond) << "}";
  return o.str();
}

// The script is parsed to its end and the output folder checked before the session exists, so a
// mistake in the last line costs no rendering and leaves no pictures behind.
int RunHeadless(const ExploreArgs& args, Language language) {
  const ExploreTexts& t = Texts(language);
  std::string text;
  {
    if (const auto why = cli::ReadInputFile(*args.events, kLargestScript, language, text))
      throw cli::ToolError{Fill(t.cannotRead, *args.events) + ": " + *why, 2};
    // A script of exactly 1048576 bytes still passes; one byte more is refused.
    if (text.size() > kLargestScript) throw cli::ToolError{Fill(t.cannotRead, *args.events), 2};
  }
  const std::vector<Event> events = ParseEvents(text, *args.events, language);
  // With an error code is_directory does not throw, so a missing folder gets the tool's own
  // message.
  std::error_code ec;
  if (!fs::is_directory(args.out, ec)) throw cli::ToolError{Fill(t.notAFolder, args.out), 2};

  const int width = args.size ? args.size->first : kHeadlessWidth;
  const int height = args.size ? args.size->second : kHeadlessHeight;
  StartPoint start = LoadStart(args, width, height);
  SessionOptions options;
  options.threads = args.threads.value_or(0);
  options.language = language;
  options.folder = args.out;
  options.points = args.picture.points;
  options.seed = args.picture.seed;
  Session session(start.view, start.colours, options);
  int rests = 0;
  for (const Event& e : events) {
    // Bound anew for each event, so a key after a resize uses the new size.
    const ProgramState& s = session.view().state;
    switch (e.type) {
      // N notches multiply: 3 gives the cube of the wheel factor, and -3 its inverse, which undoes
      // it.
      case Event::Type::kWheel: session.Zoom(e.a[1], e.a[2], std::pow(kWheelFactor, e.a[0])); break;
      // Only the distance counts: drag 100 50 130 40 moves the picture by (30, -10).
      case Event::Type::kDrag: session.Drag(e.a[2] - e.a[0], e.a[3] - e.a[1]); break;
      case Event::Type::kBox: session.Box(e.a[0], e.a[1], e.a[2], e.a[3]); break;
      // A script has no pointer, so keys act about the middle of the picture: pixels 0 to 639 have
      // their centre at 319.5.
      case Event::Type::kKey: session.Act(e.action, (s.width - 1) / 2.0, (s.height - 1) / 2.0); break;
      case Event::Type::kJulia: session.PickJulia(e.a[0], e.a[1]); break;
      case Event::Type::kResize: session.Resize(static_cast<int>(e.a[0]), static_cast<int>(e.a[1])); break;
      case Event::Type::kDrop:
        if (const auto problem = session.ImportPalette(e.file)) throw cli::ToolError{*problem, cli::kExitMistake};
        break;
      case Event::Type::kWait: {
        // The wait comes first, so that the frame and the timings fetched below belong to the
        // finished picture.
        session.renderer().WaitForRest();
        Frame frame;
        session.renderer().Latest(frame);
        const Timings timings = session.renderer().LastTimings();
        char name[32];
        // Numbering starts at explore-0001.png and counts waits, not events.
        std::snprintf(name, sizeof name, "explore-%04d.png", ++rests);
        const fs::path path = fs::path(args.out) / name;
        if (!WriteViewPng(path, frame, session.colours())) throw cli::ToolError{Fill(t.notWritten, path.string()), 1};
        // This runs before RestLine, so the history position and size in the printed line are
        // those after settling.
        session.Settle();
        std::printf("%s\n", RestLine(name, frame, session, timings).c_str());
        // Flushed for each picture, so a program reading through a pipe gets the line at once,
        // even if a later event ends the run with an error.
        std::fflush(stdout);
        break;
      }
    }
  }
  return 0;
}

}  // namespace velomi::explore

namespace velomi::cli {

int RunExplore(int argc, char** argv) {
  return RunTool("explore", argc, argv, [&]() -> int {
    bool help = false;
    const explore::ExploreArgs a = explore::ParseExploreArgs(argc, argv, help);
    if (help) {
      std::fputs(explore::Texts(ToolLanguage()).usage, stdout);
      return kExitDone;
    }
    // Entered after the help exit and before the run reads its script or view.
    EnterToolFolder(a);
    return a.headless ? explore::RunHeadless(a, ToolLanguage()) : explore::RunWindow(a, ToolLanguage());
  });
}

}  // namespace velomi::cli
