#include "platform/web/web_front_end.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string>

#include "platform/platform.h"
#include "platform/web/browser_keys.h"

namespace velomi::web {

namespace {

// clang-format off
EM_ASYNC_JS(void, velomi_yield_to_browser, (), {
  await new Promise(function(resume) {
    var channel = new MessageChannel();
    channel.port1.onmessage = function() { resume(); };
    channel.port2.postMessage(0);
  });
});
EM_JS(void, velomi_show_status, (const char* line), {
  Module.velomiStatus(UTF8ToString(line));
});
// clang-format on

constexpr unsigned kPollsPerClockRead = 64;
constexpr int kTextWidth = 640, kTextHeight = 400;
constexpr double kFarthestFraction = 100;  // of the canvas's size, beyond its edges

// The front end the page's pointer gestures go to (one at a time).
WebFrontEnd* pointerTarget = nullptr;

// The page's numbers for the pointer gestures (web/velomi-page.js, POINTER).
constexpr Gesture::Kind kPointerKinds[] = {
    Gesture::Kind::kClick, Gesture::Kind::kRightClick, Gesture::Kind::kDoubleClick,
    Gesture::Kind::kMove,  Gesture::Kind::kDrag,       Gesture::Kind::kWheel,
    Gesture::Kind::kBack,  Gesture::Kind::kForward,    Gesture::Kind::kPan,
};

// A point far off the canvas (or none: a canvas not laid out) is no gesture.
bool NearCanvas(std::initializer_list<double> fractions) {
  for (const double f : fractions)
    if (!(std::abs(f) <= kFarthestFraction)) return false;
  return true;
}

}  // namespace

void StatusStrip::Update() {
  if (!shown_ || host_ == nullptr) return;
  std::string line = host_->StatusLine();
  if (written_ && line == line_) return;
  line_ = std::move(line);
  written_ = true;
  velomi_show_status(line_.c_str());
}

double NowMs() { return emscripten_get_now(); }

void YieldToBrowser() { velomi_yield_to_browser(); }

WebFrontEnd::WebFrontEnd(bool statusStrip) : strip_(statusStrip), start_(NowMs()), lastYield_(start_) {
  pointerTarget = this;
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, &WebFrontEnd::OnKeyDown);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, &WebFrontEnd::OnKeyUp);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, &WebFrontEnd::OnBlur);
}

WebFrontEnd::~WebFrontEnd() {
  if (pointerTarget == this) pointerTarget = nullptr;
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 1, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 1, nullptr);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 1, nullptr);
}

EM_BOOL WebFrontEnd::OnKeyDown(int, const EmscriptenKeyboardEvent* event, void* self) {
  auto* me = static_cast<WebFrontEnd*>(self);
  me->shift_ = event->shiftKey != 0;
  PcModifiers m;
  m.shift = event->shiftKey != 0;
  m.ctrl = event->ctrlKey != 0;
  m.alt = event->altKey != 0;
  if (BrowserKeepsKey(event->key, event->code, m)) return EM_FALSE;  // reloading the page
  if (me->strip_.Host() != nullptr) {
    if (const auto kind = BrowserHostKeyOf(event->key, event->code, m)) {
      if (event->repeat == 0) {
        Gesture g;
        g.kind = *kind;
        me->Report(g);
      }
      return EM_TRUE;  // the browser's own meaning (save the page, go back) stays out
    }
  }
  const KeyBytes bytes = TranslateBrowserKey(event->key, event->code, m);
  if (bytes.count == 0) return EM_FALSE;  // the browser keeps what it does not give the program
  me->PushKey(bytes);
  return EM_TRUE;
}

EM_BOOL WebFrontEnd::OnKeyUp(int, const EmscriptenKeyboardEvent* event, void* self) {
  static_cast<WebFrontEnd*>(self)->shift_ = event->shiftKey != 0;
  return EM_FALSE;
}

EM_BOOL WebFrontEnd::OnBlur(int, const EmscriptenFocusEvent*, void* self) {
  static_cast<WebFrontEnd*>(self)->shift_ = false;  // a key released elsewhere is never seen
  return EM_FALSE;
}

void WebFrontEnd::PushKey(const KeyBytes& key, int shift) {
  if (key.count == 0) return;
  // A full buffer drops a typed key; the keys of one gesture go in whole.
  if (shift < 0 && keys_.size() >= kKeyQueueKeys) return;
  keys_.push_back({key, shift});
}

void WebFrontEnd::ScreenPoint(double u, double v, int& x, int& y) const {
  const bool graphics = io_ != nullptr && io_->gfx.IsOpen();
  const int width = graphics ? io_->gfx.Width() : kTextWidth;
  const int height = graphics ? io_->gfx.Height() : kTextHeight;
  // Outside the canvas the point runs on beyond the screen's edge (a drag may leave it).
  x = static_cast<int>(std::floor(u * width));
  y = static_cast<int>(std::floor(v * height));
}

void WebFrontEnd::Pointer(Gesture::Kind kind, double u, double v, double u2, double v2, int amount) {
  Gesture g;
  g.kind = kind;
  ScreenPoint(u, v, g.x, g.y);
  if (kind == Gesture::Kind::kDrag || kind == Gesture::Kind::kPan) ScreenPoint(u2, v2, g.x2, g.y2);
  if (kind == Gesture::Kind::kWheel) {
    if (amount == 0) return;
    g.amount = amount;
  }
  if (kind == Gesture::Kind::kMove) {
    moveWaiting_ = true;
    moveX_ = g.x;
    moveY_ = g.y;
    ReportWaitingMove();
    return;
  }
  moveWaiting_ = false;
  Report(g);
}

