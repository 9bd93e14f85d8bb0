/*
 * Turns pointer moves, key actions and dropped files into changes of one view, and hands the
 * changed view to the renderer. Navigation edits view_ in place and then goes through Show, which
 * also remembers whether that view was deep, so that the next change can tell when the border is
 * crossed. Jumps to another view (Home, Back, Forward, a picked Julia set) settle the old one in
 * the history first. Palette changes touch only the colours and the palette's name, never the
 * pixels. What the user should hear is left in note_, which the file writers set on success and
 * failure alike.
 */
#include "explore/session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "cli/input_file.h"
#include "cli/messages.h"
#include "cli/palette_formats.h"
#include "cli/view_tools.h"
#include "colour/palette.h"
#include "colour/rotation.h"
#include "core/arith.h"
#include "core/kinds.h"
#include "engines/escape_time.h"
#include "explore/texts.h"
#include "platform/png_writer.h"
#include "storage/view_record.h"
#include "view/view.h"

namespace velomi::explore {

namespace fs = std::filesystem;

namespace {

// The cast to unsigned char is needed: tolower is undefined for negative values, which the bytes
// of a non-ASCII file name can be where char is signed.
std::string Lower(std::string t) {
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

// The palette files of a folder (*.pal, letter case ignored), sorted by name.
std::vector<fs::path> PaletteFiles(const fs::path& folder) {
  // With an error_code, a folder that cannot be opened gives an empty range instead of an
  // exception, so the list is then empty.
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file(ec) && Lower(e.path().extension().string()) == ".pal") files.push_back(e.path());
  // Directory order is unspecified; StepPalette needs the same order at each call to walk through
  // the files. Case counts here: "Z.pal" comes before "a.pal".
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

// The point options are set before the first Show, so that the first picture is requested with
// them. The plain Show leaves note_ alone, hence the message for a start view that is already
// deep.
Session::Session(const View& start, const PaletteStore& colours, const SessionOptions& options)
    : options_(options),
      view_(start),
      home_(start),
      colours_(colours),
      renderer_(options.threads, options.engine ? options.engine() : nullptr) {
  renderer_.SetPointOptions(options.points, options.seed);
  Show();
  if (wasDeep_) note_ = Texts(options_.language).nowDeep;
}

void Session::Show() {
  renderer_.Request(view_);
  wasDeep_ = IsDeep(view_);
}

// Shows the result of a zoom. Without a change nothing is requested, and tooDeep_ keeps its value.
// A zoom that ended at the depth limit is still shown, with tooDeep_ set. The comparison with
// wasDeep_ must come before the final Show, which overwrites it.
void Session::Show(Change change) {
  if (change == Change::kNone) {
    if (tooDeep_) note_ = Texts(options_.language).tooDeep;
    return;
  }
  tooDeep_ = change == Change::kTooDeep;
  note_ = tooDeep_ ? Texts(options_.language).tooDeep : "";
  if (!tooDeep_ && IsDeep(view_) != wasDeep_) note_ = IsDeep(view_) ? Texts(options_.language).nowDeep : "";
  Show();
}

// Once tooDeep_ is set, a factor of 1 or more is refused here and view_ stays untouched; a factor
// below 1 still passes, and its change clears the flag in Show.
void Session::Zoom(double px, double py, double factor) {
  if (!IsPlaneView(view_.state)) {  // the point pictures keep their place
    note_ = Texts(options_.language).notPlane;
    return;
  }
  if (factor < 1 || !tooDeep_) {
    Show(ZoomAbout(view_, px, py, factor));
  } else {
    note_ = Texts(options_.language).tooDeep;
  }
}

void Session::Drag(double dx, double dy) {
  if (!IsPlaneView(view_.state)) {
    note_ = Texts(options_.language).notPlane;
    return;
  }
  // The change is not passed to Show(Change), so a move keeps tooDeep_: after a pan at the depth
  // limit, zooming in is still refused.
  const Change c = Pan(view_, dx, dy);
  if (c != Change::kNone) {
    note_.clear();
    Show();
  }
}

void Session::Box(double x1, double y1, double x2, double y2) {
  if (IsPlaneView(view_.state)) Show(ZoomIntoBox(view_, x1, y1, x2, y2));
}

void Session::Resize(int width, int height) {
  // A repeated report of the same size must not start a new request, which would stop the
  // refinement under way.
  if (width == view_.state.width && height == view_.state.height) return;
  // Attractors are plotted at fixed places of their screen; an IFS picture fills a screen of the
  // new size, as render --size places it.
  const Renderer kind = KindOf(view_.state.fractalType).renderer;
  if (kind == Renderer::kAttractor) return;
  if (kind == Renderer::kIfs) {
    cli::ResizePlaneView(view_.state, width, height);
  } else {
    // The qualifier is needed: inside the class a plain Resize finds the member with two
    // parameters.
    explore::Resize(view_, width, height);
  }
  Show();
}

void Session::Settle() { history_.Rest(view_); }

bool Session::PickJulia(double px, double py) {
  const ProgramState& s = view_.state;
  if (!IsKind(s.fractalType, kMandelbrot)) return false;
  // The plane point of the pixel, worked out in X and made a double only at the end. With left
  // -2.5, step 0.01 and px 98, re is (98 + 2) * 0.01 - 2.5 = -1.5. Rows run downwards while the
  // imaginary axis runs upwards, so im is subtracted from top.
  const double re = Store((X(px) + 2.0_x) * X(s.step) + X(s.left));
  const double im = Store(X(s.top) - (X(py) + 2.0_x) * X(s.step));
  // Settled while view_ is still the Mandelbrot view, so that Back can return to it.
  Settle();
  View julia = StartView(s.width, s.height);
  ProgramState& j = julia.state;
  j.fractalType = VariantOf(kJulia);
  j.paramRe = j.cRe = re;  // the constant a saved Julia view records and draws
  j.paramIm = j.cIm = im;
  // Below the doubles, the constant with the digits the Mandelbrot view's step gives its point.
  if (IsDeep(view_)) {
    // The doubles are taken anew from the texts so that both name the same constant; a text that
    // does not convert leaves the value computed above.
    deep::PointTexts(view_.plane, px, py, julia.paramRe, julia.paramIm);
    j.paramRe = j.cRe = view::DecimalToDouble(julia.paramRe).value_or(re);
    j.paramIm = j.cIm = view::DecimalToDouble(julia.paramIm).value_or(im);
  }
  j.insideMethod = s.insideMethod;
  j.outsideMethod = s.outsideMethod;
  j.paletteName = s.paletteName;
  julia.limit = view_.limit;
  // Only a limit set by hand is carried over. Everything read through s must be read before view_
  // is replaced below, since s refers into it.
  if (julia.limit == LimitMode::kManual) j.maxIter = s.maxIter;
  view_ = julia;
  tooDeep_ = false;
  note_.clear();
  Show();
  return true;
}

// No new picture is requested: a frame holds colour numbers, which get their colours only when
// drawn or written.
void Session::SetColours(const PaletteStore& colours, const std::string& name) {
  colours_ = colours;
  SetPaletteName(view_.state, name);
  note_ = Fill(Texts(options_.language).paletteShown, name);
}

std::optional<std::string> Session::ImportPalette(const std::string& path) {
  // A palette text of more than this is no palette file.
  constexpr std::size_t kLargestPaletteFile = 1 << 20;
  const ExploreTexts& t = Texts(options_.language);
  const std::string name = fs::path(path).filename().string();
  // For messages put together by hand. Fill passes its argument through ShownText itself, so it
  // gets the plain path.
  const std::string quoted = "\"" + cli::ShownText(path) + "\"";
  std::string bytes;
  if (const auto why = cli::ReadInputFile(path, kLargestPaletteFile, options_.language, bytes)) {
    note_ = Fill(t.cannotRead, path) + ": " + *why;
    return note_;
  }
  if (const auto format = cli::FormatOfName(name)) {
    // Turned away before parsing, so the parser gets at most 1,048,576 bytes. A name without a
    // known format is held to exactly 768 bytes further down.
    if (bytes.size() > kLargestPaletteFile) {
      note_ = quoted + ": " + t.noPalette;
      return note_;
    }
    const cli::PaletteParse parse = cli::ParsePaletteText(*format, bytes, options_.language);
    if (!parse.palette) {
      note_ = quoted + ":" + std::to_string(parse.line) + ": " + parse.error;
      return note_;
    }
    SetColours(PaletteFromBytes(std::vector<std::uint8_t>(parse.palette->begin(), parse.palette->end())), name);
    return std::nullopt;
  }
  if (bytes.size() != 768) {
    note_ = quoted + ": " + t.noPalette;
    return note_;
  }
  SetColours(PaletteFromBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), name);
  return std::nullopt;
}

void Session::CycleColours() { RotateColoursOnce(colours_); }

// The folder is read anew at each call, so files added meanwhile appear. A file longer than 768
// bytes counts by its first 768.
std::vector<Session::PaletteChoice> Session::PaletteChoices() const {
  std::vector<PaletteChoice> choices;
  for (const fs::path& file : PaletteFiles(options_.folder)) {
    // Unreadable or short files are passed over.
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) continue;
    std::vector<std::uint8_t> bytes(768);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (got == bytes.size()) choices.push_back({file.filename().string(), PaletteFromBytes(bytes)});
  }
  return choices;
}

void Session::StepPalette(int direction) {
  const std::vector<PaletteChoice> choices = PaletteChoices();
  if (choices.empty()) {
    note_ = Texts(options_.language).noPalettes;
    return;
  }
  const std::string current = Lower(view_.state.paletteName.str());
  // The start when the current palette is not in the folder: forwards -1 + 1 gives the first file,
  // backwards 0 - 1 wraps to the last. With 5 files, ((0 - 1) % 5 + 5) % 5 = 4; the added n is
  // needed because % keeps the minus sign.
  std::ptrdiff_t at = direction > 0 ? -1 : 0;
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (Lower(choices[i].name) == current) at = static_cast<std::ptrdiff_t>(i);
  const auto n = static_cast<std::ptrdiff_t>(choices.size());
  const PaletteChoice& next = choices[static_cast<std::size_t>(((at + direction) % n + n) % n)];
  SetColours(next.colours, next.name);
}

bool Session::Act(Action action, double, double) {
  ProgramState& s = view_.state;
  // The middle between the first and last pixel: a width of 320 gives 159.5. The pan steps are at
  // least 1, so a tiny picture still moves.
  const double cx = (s.width - 1) / 2.0, cy = (s.height - 1) / 2.0;
  const int panX = std::max(1, s.width / kPanParts), panY = std::max(1, s.height / kPanParts);
  switch (action) {
    case Action::kZoomIn: Zoom(cx, cy, kKeyFactor); return true;
    case Action::kZoomOut: Zoom(cx, cy, 1 / kKeyFactor); return true;
    // A drag moves the picture, so looking further left means dragging it to the right.
    case Action::kPanLeft: Drag(panX, 0); return true;
    case Action::kPanRight: Drag(-panX, 0); return true;
    case Action::kPanUp: Drag(0, panY); return true;
    case Action::kPanDown: Drag(0, -panY); return true;
    case Action::kHome: {
      Settle();
      // Copied first, because s refers into view_, which the next line overwrites. The home view
      // has the size of the start and is fitted to the present one.
      const int w = s.width, h = s.height;
      view_ = home_;
      if (view_.state.width != w || view_.state.height != h) explore::Resize(view_, w, h);
      tooDeep_ = false;
      note_.clear();
      Show();
      return true;
    }
    case Action::kBack:
    case Action::kForward: {
      Settle();
      View v;
      // With nowhere to go the view and the note stay, yet the result is true: the key was the
      // session's own.
      if (!(action == Action::kBack ? history_.Back(v) : history_.Forward(v))) return true;
      const int w = s.width, h = s.height;
      view_ = v;
      if (view_.state.width != w || view_.state.height != h) explore::Resize(view_, w, h);
      tooDeep_ = false;
      note_.clear();
      Show();
      return true;
    }
    case Action::kInsideMethod:
      // Steps through 1, 2, 3 and back to 1 (3 % 3 + 1 = 1); the outside method likewise runs
      // through 1 to 4.
      s.insideMethod = static_cast<u8>(s.insideMethod % 3 + 1);
      Show();
      return true;
    case Action::kOutsideMethod:
      s.outsideMethod = static_cast<u8>(s.outsideMethod % 4 + 1);
      Show();
      return true;
    case Action::kLimitUp:
    case Action::kLimitDown: {
      // At least 1, as doubling 0 would get nowhere. From 1000 the keys give 2000 or 500; halving
      // 1 stays at 1.
      const std::int64_t now = std::max<std::int64_t>(1, LimitOf(view_));
      SetLimit(view_, action == Action::kLimitUp ? std::min(HighestLimit(view_), now * 2)
                                                 : std::max<std::int64_t>(1, now / 2));
      Show();
      return true;
    }
    case Action::kLimitAutomatic:
      SetAutomaticLimit(view_);
      Show();
      return true;
    case Action::kNextPalette: StepPalette(1); return true;
    case Action::kPreviousPalette: StepPalette(-1); return true;
    case Action::kExport: ExportPicture(options_.folder); return true;
    case Action::kSave: SaveView(options_.folder); return true;
    case Action::kKeyframe: AppendKeyframe(options_.folder); return true;
    default: return false;
  }
}

std::string Session::ExportPicture(const fs::path& folder) {
  // Blocks the caller until the picture is exact; the frame copied afterwards brings its own view,
  // which goes into the file with its pixels.
  renderer_.WaitForRest();
  Frame frame;
  renderer_.Latest(frame);
  for (int n = 1; n < 10000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "explore-%04d.png", n);
    const fs::path path = folder / name;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also counts as a taken name.
    if (fs::exists(fs::symlink_status(path, ec))) continue;
    if (WriteViewPng(path, frame, colours_)) {
      note_ = Fill(Texts(options_.language).written, path.string());
      return path.string();
    }
    if (!fs::exists(fs::symlink_status(path, ec))) break;  // not a name taken meanwhile: a failure
  }
  note_ = Fill(Texts(options_.language).notWritten, (folder / "explore-NNNN.png").string());
  return {};
}

