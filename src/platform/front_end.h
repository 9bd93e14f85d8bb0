// What a front end provides: the keyboard, time and presentation. The window, the headless script
// replay and the test double implement it; the program logic never knows which one runs.
#pragma once

#include <cstdint>

namespace velomi {

class Platform;
class GestureHost;

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Called once, so that the front end can present the platform's surfaces.
  virtual void Attach(Platform& platform) { (void)platform; }
  // True when a key code is waiting; never waits.
  virtual bool KeyPressed() = 0;
  // Up to `n` key tests at once, each exactly as a call of KeyPressed that finds no key: it makes
  // them while it knows that the next test finds none and does nothing else (no shot, no program
  // end), stops before a test that might, and returns how many it made. A caller makes the tests it
  // did not make with KeyPressed. The default makes none.
  virtual std::uint64_t MissKeyTests(std::uint64_t n) {
    (void)n;
    return 0;
  }
  // The next key code, waiting for one. An extended key gives 0, then its scan code.
  virtual std::uint8_t ReadKey() = 0;
  // Whether a Shift key is held, read when asked.
  virtual bool ShiftHeld() = 0;
  virtual void Delay(int milliseconds) = 0;
  // Waits for the start of the next display frame.
  virtual void WaitForRetrace() = 0;
  // The screen mode changed (text <-> graphics, or another graphics mode).
  virtual void ModeChanged() {}
  // A host layer above this front end (src/host/): it translates the gestures this front end
  // reports and gives the status line it shows. Null: none (gestures are dropped).
  virtual void SetHost(GestureHost* host) { (void)host; }
};

}  // namespace velomi
