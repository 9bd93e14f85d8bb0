/*
 * Turns a view file into the state the tools draw, picks its 256 colours, and reports output
 * problems and progress. RunTool settles the message language before it calls a tool's body, so
 * texts made by Say, Fail or OutputError in there follow it, and a ToolError thrown below ends in
 * RunTool as one line on standard error and an exit code. What ReadView gathers (palette name,
 * folder, PNG colours) is what ChooseColours later falls back on when no palette option is given.
 */
#include "cli/view_tools.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <tuple>

#include "cli/input_file.h"
#include "colour/palette.h"
#include "core/arith.h"
#include "core/startup.h"
#include "engines/escape_pixel.h"
#include "platform/screenshot.h"
#include "platform/surface.h"
#include "storage/definition_file.h"
#include "storage/view_record.h"
#include "view/view.h"

namespace velomi::cli {

namespace fs = std::filesystem;

namespace {

// Swedish holds until SetToolLanguage is called. The variable has no lock, so set it before other
// threads make messages.
Language gToolLanguage = Language::kSwedish;

}  // namespace

void SetToolLanguage(Language language) { gToolLanguage = language; }
Language ToolLanguage() { return gToolLanguage; }
std::string Say(CliMessage message, const std::vector<std::string>& args) {
  return CliText(gToolLanguage, message, args);
}
ToolError Fail(CliMessage message, const std::vector<std::string>& args, int code) {
  return ToolError{Say(message, args), code};
}
ToolError ToolMistake(const UsageError& e) { return ToolError{e.Text(gToolLanguage), kExitMistake}; }

void EnterToolFolder(const GlobalOptions& g) {
  const FolderProblem problem = EnterFolderOf(g, gToolLanguage);
  if (problem.code != kExitDone) throw ToolError{problem.message, problem.code};
}

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Reads at most `limit` + 1 bytes; false when the file cannot be opened or read.
bool ReadSome(const std::string& path, std::size_t limit, std::string& out, std::string& why) {
  // A result that holds a value is the problem's text; `why` stays untouched on success.
  const std::optional<std::string> problem = ReadInputFile(path, limit, gToolLanguage, out);
  if (problem) why = *problem;
  return !problem;
}

}  // namespace

std::vector<std::string> ReadViewLines(const std::string& path) {
  const view::ViewFile file = view::ReadViewFile(path);
  // A view from .velomi text brings no lines, so they are made from its values.
  std::vector<std::string> lines = file.lines.empty() ? view::DefinitionLines(file.view) : file.lines;
  // Callers can index 13 lines: a shorter list is filled up with empty ones.
  lines.resize(13);
  return lines;
}

LoadedView ReadView(const std::string& path) {
  const view::ViewFile file = view::ReadViewFile(path);
  LoadedView v;
  v.state = view::StateOf(file.view);
  v.title = file.view.title;
  v.folder = file.folder;
  v.pngColours = file.pngColours;
  v.view = file.view;
  v.format = file.format;
  v.whole = file.lines.empty();
  return v;
}

PaletteStore ChooseColours(const LoadedView& view, const std::optional<std::string>& paletteOption, std::string& name,
                           std::string& note) {
  std::string bytes, why;
  if (paletteOption) {
    if (!ReadSome(*paletteOption, kPaletteFileSize, bytes, why))
      throw Fail(CliMessage::kThePalette, {Quoted(*paletteOption), why});
    if (bytes.size() < kPaletteFileSize)
      throw Fail(CliMessage::kThePaletteShort, {Quoted(*paletteOption), std::to_string(bytes.size())});
    name = fs::path(*paletteOption).filename().string();
    // A longer file can leave 769 bytes here; only the first 768, the 256 triples, are used.
    return PaletteFromBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + kPaletteFileSize));
  }
  name = view.state.paletteName.str();
  // The view's palette in its folder: the exact name first, else one that differs in letter case.
  const fs::path folder = view.folder.empty() ? fs::path(".") : view.folder;
  std::optional<fs::path> found;
  std::error_code ec;
  // A name with a slash is not looked up, which keeps the search among the folder's own entries.
  if (!name.empty() && name.find('/') == std::string::npos) {
    if (fs::is_regular_file(folder / name, ec)) {
      found = folder / name;
    } else {
      auto lower = [](std::string t) {
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
      };
      // With `ec`, a folder that cannot be opened gives an empty loop instead of an exception. If
      // several names differ only in case, the first one the directory lists wins.
      for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file(ec) && lower(e.path().filename().string()) == lower(name)) {
          found = e.path();
          break;
        }
    }
  }
  // Unlike a file given by option, an unreadable or short one here is no error: `why` is dropped
  // and the next source is tried.
  if (found && ReadSome(found->string(), kPaletteFileSize, bytes, why) && bytes.size() >= kPaletteFileSize)
    return PaletteFromBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + kPaletteFileSize));
  if (view.pngColours) {
    note = Say(CliMessage::kPngColoursUsed, {Quoted(name)});
    return *view.pngColours;
  }
  note = Say(CliMessage::kStartColoursUsed, {Quoted(name)});
  PaletteStore p;
  const auto& dac = GraphicsSurface::DefaultDac();
  for (std::size_t i = 0; i < 256; ++i) {
    p.red[i] = dac[i].red;
    p.green[i] = dac[i].green;
    p.blue[i] = dac[i].blue;
  }
  return p;
}