// Needs no picture, so it does not wait for the renderer. An error with kExitMistake moves on to
// the next number, any other ends the search.
std::string Session::SaveView(const fs::path& folder) {
  const view::View v = TextsOf(view_);
  for (int n = 1; n < 10000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "explore-%04d.velomi", n);
    const fs::path path = folder / name;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) continue;
    try {
      view::WriteVelomi(v, path.string());
      note_ = Fill(Texts(options_.language).written, path.string());
      return path.string();
    } catch (const cli::ToolError& e) {
      if (e.code != cli::kExitMistake) break;  // not a name taken meanwhile: a failure
    }
  }
  note_ = Fill(Texts(options_.language).notWritten, (folder / "explore-NNNN.velomi").string());
  return {};
}

namespace {

// The folder held for one program at a time while a file of it is read and written anew: two
// explorers appending to one list at once each keep what the other added.
struct FolderLock {
  int fd = -1;
  explicit FolderLock(const fs::path& folder)
      : fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd >= 0) ::flock(fd, LOCK_EX);
  }
  ~FolderLock() {
    if (fd >= 0) ::close(fd);  // the lock goes with the descriptor
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
};

}  // namespace

std::string Session::AppendKeyframe(const fs::path& folder) {
  const fs::path path = folder / kKeyframeFile;
  // Taken before the read and held until the return; otherwise two programs could read the same
  // list and the later write would drop the other's keyframe.
  const FolderLock lock(folder);
  try {
    std::vector<view::Keyframe> keyframes;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) {
      // A name that leads to no regular file, such as a folder or a dangling link, is reported and
      // not replaced.
      if (!fs::is_regular_file(path, ec)) throw cli::ToolError{path.string(), cli::kExitTrouble};
      keyframes = view::ReadKeyframeFile(path.string());
    }
    keyframes.push_back({std::nullopt, TextsOf(view_)});
    const std::string text = view::KeyframeText(keyframes);
    // The list is written whole under a temporary name and takes the old one's place: it holds
    // every keyframe the old one held.
    cli::OutputFile out(path.string());
    std::FILE* f = std::fopen(out.TempPath().c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The file is closed even after a short write, and the result counts: buffered bytes may reach
    // the disk only here, so a full disk can show up this late.
    if (f) ok = std::fclose(f) == 0 && ok;
    if (!ok || !out.Commit(true)) throw cli::ToolError{path.string(), cli::kExitTrouble};
    note_ = Fill(Texts(options_.language).written, path.string() + " (" + std::to_string(keyframes.size()) + ")");
    return path.string();
  } catch (const cli::ToolError& e) {
    note_ = Fill(Texts(options_.language).notWritten, path.string()) + ": " + e.message;
    return {};
  }
}

