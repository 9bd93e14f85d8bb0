#include "host/gesture_host.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>

#include "core/arith.h"
#include "core/kinds.h"
#include "engines/escape_pixel.h"
#include "engines/scan_order.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "setup/choosers.h"
#include "setup/ifs_editor.h"
#include "setup/setup_screen.h"
#include "storage/definition_file.h"
#include "tools/zoom.h"

namespace velomi::host {

namespace {

using Keys = std::vector<GestureKey>;

constexpr int kTextCellWidth = 8;
constexpr int kTextCellHeight = 16;
constexpr int kMostWheelNotches = 24;

GestureKey Char(std::uint8_t c) { return GestureKey{{c}, false}; }
GestureKey Arrow(std::uint8_t scan, bool shift) { return GestureKey{{key::kExtended, scan}, shift}; }

void Repeat(Keys& keys, const GestureKey& k, int times) {
  for (int i = 0; i < times; ++i) keys.push_back(k);
}

// Moves of `distance` by steps of `big` (with Shift) and 1 (without), fewest keys first.
void Steps(Keys& keys, int distance, int big, std::uint8_t forward, std::uint8_t backward) {
  const std::uint8_t ahead = distance >= 0 ? forward : backward;
  const std::uint8_t back = distance >= 0 ? backward : forward;
  const int d = std::abs(distance);
  int bigSteps = d / big, small = d % big;
  if (small * 2 > big) {  // one more big step and a few back is shorter
    ++bigSteps;
    Repeat(keys, Arrow(ahead, true), bigSteps);
    Repeat(keys, Arrow(back, false), big - small);
    return;
  }
  Repeat(keys, Arrow(ahead, true), bigSteps);
  Repeat(keys, Arrow(ahead, false), small);
}

bool Inside(int x, int y, int x1, int y1, int x2, int y2) { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }

bool DrawsPlane(Renderer r) {
  return r == Renderer::kEscapeTime || r == Renderer::kAttractor || r == Renderer::kNewton;
}

std::string Num(long long n) { return std::to_string(n); }

// The hints of a state: its name, ": " and the keys that act, two blanks apart.
std::string HintLine(std::string name, const std::vector<std::string_view>& keys) {
  std::string line = std::move(name);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    line += i == 0 ? ": " : "  ";
    line += keys[i];
  }
  return line;
}

// The program's own cancel key of a tool that has one, for Esc.
std::optional<std::uint8_t> CancelKeyOf(Activity a) {
  switch (a) {
    case Activity::kPlaneZoom:
    case Activity::kJuliaPicker:
    case Activity::kInfoPanel:
    case Activity::kHelpPanel:
    case Activity::kRotation: return std::uint8_t{'q'};
    case Activity::kIfsZoom: return key::kSpace;
    default: return std::nullopt;
  }
}

// The tools that open over a picture and return to it.
bool OverThePicture(Activity a) {
  switch (a) {
    case Activity::kPlaneZoom:
    case Activity::kIfsZoom:
    case Activity::kJuliaPicker:
    case Activity::kInfoPanel:
    case Activity::kHelpPanel:
    case Activity::kNameBox:
    case Activity::kRotation:
    case Activity::kMessage: return true;
    default: return false;
  }
}

bool PlaneMapped(Renderer r) { return r == Renderer::kEscapeTime || r == Renderer::kNewton; }

std::string RemoveAll(std::string text, std::string_view part) {
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
  return text;
}

}  // namespace

void GestureLayer::Attach(Platform& platform) {
  io_ = &platform;
  inner().SetHost(this);
  HostFrontEnd::Attach(platform);
}

// ---- keys ----

bool GestureLayer::KeyPressed() {
  // The renderers test for a key after every pixel: a look at the state every kWatchStride tests
  // is enough to see every picture that is drawn, and keeps the test cheap.
  if (++keyTests_ % kWatchStride == 0) Watch();
  if (!ownBytes_.empty() || !own_.empty()) return true;
  if (pending_ == Pending::kSaveAtLastPoll && io_ != nullptr &&
      io_->activities.Current().activity == Activity::kDrawing && AtLastPixel()) {
    pending_ = Pending::kNone;
    own_.push_back(Char('S'));
    return true;
  }
  return inner().KeyPressed();
}

