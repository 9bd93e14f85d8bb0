// The web page's front end: the browser's keyboard (HTML5 key events, translated as the SDL window
// translates its keys: code page 437 letters, extended keys as 0 and the scan code, Shift read
// live) and time, with the screen drawn into the page's canvas.
//
// Everything runs on the page's one thread. The program's waiting calls (ReadKey, Delay,
// WaitForRetrace) sleep through ASYNCIFY, so the browser paints and delivers key events meanwhile;
// a key test that finds no key gives the browser its turn about every 16 ms. The pixel computation
// never sleeps.
#pragma once

#include <emscripten/html5.h>

#include <cstdint>
#include <deque>

#include "platform/front_end.h"
#include "platform/pc_keyboard.h"
#include "platform/web/web_screen.h"

namespace velomi::web {

// Milliseconds of the page's clock.
double NowMs();
// Lets the browser run its pending tasks (painting, key events) and comes back at once.
void YieldToBrowser();

class WebFrontEnd final : public FrontEnd {
 public:
  static constexpr std::size_t kKeyQueueKeys = 15;  // as the PC's keyboard buffer holds
  static constexpr double kYieldPeriodMs = 16;
  static constexpr double kRetracePeriodMs = 1000.0 / 70;

  WebFrontEnd();
  ~WebFrontEnd() override;
  WebFrontEnd(const WebFrontEnd&) = delete;
  WebFrontEnd& operator=(const WebFrontEnd&) = delete;

  void Attach(Platform& platform) override { screen_.Attach(platform); }
  bool KeyPressed() override;
  std::uint8_t ReadKey() override;
  bool ShiftHeld() override { return shift_; }
  void Delay(int milliseconds) override;
  void WaitForRetrace() override;
  void ModeChanged() override { screen_.ModeChanged(); }

 private:
  static EM_BOOL OnKeyDown(int type, const EmscriptenKeyboardEvent* event, void* self);
  static EM_BOOL OnKeyUp(int type, const EmscriptenKeyboardEvent* event, void* self);
  static EM_BOOL OnBlur(int type, const EmscriptenFocusEvent* event, void* self);
  void PushKey(const KeyBytes& key);
  // Waits until the page's clock reaches `deadlineMs`, drawing the screen meanwhile.
  void WaitUntil(double deadlineMs);

  WebScreen screen_;
  std::deque<KeyBytes> keys_;
  int pendingScan_ = -1;  // the scan code of an extended key whose 0 was read
  bool shift_ = false;
  unsigned polls_ = 0;
  double start_ = 0;
  double lastYield_ = 0;
};

// A key-script replay (or any other front end) shown in the page: passes every call on, and draws
// the screen and gives the browser its turn about every 16 ms of the program's work. It adds no
// waiting: the replay stays as fast and as exact as headless.
class ShownFrontEnd final : public FrontEnd {
 public:
  explicit ShownFrontEnd(FrontEnd& inner) : inner_(inner) {}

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
  // Draws the screen as it is now.
  void PresentNow() { screen_.Present(NowMs()); }

 private:
  void Busy();

  FrontEnd& inner_;
  WebScreen screen_;
  unsigned polls_ = 0;
  double lastYield_ = 0;
};

}  // namespace velomi::web