bool WebFrontEnd::DragFrame(double u, double v, double u2, double v2, double frame[4]) const {
  GestureHost* host = strip_.Host();
  if (host == nullptr || io_ == nullptr || !io_->gfx.IsOpen()) return false;
  Gesture drag;
  drag.kind = Gesture::Kind::kDrag;
  ScreenPoint(u, v, drag.x, drag.y);
  ScreenPoint(u2, v2, drag.x2, drag.y2);
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!host->DragFrame(drag, x1, y1, x2, y2)) return false;
  // The frame's pixels are x1..x2 and y1..y2: its edges are at their outer sides.
  const double width = io_->gfx.Width(), height = io_->gfx.Height();
  frame[0] = x1 / width;
  frame[1] = y1 / height;
  frame[2] = (x2 + 1) / width;
  frame[3] = (y2 + 1) / height;
  return true;
}

void WebFrontEnd::Report(const Gesture& g) {
  // While keys wait, the program has not caught up with the last gesture: what it shows is not
  // what this gesture was aimed at.
  GestureHost* host = strip_.Host();
  if (host == nullptr || !keys_.empty() || pendingScan_ >= 0) return;
  for (const GestureKey& k : host->Translate(g)) {
    KeyBytes bytes;
    bytes.count = static_cast<int>(std::min<std::size_t>(k.bytes.size(), 2));
    for (int i = 0; i < bytes.count; ++i) bytes.bytes[i] = k.bytes[static_cast<std::size_t>(i)];
    PushKey(bytes, k.shift ? 1 : 0);
  }
}

void WebFrontEnd::ReportWaitingMove() {
  // Pointer moves are taken one at a time: the next when the keys of the last one have been read.
  if (!moveWaiting_ || !keys_.empty() || pendingScan_ >= 0) return;
  moveWaiting_ = false;
  Gesture g;
  g.kind = Gesture::Kind::kMove;
  g.x = moveX_;
  g.y = moveY_;
  Report(g);
}

void WebFrontEnd::Present(double nowMs) {
  screen_.Present(nowMs);
  strip_.Update();
}

bool WebFrontEnd::KeyPressed() {
  if (pendingScan_ >= 0 || !keys_.empty()) return true;
  if (++polls_ % kPollsPerClockRead == 0) {
    const double now = NowMs();
    if (now - lastYield_ >= kYieldPeriodMs) {
      Present(now);
      YieldToBrowser();
      lastYield_ = NowMs();
      ReportWaitingMove();
    }
  }
  return pendingScan_ >= 0 || !keys_.empty();
}

std::uint8_t WebFrontEnd::ReadKey() {
  if (pendingScan_ >= 0) {
    const auto scan = static_cast<std::uint8_t>(pendingScan_);
    pendingScan_ = -1;
    return scan;
  }
  for (;;) {
    ReportWaitingMove();
    if (!keys_.empty()) break;
    Present(NowMs());
    emscripten_sleep(10);
  }
  const KeyBytes key = keys_.front().key;
  readShift_ = keys_.front().shift;
  keys_.pop_front();
  lastYield_ = NowMs();
  if (key.count == 2) pendingScan_ = key.bytes[1];
  return key.bytes[0];
}

void WebFrontEnd::Delay(int milliseconds) { WaitUntil(NowMs() + std::max(milliseconds, 0)); }

void WebFrontEnd::WaitForRetrace() {
  const double frames = std::floor((NowMs() - start_) / kRetracePeriodMs) + 1;
  WaitUntil(start_ + frames * kRetracePeriodMs);
}

void WebFrontEnd::WaitUntil(double deadlineMs) {
  for (;;) {
    double now = NowMs();
    Present(now);
    now = NowMs();
    if (now >= deadlineMs) break;
    emscripten_sleep(static_cast<unsigned>(std::ceil(std::min(deadlineMs - now, kYieldPeriodMs))));
  }
  lastYield_ = NowMs();
}

void ShownFrontEnd::PresentNow() {
  screen_.Present(NowMs());
  strip_.Update();
}

void ShownFrontEnd::Busy() {
  if (++polls_ % kPollsPerClockRead != 0) return;
  const double now = NowMs();
  if (now - lastYield_ < WebFrontEnd::kYieldPeriodMs) return;
  screen_.Present(now);
  strip_.Update();
  YieldToBrowser();
  lastYield_ = NowMs();
}

}  // namespace velomi::web

// The page's pointer gestures (web/velomi-page.js): `kind` indexes kPointerKinds.
extern "C" EMSCRIPTEN_KEEPALIVE void velomi_pointer(int kind, double u, double v, double u2, double v2, int amount) {
  using namespace velomi::web;
  if (pointerTarget == nullptr || kind < 0 || kind >= static_cast<int>(std::size(kPointerKinds))) return;
  if (!NearCanvas({u, v, u2, v2})) return;
  pointerTarget->Pointer(kPointerKinds[kind], u, v, u2, v2, amount);
}

// The frame of a zoom drag from (u, v) to (u2, v2) held now, for the page to draw: the address of
// its four edges (left, top, right, bottom, fractions of the canvas), valid until the next call;
// 0 when the drag would do nothing.
extern "C" EMSCRIPTEN_KEEPALIVE const double* velomi_drag_frame(double u, double v, double u2, double v2) {
  using namespace velomi::web;
  static double frame[4];
  if (pointerTarget == nullptr || !NearCanvas({u, v, u2, v2})) return nullptr;
  return pointerTarget->DragFrame(u, v, u2, v2, frame) ? frame : nullptr;
}