// Empty key tests in bulk go through to the front end below while the layer has nothing to say at
// them: no key of its own waits, no save waits for the last poll, and the test that looks at the
// state comes as a KeyPressed call (the renderer leaves the state exact before such a call).
std::uint64_t GestureLayer::MissKeyTests(std::uint64_t n) {
  if (!ownBytes_.empty() || !own_.empty() || pending_ == Pending::kSaveAtLastPoll) return 0;
  const std::uint64_t beforeWatch = kWatchStride - 1 - keyTests_ % kWatchStride;
  if (beforeWatch == 0) return 0;
  const std::uint64_t made = inner().MissKeyTests(std::min<std::uint64_t>(n, beforeWatch));
  keyTests_ += static_cast<unsigned>(made);
  return made;
}

std::uint8_t GestureLayer::ReadKey() {
  Watch();
  if (ownBytes_.empty() && own_.empty() && pending_ == Pending::kRedrawAfterSave && io_ != nullptr &&
      io_->activities.Current().activity == Activity::kViewKeys) {
    pending_ = Pending::kNone;
    own_.push_back(Char('w'));
  }
  if (ownBytes_.empty() && !own_.empty()) {
    ownBytes_.assign(own_.front().bytes.begin(), own_.front().bytes.end());
    ownShift_ = own_.front().shift;
    own_.pop_front();
  }
  if (!ownBytes_.empty()) {
    const std::uint8_t b = ownBytes_.front();
    ownBytes_.pop_front();
    shiftFromHost_ = true;
    return b;
  }
  shiftFromHost_ = false;
  return FromInner();
}

// A key from the front end below, as the host's keyboard help takes it: Esc becomes the open
// tool's cancel key, and Delete in the fractal chooser (and Q on the setup screen, where asked
// for) goes on only when the user says yes.
std::uint8_t GestureLayer::FromInner() {
  for (;;) {
    const std::uint8_t b = inner().ReadKey();
    const bool scanCode = innerExtended_;
    innerExtended_ = !scanCode && b == key::kExtended;
    if (!options_.mouse || io_ == nullptr || state() == nullptr) return b;
    const Activity here = io_->activities.Current().activity;
    // The chooser takes the Delete key's scan code, and a capital S, as Delete.
    if (b == key::kDelete && here == Activity::kFractalChooser && !ConfirmDelete()) continue;
    // Q, q and PgDn's scan code (a Q) end the program on the setup screen; a scan code refused
    // becomes 0, which the screen passes over.
    if ((b == 'Q' || (!scanCode && b == 'q')) && here == Activity::kSetup && !ConfirmQuit()) {
      if (scanCode) return 0;
      continue;
    }
    if (!scanCode && b == key::kEscape) {
      if (const auto cancel = CancelKeyOf(here)) return *cancel;
    }
    return b;
  }
}

