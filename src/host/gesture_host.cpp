#include "host/gesture_host.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "core/kinds.h"
#include "engines/escape_pixel.h"
#include "engines/scan_order.h"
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

std::string Format(std::string_view pattern, int a, int b = 0) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, std::string(pattern).c_str(), a, b);
  return buffer;
}

std::string Format(std::string_view pattern, const std::string& a, const std::string& b) {
  std::string out;
  int n = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      out += n++ == 0 ? a : b;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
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
  return inner().ReadKey();
}

bool GestureLayer::ShiftHeld() { return shiftFromHost_ ? ownShift_ : inner().ShiftHeld(); }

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
  here_ = io_->activities.Current();
  // The counter rises before the name box asks for the name, and falls back when the file cannot
  // be written: a save has happened when it stays risen after the box.
  if (!counterSeen_) {
    counterSeen_ = true;
    lastSaveCounter_ = s->saveCounter;
  } else if (s->saveCounter != lastSaveCounter_ && io_->activities.Current().activity != Activity::kNameBox) {
    lastSaveCounter_ = s->saveCounter;
    std::error_code ec;
    const std::string folder = std::filesystem::current_path(ec).string();
    lastFile_ = Format(TextsOf(io_->language()).savedView, DefinitionFileName(s->saveCounter), folder);
  }
  if (io_->activities.Current().activity != Activity::kDrawing) return;
  // The fields of a view that do not change from pixel to pixel (cRe and cIm do, as the renderers'
  // working constant, and are left out), and the picture's size: a new view shows in them first.
  EscapeView fields = EscapeViewOf(*s);
  fields.cRe = fields.cIm = 0;
  std::vector<double> now;
  ForEachViewField(fields, [&now](auto field) { now.push_back(static_cast<double>(field)); });
  now.push_back(static_cast<double>(s->width));
  now.push_back(static_cast<double>(s->height));
  if (watching_ && now == watched_) return;
  watching_ = true;
  watched_ = now;
  // The lines of a saved view, its title left out: what a load restores.
  std::vector<std::string> view = ViewLines(*s);
  if (!view.empty()) view.front().clear();
  if (!history_.empty() && history_[position_] == view) return;
  if (!history_.empty()) history_.resize(position_ + 1);
  history_.push_back(std::move(view));
  position_ = history_.size() - 1;
}

// ---- gestures ----

Keys GestureLayer::Translate(const Gesture& g) {
  const ProgramState* s = state();
  if (s == nullptr || io_ == nullptr) return {};
  switch (g.kind) {
    case Gesture::Kind::kSave: return Save();
    case Gesture::Kind::kBack: return History(-1);
    case Gesture::Kind::kForward: return History(1);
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
    case Activity::kViewKeys:
      if (DrawsPlane(KindOf(s->fractalType).renderer)) return Zoom(g, false, key::kSpace);
      return {};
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

Keys GestureLayer::Zoom(const Gesture& g, bool ifs, std::uint8_t accept) {
  if (g.kind != Gesture::Kind::kDrag) return {};
  const ProgramState& s = *state();
  const i16 width = s.width, height = s.height;
  if (width < 1 || height < 1) return {};
  const int maxX = io_->gfx.MaxX(), maxY = io_->gfx.MaxY();
  // The drag starts over the picture; where it ends is held to the screen.
  const ScreenCorner corner = ifs ? IfsPictureCorner(s, maxX, maxY) : PlanePictureCorner(s);
  const int pictureLeft = corner.x, pictureTop = corner.y;
  if (!Inside(g.x, g.y, std::max(pictureLeft, 0), std::max(pictureTop, 0), std::min(pictureLeft + width - 1, maxX),
              std::min(pictureTop + height - 1, maxY)))
    return {};
  const int x2 = std::clamp(g.x2, 0, maxX), y2 = std::clamp(g.y2, 0, maxY);
  if (x2 == g.x && y2 == g.y) return {};  // a click opens nothing
  const int l = std::min(g.x, x2), r = std::max(g.x, x2), t = std::min(g.y, y2), b = std::max(g.y, y2);

  // The frame that inset i and displacement (dx, dy) draw, as the box computes it, closest to the
  // dragged rectangle in the sum of the four edges' distances.
  long best = std::numeric_limits<long>::max();
  int bestInset = 0, bestDx = 0, bestDy = 0;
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
      bestInset = i;
      bestDx = dx;
      bestDy = dy;
    }
  }
  if (bestInset == 0 && bestDx == 0 && bestDy == 0) return {};  // the box as it opens: no zoom

  Keys keys{Char('z')};
  Repeat(keys, Char('Z'), bestInset / kZoomInsetBigStep);
  Repeat(keys, Char('z'), bestInset % kZoomInsetBigStep);
  Steps(keys, bestDx, kZoomMoveBigStep, key::kRight, key::kLeft);
  Steps(keys, bestDy, kZoomMoveBigStep, key::kDown, key::kUp);
  keys.push_back(Char(accept));
  return keys;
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
  if (!IsEscapeTimeType(s.fractalType) || pending_ != Pending::kNone) return {};
  switch (io_->activities.Current().activity) {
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
  lastFile_ = Format(TextsOf(io_->language()).screenshot, name, "");
}

std::string GestureLayer::StatusLine() {
  if (io_ == nullptr || state() == nullptr) return {};
  const StatusTexts& t = TextsOf(io_->language());
  const ProgramState& s = *state();
  // Between the program's key tests the marks do not change; after the program has ended they
  // are gone, and the strip says where it last was.
  const ActivityMark& here = io_->activities.Current().activity != Activity::kStart ? io_->activities.Current() : here_;
  std::string line;
  switch (here.activity) {
    case Activity::kStart: line = t.start; break;
    case Activity::kSetup: line = t.setup; break;
    case Activity::kFractalChooser: line = t.fractalChooser; break;
    case Activity::kPaletteChooser: line = t.paletteChooser; break;
    case Activity::kIfsEditor: line = t.ifsEditor; break;
    case Activity::kDrawing: {
      const Renderer r = KindOf(s.fractalType).renderer;
      if (r == Renderer::kEscapeTime || r == Renderer::kNewton) {
        const int done = s.width > 0 ? std::clamp((s.scanX - 2) * 100 / s.width, 0, 100) : 0;
        line = Format(t.drawingPass, std::clamp<int>(s.pass, 0, 3) + 1, done);
      } else {
        line = t.drawingPoints;
      }
      break;
    }
    case Activity::kViewKeys: line = t.finished; break;
    case Activity::kPlaneZoom: line = t.planeZoom; break;
    case Activity::kIfsZoom: line = t.ifsZoom; break;
    case Activity::kJuliaPicker: line = t.juliaPicker; break;
    case Activity::kInfoPanel: line = t.infoPanel; break;
    case Activity::kHelpPanel: line = t.helpPanel; break;
    case Activity::kNameBox: line = t.nameBox; break;
    case Activity::kRotation: line = Format(t.rotation, 2 * here.value); break;
    case Activity::kMessage: line = t.message; break;
  }
  if (!lastFile_.empty()) line += std::string(t.separator) + lastFile_;
  return line;
}

}  // namespace velomi::host
