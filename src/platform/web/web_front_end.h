// The web page's front end: the browser's keyboard (HTML5 key events, translated as the SDL window
// translates its keys: code page 437 letters, extended keys as 0 and the scan code, Shift read
// live) and time, with the screen drawn into the page's canvas. With a host layer above it
// (src/host/), the page's mouse gestures on the canvas (web/velomi-page.js reports them where they
// fall on the canvas, and draws the frame a zoom drag will give over it) and the host's keys (Ctrl+S, Alt+Left,
// Alt+Right) go to the host, and the host's status line shows in the page's strip under the canvas.
//
// Everything runs on the page's one thread. The program's waiting calls (ReadKey, Delay,
// WaitForRetrace) sleep through ASYNCIFY, so the browser paints and delivers key events meanwhile;
// a key test that finds no key gives the browser its turn about every 16 ms. The pixel computation
// never sleeps.
#pragma once

#include <emscripten/html5.h>

#include <cstdint>
#include <deque>
#include <string>

#include "platform/front_end.h"
#include "platform/gesture.h"
#include "platform/pc_keyboard.h"
#include "platform/web/web_screen.h"

namespace velomi::web {

// Milliseconds of the page's clock.
double NowMs();
// Lets the browser run its pending tasks (painting, key events) and comes back at once.
void YieldToBrowser();

// The page's strip under the canvas: the host's status line, put in place when it changes.
class StatusStrip {
 public:
  explicit StatusStrip(bool shown) : shown_(shown) {}
  void SetHost(GestureHost* host) { host_ = host; }
  GestureHost* Host() const { return host_; }
  void Update();

 private:
  bool shown_;
  GestureHost* host_ = nullptr;
  std::string line_;
  bool written_ = false;
};

class WebFrontEnd final : public FrontEnd {
 public:
  static constexpr std::size_t kKeyQueueKeys = 15;  // as the PC's keyboard buffer holds
  static constexpr double kYieldPeriodMs = 16;
  static constexpr double kRetracePeriodMs = 1000.0 / 70;

  // `statusStrip`: the host's status line shows under the canvas.
  explicit WebFrontEnd(bool statusStrip);
  ~WebFrontEnd() override;
  WebFrontEnd(const WebFrontEnd&) = delete;
  WebFrontEnd& operator=(const WebFrontEnd&) = delete;

  void Attach(Platform& platform) override {
    io_ = &platform;
    screen_.Attach(platform);
  }
  bool KeyPressed() override;
  std::uint8_t ReadKey() override;
  bool ShiftHeld() override { return readShift_ >= 0 ? readShift_ != 0 : shift_; }
  void Delay(int milliseconds) override;
  void WaitForRetrace() override;
  void ModeChanged() override { screen_.ModeChanged(); }
  void SetHost(GestureHost* host) override { strip_.SetHost(host); }

  // A pointer gesture from the page, its points as fractions of the canvas's width and height
  // (outside 0..1 beyond its edges). A move is kept until the keys of the last gesture are read.
  void Pointer(Gesture::Kind kind, double u, double v, double u2, double v2, int amount);
  // The frame a left drag from (u, v) to (u2, v2) would zoom to if it ended now, as the host plans
  // it, for the page to draw over the canvas: its left, top, right and bottom edges as fractions of
  // the canvas's width and height; false when the drag would do nothing.
  bool DragFrame(double u, double v, double u2, double v2, double frame[4]) const;

 private:
  struct QueuedKey {
    KeyBytes key;
    int shift = -1;  // the Shift state it is read with; -1: as the keyboard has it
  };

  static EM_BOOL OnKeyDown(int type, const EmscriptenKeyboardEvent* event, void* self);
  static EM_BOOL OnKeyUp(int type, const EmscriptenKeyboardEvent* event, void* self);
  static EM_BOOL OnBlur(int type, const EmscriptenFocusEvent* event, void* self);
  void PushKey(const KeyBytes& key, int shift = -1);
  // The point of the emulated screen (graphics pixels, or the 640 x 400 of the text screen).
  void ScreenPoint(double u, double v, int& x, int& y) const;
  // Hands a gesture to the host and queues its keys, unless keys of the last one still wait.
  void Report(const Gesture& g);
  void ReportWaitingMove();
  void Present(double nowMs);
  // Waits until the page's clock reaches `deadlineMs`, drawing the screen meanwhile.
  void WaitUntil(double deadlineMs);

  Platform* io_ = nullptr;
  WebScreen screen_;
  StatusStrip strip_;
  std::deque<QueuedKey> keys_;
  int pendingScan_ = -1;  // the scan code of an extended key whose 0 was read
  bool shift_ = false;
  int readShift_ = -1;  // the Shift state of the key last read
  bool moveWaiting_ = false;
  int moveX_ = 0, moveY_ = 0;
  unsigned polls_ = 0;
  double start_ = 0;
  double lastYield_ = 0;
};

// A key-script replay (or any other front end) shown in the page: passes every call on, and draws
// the screen and gives the browser its turn about every 16 ms of the program's work. It adds no
// waiting: the replay stays as fast and as exact as headless.
class ShownFrontEnd final : public FrontEnd {
 public:
  ShownFrontEnd(FrontEnd& inner, bool statusStrip) : inner_(inner), strip_(statusStrip) {}

  void Attach(Platform& platform) override {
    screen_.Attach(platform);
    inner_.Attach(platform);
  }
  bool KeyPressed() override {
    Busy();
    return inner_.KeyPressed();
  }
  std::uint8_t ReadKey() override {
    Busy();
    return inner_.ReadKey();
  }
  bool ShiftHeld() override { return inner_.ShiftHeld(); }
  void Delay(int milliseconds) override { inner_.Delay(milliseconds); }
  void WaitForRetrace() override {
    Busy();
    inner_.WaitForRetrace();
  }
  void ModeChanged() override {
    screen_.ModeChanged();
    inner_.ModeChanged();
  }
  void SetHost(GestureHost* host) override {
    strip_.SetHost(host);
    inner_.SetHost(host);
  }
  // Draws the screen (and the strip) as it is now.
  void PresentNow();

 private:
  void Busy();

  FrontEnd& inner_;
  WebScreen screen_;
  StatusStrip strip_;
  unsigned polls_ = 0;
  double lastYield_ = 0;
};

}  // namespace velomi::web