std::string DepthLine(const View& v, Language language) {
  char text[96];
  std::snprintf(text, sizeof text, "%s: 10^%.2f", Texts(language).depth, Log10Width(v));
  return text;
}

std::string EngineLine(const View& v, Language language) {
  const ExploreTexts& t = Texts(language);
  return std::string(t.engine) + ": " + (IsDeep(v) ? t.deepEngine : t.exactEngine);
}

// A deep view is given by its logarithm, as its magnification can outgrow a double. Otherwise six
// significant digits: 1234567 becomes "1.23457e+06 x".
std::string MagnificationText(const View& v) {
  char text[64];
  if (IsDeep(v)) {
    std::snprintf(text, sizeof text, "10^%.2f x", Log10Magnification(v));
  } else {
    std::snprintf(text, sizeof text, "%.6g x", Magnification(v.state));
  }
  return text;
}

// The pixels are written as indices into the table made from `colours`, so frame.pixels must hold
// width x height of them. A failed write returns before Commit.
bool WriteViewPng(const fs::path& path, const Frame& frame, const PaletteStore& colours) {
  try {
    cli::OutputFile out(path.string(), Replace::kNever);
    const auto table = cli::EightBitColours(colours);
    if (!WritePngImage(out.TempPath(), static_cast<std::uint32_t>(frame.width),
                       static_cast<std::uint32_t>(frame.height), PngWriter::Format::kIndexed, frame.pixels.data(),
                       // The view whole (every digit of a deep one), as render writes a picture of a
                       // .velomi: the 13 lines round numbers near 0 to 18 decimals.
                       table.data(), view::PictureTexts(frame.view, TextsOf(ViewOf(frame)))))
      return false;
    return out.Commit(false);
  } catch (const cli::ToolError&) {
    return false;
  }
}

}  // namespace velomi::explore