bool GestureLayer::ConfirmDelete() {
  const ProgramState& s = *state();
  const int c = s.chooserColumn, r = s.chooserRow;
  if (c < 0 || c >= kGridColumns || r < 0 || r >= kGridRows) return true;
  const CatalogueEntry& entry = s.catalogue[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
  if (entry.fileName.empty()) return true;  // nothing to remove: the program does nothing
  const StatusTexts& t = TextsOf(io_->language());
  const std::string name = CatalogueFileName(entry), title = Cp437ToUtf8(entry.title.str());
  if (!AskedYes(Fill(t.deleteAsk, {name, title}))) {
    Say(Fill(t.notDeleted, {name, title}));
    return false;
  }
  deleting_ = name;
  deletingTitle_ = title;
  return true;
}

bool GestureLayer::ConfirmQuit() {
  if (!options_.askBeforeQuit || unsavedViews_ == 0) return true;
  return AskedYes(Fill(TextsOf(io_->language()).quitAsk, {Num(static_cast<long long>(unsavedViews_))}));
}

bool GestureLayer::AskedYes(std::string question) {
  const StatusTexts& t = TextsOf(io_->language());
  question_ = std::move(question);
  std::uint8_t answer = inner().ReadKey();
  if (answer == key::kExtended) {
    inner().ReadKey();  // an extended key is no answer but no
    answer = 0;
  }
  question_.clear();
  // The language's own letter, or y in either language.
  return answer == t.yes || answer == t.yes - 'a' + 'A' || answer == 'y' || answer == 'Y';
}

bool GestureLayer::ShiftHeld() { return shiftFromHost_ ? ownShift_ : inner().ShiftHeld(); }

void GestureLayer::Delay(int milliseconds) {
  delayMs_ += std::max(milliseconds, 0);
  inner().Delay(milliseconds);
}

void GestureLayer::WaitForRetrace() {
  ++retraces_;
  inner().WaitForRetrace();
}

std::int64_t GestureLayer::Now() const {
  if (options_.clock) return options_.clock();
  return static_cast<std::int64_t>(keyTests_ / 1000 + retraces_ * 1000 / 70) + delayMs_;
}

void GestureLayer::Say(std::string text, std::int64_t forMs) {
  message_ = std::move(text);
  messageUntil_ = Now() + forMs;
}

void GestureLayer::SetNotice(std::string text) {
  if (!text.empty()) Say(std::move(text), kNoticeMs);
}

bool GestureLayer::AtLastPixel() const {
  const ProgramState* s = state();
  if (s == nullptr || !IsEscapeTimeType(s->fractalType)) return false;
  i16 pass = s->pass, x = s->scanX, y = s->scanY;
  return !StepScan(pass, x, y, s->width, s->height);
}

// Keeps the history and the last saved view up to date; cheap enough for every poll.
void GestureLayer::Watch() {
  const ProgramState* s = state();
  if (s == nullptr || io_ == nullptr) return;
  const ActivityMark now = io_->activities.Current();
  if (now.serial != here_.serial || now.activity != here_.activity) Changed(here_, now);
  here_ = now;
  const StatusTexts& t = TextsOf(io_->language());
  if (!deleting_.empty()) {
    Say(Fill(files::Exists(deleting_) ? t.deleteFailed : t.deleted, {deleting_, deletingTitle_}));
    deleting_.clear();
  }
  // The counter rises before the name box asks for the name, and falls back when the file cannot
  // be written: a save has happened when it stays risen after the box.
  if (!counterSeen_) {
    counterSeen_ = true;
    lastSaveCounter_ = s->saveCounter;
  } else if (s->saveCounter != lastSaveCounter_ && now.activity != Activity::kNameBox) {
    lastSaveCounter_ = s->saveCounter;
    unsavedViews_ = 0;
    std::error_code ec;
    const std::string folder =
        options_.folderName.empty() ? std::filesystem::current_path(ec).string() : options_.folderName;
    Say(Fill(t.savedView, {DefinitionFileName(s->saveCounter), folder}));
  }
  if (now.activity != Activity::kDrawing) return;
  // The fields of a view that do not change from pixel to pixel (cRe and cIm do, as the renderers'
  // working constant, and are left out), and the picture's size: a new view shows in them first.
  EscapeView view = EscapeViewOf(*s);
  view.cRe = view.cIm = 0;
  std::vector<double> fields;
  ForEachViewField(view, [&fields](auto field) { fields.push_back(static_cast<double>(field)); });
  fields.push_back(static_cast<double>(s->width));
  fields.push_back(static_cast<double>(s->height));
  if (watching_ && fields == watched_) return;
  watching_ = true;
  watched_ = std::move(fields);
  drawingFrom_ = keyTests_;
  // The lines of a saved view, its title left out: what a load restores.
  std::vector<std::string> lines = ViewLines(*s);
  if (!lines.empty()) lines.front().clear();
  Remember(std::move(lines));
}

void GestureLayer::Remember(std::vector<std::string> view) {
  if (!history_.empty() && history_[position_] == view) return;
  if (!history_.empty()) {
    history_.resize(position_ + 1);
    ++unsavedViews_;
  }
  history_.push_back(std::move(view));
  position_ = history_.size() - 1;
}

// The program went from one activity to another since the last look.
void GestureLayer::Changed(const ActivityMark& from, const ActivityMark& to) {
  if (to.activity == Activity::kNameBox) nameBoxSaves_ = state()->nameBoxSaveMode != 0;
  if (from.activity == Activity::kNameBox && to.activity != Activity::kNameBox && !nameBoxSaves_) PaletteNameTyped();
  if (to.activity == Activity::kDrawing) drawingFrom_ = keyTests_;
  if (to.activity == Activity::kViewKeys && !OverThePicture(from.activity)) PictureEnded();
}

// The name box has loaded a palette by name, or found none: a name that is no palette file
// changes nothing, and the strip says which names there are.
void GestureLayer::PaletteNameTyped() {
  const std::string typed = state()->enteredName.str();
  std::vector<std::uint8_t> bytes;
  constexpr std::size_t kPaletteBytes = 768;
  if (files::ReadBytes(typed, bytes, kPaletteBytes) == files::Status::kOk && bytes.size() >= kPaletteBytes) return;
  const StatusTexts& t = TextsOf(io_->language());
  const std::vector<std::string> found = files::FindFiles("*.pal");
  std::string names;
  for (const std::string& n : found) names += (names.empty() ? "" : ", ") + n;
  Say(found.empty() ? Fill(t.noPaletteHere, {Cp437ToUtf8(typed)}) : Fill(t.noPalette, {Cp437ToUtf8(typed), names}));
}

// A picture has been drawn to its end: one that lies wholly inside the set shows one colour, and
// the strip says how to get out.
void GestureLayer::PictureEnded() {
  const ProgramState& s = *state();
  if (!IsEscapeTimeType(s.fractalType) || s.width < 1 || s.height < 1) return;
  const GraphicsSurface& gfx = io_->gfx;
  const ScreenCorner corner = PlanePictureCorner(s);
  const int x1 = std::max(corner.x, 0), y1 = std::max(corner.y, 0);
  const int x2 = std::min(corner.x + s.width - 1, gfx.MaxX()), y2 = std::min(corner.y + s.height - 1, gfx.MaxY());
  if (x1 > x2 || y1 > y2) return;
  const std::uint8_t first = gfx.GetPixel(x1, y1);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (gfx.GetPixel(x, y) != first) return;
  const EscapePixel centre =
      ComputeEscapePixel(EscapeViewOf(s), Low16(s.width / 2 + kPictureOrigin), Low16(s.height / 2 + kPictureOrigin));
  if (centre.count != s.maxIter) return;
  Say(std::string(TextsOf(io_->language()).insideSet));
}

// ---- gestures ----

Keys GestureLayer::Translate(const Gesture& g) {
  const ProgramState* s = state();
  if (s == nullptr || io_ == nullptr) return {};
  switch (g.kind) {
    case Gesture::Kind::kSave: return Save();
    case Gesture::Kind::kBack: return History(-1);
    case Gesture::Kind::kForward: return History(1);
    case Gesture::Kind::kPoster:
    case Gesture::Kind::kCycleGif: {
      if (!options_.startExport) return {};
      const Activity here = io_->activities.Current().activity;
      if (here != Activity::kDrawing && here != Activity::kViewKeys) {
        Say(std::string(TextsOf(io_->language()).exportNothing));
      } else {
        Say(options_.startExport(g.kind == Gesture::Kind::kCycleGif, *s));
      }
      return {};
    }
    default: break;
  }
  if (!options_.mouse) return {};
  const ActivityMark& here = io_->activities.Current();
  // The second click of a double click acts only where the first one was: when the first has
  // opened or closed a screen, the second is not aimed at what is shown now.
  if (g.kind == Gesture::Kind::kClick) lastClickSerial_ = here.serial;
  if (g.kind == Gesture::Kind::kDoubleClick && lastClickSerial_ != 0 && lastClickSerial_ != here.serial) return {};
  switch (here.activity) {
    case Activity::kDrawing: {
      const Renderer r = KindOf(s->fractalType).renderer;
      if (r == Renderer::kIfs) return Zoom(g, true, key::kEnter);
      if (DrawsPlane(r)) return Zoom(g, false, key::kEnter);
      return {};
    }
    case Activity::kViewKeys: {
      const Renderer r = KindOf(s->fractalType).renderer;
      if ((g.kind == Gesture::Kind::kWheel || g.kind == Gesture::Kind::kPan) && PlaneMapped(r)) return Reframe(g);
      if (DrawsPlane(r)) return Zoom(g, false, key::kSpace);
      return {};
    }
    case Activity::kPlaneZoom:
    case Activity::kIfsZoom: {
      const bool plane = here.activity == Activity::kPlaneZoom;
      if (g.kind == Gesture::Kind::kRightClick) return plane ? Keys{Char('q')} : Keys{};
      if (g.kind == Gesture::Kind::kWheel && Inside(g.x, g.y, here.x1, here.y1, here.x2, here.y2)) {
        Keys keys;
        const int n = std::clamp(g.amount, -kMostWheelNotches, kMostWheelNotches);
        Repeat(keys, Char(n > 0 ? 'z' : 'u'), std::abs(n));
        return keys;
      }
      return {};
    }
    case Activity::kJuliaPicker: return Julia(g);
    case Activity::kSetup: return Setup(g);
    case Activity::kFractalChooser: return Chooser(g, true);
    case Activity::kPaletteChooser: return Chooser(g, false);
    case Activity::kIfsEditor: return Editor(g);
    default: return {};  // panels, colour cycling, messages: no gesture acts there
  }
}

bool GestureLayer::PlanZoom(const Gesture& g, bool ifs, ZoomPlan& plan) const {
  if (g.kind != Gesture::Kind::kDrag) return false;
  const ProgramState& s = *state();
  const i16 width = s.width, height = s.height;
  if (width < 1 || height < 1) return false;
  const int maxX = io_->gfx.MaxX(), maxY = io_->gfx.MaxY();
  // The drag starts over the picture; where it ends is held to the screen.
  const ScreenCorner corner = ifs ? IfsPictureCorner(s, maxX, maxY) : PlanePictureCorner(s);
  const int pictureLeft = corner.x, pictureTop = corner.y;
  if (!Inside(g.x, g.y, std::max(pictureLeft, 0), std::max(pictureTop, 0), std::min(pictureLeft + width - 1, maxX),
              std::min(pictureTop + height - 1, maxY)))
    return false;
  const int x2 = std::clamp(g.x2, 0, maxX), y2 = std::clamp(g.y2, 0, maxY);
  if (x2 == g.x && y2 == g.y) return false;  // a click opens nothing
  const int l = std::min(g.x, x2), r = std::max(g.x, x2), t = std::min(g.y, y2), b = std::max(g.y, y2);

  // The frame that inset i and displacement (dx, dy) draw, as the box computes it, closest to the
  // dragged rectangle in the sum of the four edges' distances.
  long best = std::numeric_limits<long>::max();
  for (int i = 0; width - 2 * i >= 1; ++i) {
    const auto inset = static_cast<i16>(i);
    const ZoomFrame f = ifs ? IfsZoomFrame(s, {inset, IfsVerticalInset(inset, width, height), 0, 0}, maxX, maxY)
                            : PlaneZoomFrame(s, {inset, PlaneVerticalInset(inset, width, height), 0, 0});
    const int left = f.left, right = f.right, top = f.top, bottom = f.bottom;
    const int dx = ((l - left) + (r - right)) / 2;
    const int dy = ((t - top) + (b - bottom)) / 2;
    const long cost =
        std::labs(left + dx - l) + std::labs(right + dx - r) + std::labs(top + dy - t) + std::labs(bottom + dy - b);
    if (cost < best) {
      best = cost;
      plan = ZoomPlan{i, dx, dy, left + dx, top + dy, right + dx, bottom + dy};
    }
  }
  return !(plan.inset == 0 && plan.dx == 0 && plan.dy == 0);  // the box as it opens: no zoom
}

Keys GestureLayer::Zoom(const Gesture& g, bool ifs, std::uint8_t accept) {
  ZoomPlan plan;
  if (!PlanZoom(g, ifs, plan)) return {};
  Keys keys{Char('z')};
  Repeat(keys, Char('Z'), plan.inset / kZoomInsetBigStep);
  Repeat(keys, Char('z'), plan.inset % kZoomInsetBigStep);
  Steps(keys, plan.dx, kZoomMoveBigStep, key::kRight, key::kLeft);
  Steps(keys, plan.dy, kZoomMoveBigStep, key::kDown, key::kUp);
  keys.push_back(Char(accept));
  return keys;
}

bool GestureLayer::DragFrame(const Gesture& drag, int& x1, int& y1, int& x2, int& y2) {
  const ProgramState* s = state();
  if (s == nullptr || io_ == nullptr || !options_.mouse || drag.kind != Gesture::Kind::kDrag) return false;
  const Activity here = io_->activities.Current().activity;
  const Renderer r = KindOf(s->fractalType).renderer;
  bool ifs = false;
  if (here == Activity::kDrawing && r == Renderer::kIfs) {
    ifs = true;
  } else if (!((here == Activity::kDrawing || here == Activity::kViewKeys) && DrawsPlane(r))) {
    return false;
  }
  ZoomPlan plan;
  if (!PlanZoom(drag, ifs, plan)) return false;
  x1 = plan.x1, y1 = plan.y1, x2 = plan.x2, y2 = plan.y2;
  return true;
}

// The wheel (by 2 a notch about the pointer) and a pan over a finished plane picture: a new view
// composed from the shown one, entered in the history and loaded as going back loads one.
Keys GestureLayer::Reframe(const Gesture& g) {
  if (loadInto_ == nullptr) return {};
  const ProgramState& s = *state();
  if (s.width < 1 || s.height < 1) return {};
  const ScreenCorner corner = PlanePictureCorner(s);
  if (!Inside(g.x, g.y, corner.x, corner.y, corner.x + s.width - 1, corner.y + s.height - 1)) return {};
  const bool down = KindOf(s.fractalType).rowsGrowDown;
  ProgramState next = s;
  // Screen pixel (x, y) is the scan's column x + offsetX and row y + offsetY: re = column step +
  // left, im = top - row step (row step - top where rows grow down).
  const Ext step = X(s.step), left = X(s.left), top = X(s.top);
  if (g.kind == Gesture::Kind::kWheel) {
    const int n = std::clamp(g.amount, -4, 4);
    const Ext factor = n > 0 ? 1.0_x / static_cast<Ext>(1 << n) : static_cast<Ext>(1 << -n);
    const Ext column = static_cast<Ext>(g.x + s.offsetX), row = static_cast<Ext>(g.y + s.offsetY);
    const Ext newStep = X(Store(step * factor));
    const Ext re = column * step + left;
    next.step = Store(newStep);
    next.left = Store(re - column * newStep);
    next.top = down ? Store(row * newStep - (row * step - top)) : Store((top - row * step) + row * newStep);
  } else {
    if (g.x2 == g.x && g.y2 == g.y) return {};
    next.left = Store(left - static_cast<Ext>(g.x2 - g.x) * step);
    next.top = Store(top + static_cast<Ext>(g.y2 - g.y) * step);
  }
  if (next.step <= 0 || !std::isfinite(next.left) || !std::isfinite(next.top) || !std::isfinite(next.step)) return {};
  std::vector<std::string> shown = ViewLines(s), view = ViewLines(next);
  if (!shown.empty()) shown.front().clear();
  if (!view.empty()) view.front().clear();
  if (view == shown) return {};
  Remember(std::move(shown));
  Remember(view);
  ApplyDefinitionLines(*loadInto_, view);
  watching_ = false;
  return {Char('o'), Char(key::kSpace)};
}

Keys GestureLayer::Julia(const Gesture& g) {
  const ActivityMark& here = io_->activities.Current();
  if (g.kind == Gesture::Kind::kRightClick) return {Char('q')};
  if (g.kind != Gesture::Kind::kMove && g.kind != Gesture::Kind::kClick) return {};
  // The cross comes to the pointer across the screen: a cross the view's mapping puts off the
  // screen (as far as a million pixels away) takes no gesture, and a point beyond the screen is
  // held to its edge, so that a gesture is never more keys than the screen is wide and high.
  const int maxX = io_->gfx.MaxX(), maxY = io_->gfx.MaxY();
  if (!Inside(here.x1, here.y1, 0, 0, maxX, maxY)) return {};
  Keys keys;
  // Right and Up move the cross one pixel (ten with Shift) right and up.
  Steps(keys, std::clamp(g.x, 0, maxX) - here.x1, 10, key::kRight, key::kLeft);
  Steps(keys, std::clamp(g.y, 0, maxY) - here.y1, 10, key::kDown, key::kUp);
  if (g.kind == Gesture::Kind::kClick) keys.push_back(Char(key::kSpace));
  return keys;
}

Keys GestureLayer::Setup(const Gesture& g) {
  const ProgramState& s = *state();
  if (io_->InGraphics()) return {};
  int field = 0;
  bool onValue = false;
  if (!SetupFieldAt(s, g.x / kTextCellWidth + 1, g.y / kTextCellHeight + 1, field, onValue)) return {};
  Keys keys;
  // To the field by Up or Down, the shorter way round.
  const int count = s.lastField + 1, current = std::clamp<int>(s.counter, 0, s.lastField);
  const int down = ((field - current) % count + count) % count;
  if (down <= count - down) {
    Repeat(keys, Arrow(key::kDown, false), down);
  } else {
    Repeat(keys, Arrow(key::kUp, false), count - down);
  }
  switch (g.kind) {
    case Gesture::Kind::kClick:
      if (onValue) keys.push_back(Char(key::kEnter));
      return keys;
    case Gesture::Kind::kDoubleClick: keys.push_back(Char(key::kEnter)); return keys;
    case Gesture::Kind::kWheel: {
      if (!onValue) return {};
      const int n = std::clamp(g.amount, -kMostWheelNotches, kMostWheelNotches);
      Repeat(keys, Arrow(n > 0 ? key::kRight : key::kLeft, false), std::abs(n));
      return keys;
    }
    default: return {};
  }
}

Keys GestureLayer::Chooser(const Gesture& g, bool fractal) {
  if (g.kind != Gesture::Kind::kClick) return {};
  const ProgramState& s = *state();
  int tc = 0, tr = 0;
  const int column = g.x / kTextCellWidth + 1, row = g.y / kTextCellHeight + 1;
  if (!(fractal ? FractalChooserCellAt(column, row, tc, tr) : PaletteChooserCellAt(column, row, tc, tr))) return {};
  i16 c = fractal ? s.chooserColumn : s.counter, r = fractal ? s.chooserRow : s.auxCounter;
  Keys keys;
  // The chooser's own steps, row first: a cell its keys cannot reach takes no key at all.
  for (int guard = 0; (c != tc || r != tr) && guard < 64; ++guard) {
    const std::uint8_t k = r > tr ? key::kUp : r < tr ? key::kDown : c < tc ? key::kRight : key::kLeft;
    const i16 oc = c, orow = r;
    StepChooserCursor(s, k, c, r);
    if (c == oc && r == orow) return {};
    keys.push_back(Arrow(k, false));
  }
  if (c != tc || r != tr) return {};
  keys.push_back(Char(key::kEnter));
  return keys;
}

Keys GestureLayer::Editor(const Gesture& g) {
  if (g.kind != Gesture::Kind::kClick) return {};
  const ProgramState& s = *state();
  int tc = 0, tr = 0;
  if (!IfsEditorCellAt(g.x / kTextCellWidth + 1, g.y / kTextCellHeight + 1, tc, tr)) return {};
  Keys keys;
  const int dc = tc - s.counter, dr = tr - s.auxCounter;
  Repeat(keys, Arrow(dc > 0 ? key::kRight : key::kLeft, false), std::abs(dc));
  Repeat(keys, Arrow(dr > 0 ? key::kDown : key::kUp, false), std::abs(dr));
  return keys;
}

Keys GestureLayer::Save() {
  const ProgramState& s = *state();
  const Activity here = io_->activities.Current().activity;
  if (!IsEscapeTimeType(s.fractalType)) {
    if (here == Activity::kDrawing || here == Activity::kViewKeys)
      Say(std::string(TextsOf(io_->language()).cannotSave));
    return {};
  }
  if (pending_ != Pending::kNone) return {};
  switch (here) {
    case Activity::kDrawing: pending_ = Pending::kRedrawAfterSave; return {Char('S')};
    case Activity::kViewKeys: pending_ = Pending::kSaveAtLastPoll; return {Char('w')};
    default: return {};
  }
}

Keys GestureLayer::History(int direction) {
  if (loadInto_ == nullptr || io_->activities.Current().activity != Activity::kViewKeys) return {};
  if (history_.empty()) return {};
  const long target = static_cast<long>(position_) + direction;
  if (target < 0 || target >= static_cast<long>(history_.size())) return {};
  position_ = static_cast<std::size_t>(target);
  ApplyDefinitionLines(*loadInto_, history_[position_]);
  watching_ = false;
  // Then as after a load: the setup screen, and Space draws.
  return {Char('o'), Char(key::kSpace)};
}

// ---- the strip ----

void GestureLayer::FileWritten(const std::string& name) {
  if (io_ == nullptr) return;
  Say(Fill(TextsOf(io_->language()).screenshot, {name}));
}

// The keys that act where the program is, with what it shows there.
std::string GestureLayer::Hints(const ActivityMark& here) const {
  const StatusTexts& t = TextsOf(io_->language());
  const ProgramState& s = *state();
  const Kind& kind = KindOf(s.fractalType);
  const bool mouse = options_.mouse, saves = IsEscapeTimeType(s.fractalType);
  std::vector<std::string_view> keys;
  switch (here.activity) {
    case Activity::kStart: return std::string(t.start);
    case Activity::kSetup: return std::string(t.setup);
    case Activity::kFractalChooser: return std::string(t.fractalChooser);
    case Activity::kPaletteChooser: return std::string(t.paletteChooser);
    case Activity::kIfsEditor: return std::string(t.ifsEditor);
    case Activity::kDrawing: {
      std::string name;
      if (kind.renderer == Renderer::kEscapeTime || kind.renderer == Renderer::kNewton) {
        const int done = s.width > 0 ? std::clamp((s.scanX - 2) * 100 / s.width, 0, 100) : 0;
        name = Fill(t.drawingPass, {Num(std::clamp<int>(s.pass, 0, 3) + 1), Num(done)});
      } else {
        // Attractors and IFS pictures test for a key twice a point, and draw until a key comes.
        name = Fill(t.drawingPoints, {Num(static_cast<long long>((keyTests_ - drawingFrom_) / 2))});
      }
      if (mouse && kind.renderer != Renderer::kNone) keys.push_back(t.hintDrag);
      if (saves) keys.push_back(t.hintSave);
      if (options_.startExport) keys.push_back(t.hintExports);
      keys.push_back(t.hintMenu);
      return HintLine(name, keys);
    }
    case Activity::kViewKeys: {
      std::string name(t.finished);
      if (history_.size() > 1) name += ", " + Fill(t.viewOf, {Num(position_ + 1), Num(history_.size())});
      if (mouse && DrawsPlane(kind.renderer)) keys.push_back(t.hintDrag);
      if (mouse && loadInto_ != nullptr && PlaneMapped(kind.renderer)) {
        keys.push_back(t.hintWheel);
        keys.push_back(t.hintPan);
      }
      if (kind.juliaPickable) keys.push_back(t.hintJulia);
      keys.push_back(t.hintColours);
      if (saves) keys.push_back(t.hintSave);
      if (loadInto_ != nullptr && !history_.empty() && position_ > 0) keys.push_back(t.hintBack);
      if (loadInto_ != nullptr && position_ + 1 < history_.size()) keys.push_back(t.hintForward);
      if (options_.startExport) keys.push_back(t.hintExports);
      keys.push_back(t.hintMenu);
      return HintLine(name, keys);
    }
    case Activity::kPlaneZoom: return std::string(t.planeZoom);
    case Activity::kIfsZoom: return std::string(t.ifsZoom);
    case Activity::kJuliaPicker: return std::string(t.juliaPicker);
    case Activity::kInfoPanel: return std::string(t.infoPanel);
    case Activity::kHelpPanel: return std::string(t.helpPanel);
    case Activity::kNameBox: return std::string(t.nameBox);
    case Activity::kRotation: return Fill(t.rotation, {Num(2 * here.value)});
    case Activity::kMessage: return std::string(t.message);
  }
  return {};
}

std::string GestureLayer::StatusLine() {
  if (io_ == nullptr || state() == nullptr) return {};
  const StatusTexts& t = TextsOf(io_->language());
  // Between the program's key tests the marks do not change; after the program has ended they
  // are gone, and the strip says where it last was.
  const ActivityMark& here = io_->activities.Current().activity != Activity::kStart ? io_->activities.Current() : here_;
  if (options_.exportNews)
    if (std::optional<std::string> news = options_.exportNews()) Say(std::move(*news));
  std::vector<std::string> lines;
  if (!question_.empty()) {
    lines = StripLines({}, question_, true, t.separator);
  } else {
    std::string hints = Hints(here);
    if (!options_.mouse) hints = RemoveAll(hints, "/Esc");  // without the host's keyboard help
    lines = StripLines(hints, message_, Now() < messageUntil_, t.separator);
  }
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

}  // namespace velomi::host