std::array<std::uint8_t, 768> EightBitColours(const PaletteStore& p) {
  std::array<std::uint8_t, 768> out{};
  for (std::size_t i = 0; i < 256; ++i) {
    // Colour 5, for example, fills bytes 15 to 17, and colour 255 the last three, 765 to 767.
    out[3 * i] = DacTo8Bit(p.red[i]);
    out[3 * i + 1] = DacTo8Bit(p.green[i]);
    out[3 * i + 2] = DacTo8Bit(p.blue[i]);
  }
  return out;
}

void ParseSize(const std::string& option, const std::string& text, int& width, int& height) {
  try {
    std::tie(width, height) = ParseSides(option, text, kLargestSide);
  } catch (const UsageError& e) {
    // RunTool has no handler of its own for UsageError; as a ToolError it ends with kExitMistake.
    throw ToolMistake(e);
  }
}

void ResizePlaneView(ProgramState& s, int width, int height) {
  // As the graphics start keeps the plane width when only the pixel width changed.
  if (width != s.width) s.step = Store(X(s.width) * X(s.step) / X(static_cast<i16>(width)));
  s.width = static_cast<i16>(width);
  s.height = static_cast<i16>(height);
}

// ---- the output file -------------------------------------------------------------------------

ToolError OutputError(const std::string& path, const OutputOutcome& outcome) {
  ToolError e;
  // The call also sets e.code, through its last argument.
  e.message = OutputProblemText(ToolLanguage(), path, outcome, e.code);
  return e;
}

void RefuseExistingOutput(const std::string& path) {
  struct stat st {};
  // lstat does not follow a link, so a link passes here, as does a folder; OutputFile deals with
  // those when it is made.
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) throw Fail(CliMessage::kOutputExists, {Quoted(path)});
}

OutputFile::OutputFile(const std::string& path, Replace replace) : out_(path, replace), replace_(replace) {
  // out_ is already built at this point, so its destructor still runs when this throws.
  if (!out_.ok()) throw OutputError(path, out_.Outcome());
}

// The argument can only narrow what the constructor was given: false forces kNever, true keeps
// replace_.
bool OutputFile::Commit(bool replace) { return out_.Commit(replace ? replace_ : Replace::kNever).ok(); }

void OutputFile::CommitOrFail() {
  if (!Commit()) throw OutputError(out_.Path(), out_.Outcome());
}

ToolError OutputFile::WriteFailed(int error) const {
  return OutputError(out_.Path(), OutputOutcome{OutputProblem::kFailed, error});
}

// ---- progress --------------------------------------------------------------------------------

Progress::Progress(std::string tool, CliMessage unit, std::int64_t total, bool quiet)
    : tool_(std::move(tool)),
      unit_(Say(unit)),
      total_(total),
      quiet_(quiet),
      terminal_(::isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()),
      lastShown_(start_) {}

namespace {

std::string Clock(double seconds) {
  // Rounds to the nearest second; minutes are not split into hours, so 3725 seconds read 62:05.
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

std::string Rate(double perSecond, const std::string& unit) {
  char text[48];
  if (perSecond >= 1e6)
    std::snprintf(text, sizeof text, "%.1f M%s/s", perSecond / 1e6, unit.c_str());
  else
    std::snprintf(text, sizeof text, "%.0f %s/s", perSecond, unit.c_str());
  return text;
}

}  // namespace

void Progress::Advance(std::int64_t done) {
  // A total of zero or less stops here, before the division below.
  if (quiet_ || !terminal_ || total_ <= 0) return;
  const auto now = std::chrono::steady_clock::now();
  // Redraws at most every 100 ms, except that the final call always draws, so the bar reaches
  // 100%.
  if (done < total_ && now - lastShown_ < std::chrono::milliseconds(100)) return;
  lastShown_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double fraction = static_cast<double>(done) / static_cast<double>(total_);
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  // With 250 of 1000 done in 5 seconds the rate is 50, and 750 / 50 leaves 15 seconds. A rate of 0
  // shows 0:00 instead of dividing by it.
  const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0;
  constexpr int kBar = 30;
  const int filled = static_cast<int>(fraction * kBar);
  // `done` must not be negative, as this becomes an unsigned length. A quarter done gives 7 marks,
  // and the resize adds 23 dots.
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kBar, '.');
  std::fprintf(stderr, "\r[%s] %3d%%  %s  %s ", bar.c_str(), static_cast<int>(fraction * 100),
               Rate(rate, unit_).c_str(), Say(CliMessage::kProgressLeft, {Clock(left)}).c_str());
  std::fflush(stderr);
}

void Progress::Finish(const std::string& what) {
  if (quiet_) return;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // Counts the whole total as done, whatever Advance last reported.
  const double rate = seconds > 0 ? static_cast<double>(total_) / seconds : 0;
  char secondsText[32];
  std::snprintf(secondsText, sizeof secondsText, "%.1f", seconds);
  // On a terminal the bar's line is erased first; elsewhere no bar was drawn.
  std::fprintf(stderr, "%s%s\n", terminal_ ? "\r\033[K" : "",
               Say(CliMessage::kProgressDone, {tool_, what, secondsText, Rate(rate, unit_)}).c_str());
}

}  // namespace velomi::cli

#include "cli/tools.h"

namespace velomi::cli {

int RunTool(const char* name, int argc, char** argv, const std::function<int()>& body) {
  // Comes before the body because even a mistake in the command line is reported in this language.
  SetToolLanguage(CommandLineLanguage(argc, argv, std::getenv("VELOMI_LANG")));
  try {
    return body();
  } catch (const ToolError& e) {
    std::fprintf(stderr, "velomi %s: %s\n", name, e.message.c_str());
    return e.code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velomi %s: %s\n", name, ShownText(e.what()).c_str());
    return kExitTrouble;
  }
}

}  // namespace velomi::cli
