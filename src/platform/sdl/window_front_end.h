// The SDL2 window: presents the platform's text console or graphics surface, and turns SDL's key
// events into the PC key codes the program reads.
//
// Everything runs on the program's thread. Events are pumped and the window is presented from
// inside the program's own KeyPressed, ReadKey, Delay and WaitForRetrace calls; KeyPressed is cheap
// enough to be called after every pixel.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/front_end.h"
#include "platform/sdl/key_translate.h"
#include "platform/sdl_front_end.h"

namespace velomi::sdl {

// The 4:3 picture area, centred, in a window area of the given size.
SDL_Rect PictureArea(int width, int height);
// The height of the status strip at the foot of a window of the given height: 1/16 of it, so that
// a 640 x 512 window holds a 640 x 480 picture over a strip of two 16-pixel lines.
int StripHeight(int windowHeight);
// The first window size: 640 N x 480 N for scale N, reduced to the largest whole N that fits the
// usable display area (at least 1). Scale 0 takes that largest N. An unknown display area (0 x 0)
// limits nothing; scale 0 then means 1.
void InitialWindowSize(int scale, int usableWidth, int usableHeight, int& width, int& height);
// Whether SDL's video driver `driver` shows nothing to anybody (its off-screen or dummy driver)
// although `requested`, the user's SDL_VIDEODRIVER (a comma-separated list, or null), did not
// name it: SDL falls back to such a driver when there is no display, and the program would run
// where nobody sees it.
bool InvisibleDriverNotAskedFor(const char* driver, const char* requested);
// SDL_InitSubSystem(SDL_INIT_VIDEO). Where no display is named (neither DISPLAY nor
// WAYLAND_DISPLAY is set) the display libraries' own complaints on the way (Wayland's about
// XDG_RUNTIME_DIR) are kept from standard error: the caller says in one line that no window opens.
int InitVideo();
// The window title for a screen: "velomi — text 80×25" or "velomi — 640×480".
std::string WindowTitle(bool graphics, int width, int height);

class WindowFrontEnd final : public FrontEnd {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts SDL video and opens the window; nothing (and `error` says why) when it cannot.
  static std::unique_ptr<WindowFrontEnd> Open(const WindowOptions& options, std::string& error);
  ~WindowFrontEnd() override;
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

  void Attach(Platform& platform) override;
  bool KeyPressed() override;
  std::uint64_t MissKeyTests(std::uint64_t n) override;
  std::uint8_t ReadKey() override;
  bool ShiftHeld() override;
  void Delay(int milliseconds) override;
  void WaitForRetrace() override;
  void ModeChanged() override;
  void SetHost(GestureHost* host) override { host_ = host; }

  // Draws the current screen and shows it at once.
  void PresentNow() { Present(); }
  // Draws the current screen into the window and reads the window's pixels back (ARGB8888).
  std::vector<std::uint32_t> CaptureFrame(int& width, int& height);
  SDL_Window* Window() const { return window_; }
  std::uint64_t Presents() const { return presents_; }
  Clock::duration PresentTime() const { return presentTime_; }  // spent presenting, all told

  static constexpr std::size_t kKeyQueueKeys = 15;  // as the PC's keyboard buffer holds
  static constexpr std::chrono::milliseconds kBlinkHalfPeriod{250};

 private:
  WindowFrontEnd(SDL_Window* window, SDL_Renderer* renderer, bool strip);

  void Pump();
  void Handle(const SDL_Event& event);
  void PushKey(const KeyBytes& key, int shift = -1);
  // Pointer events and host keys into gestures, and gestures into keys through the host.
  void HandleMouse(const SDL_Event& event);
  void Report(const Gesture& g);
  bool ScreenPoint(int windowX, int windowY, int& x, int& y) const;
  void DrawStrip(const SDL_Rect& strip);
  void DrawDragFrame(const SDL_Rect& area);
  void TakeScreenshot();
  void ToggleFullscreen();
  // Waits until `deadline`, pumping events and presenting.
  void WaitUntil(Clock::time_point deadline);
  // Milliseconds a wait for a key may sleep from `now`.
  int IdleWait(Clock::time_point now);

  // Presentation.
  bool NeedsPresent(Clock::time_point now);
  void PresentIfDue(Clock::time_point now, bool busy);
  void Present();
  void Draw();
  bool EnsureTexture(int width, int height);
  void UpdateGraphics();
  void UpdateText(Clock::time_point now);
  bool CursorVisible(Clock::time_point now) const;

  std::function<std::vector<PngText>()> screenshotTexts_;  // the view a PrintScreen picture carries
  std::function<void(const std::string&, const OutputOutcome&)> screenshotFailed_;
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  Platform* io_ = nullptr;

  struct QueuedKey {
    KeyBytes key;
    int shift = -1;  // -1: as the keyboard has it; 0, 1: the Shift state the host gave the key
  };
  std::deque<QueuedKey> keys_;
  int readShift_ = -1;  // the Shift state of the key last read
  GestureHost* host_ = nullptr;
  bool strip_ = false;
  SDL_Texture* stripTexture_ = nullptr;
  bool stripDrawn_ = false;  // the texture holds shownStatus_
  std::string shownStatus_;
  // The pointer: a left press (in screen pixels) and whether it has moved since; a move waiting
  // for the program to take the keys before it.
  bool pressed_ = false, dragging_ = false, panning_ = false;
  int pressX_ = 0, pressY_ = 0, pressWindowX_ = 0, pressWindowY_ = 0;
  int dragX_ = 0, dragY_ = 0;  // where the held button is now
  bool moveWaiting_ = false;
  int moveX_ = 0, moveY_ = 0;
  int pendingScan_ = -1;         // the scan code of an extended key whose 0 was read
  std::uint16_t modifiers_ = 0;  // as of the last key event
  bool dropNextText_ = false;    // the text of a key taken as a Ctrl or Alt combination

  // KeyPressed reads the clock only every `pollStride_` calls; the stride adapts so that this
  // happens roughly every millisecond whatever the caller's pace.
  unsigned pollCount_ = 0;
  unsigned pollStride_ = 1;
  Clock::time_point start_;
  Clock::time_point lastCheck_;
  Clock::time_point lastPump_;
  Clock::time_point lastPresent_;
  Clock::time_point busySince_;     // when the program last stopped waiting or changed the mode
  Clock::duration busyOverhead_{};  // the window's work since then
  Clock::duration lastPresentCost_{};
  Clock::time_point blinkStart_;
  std::uint64_t presents_ = 0;
  Clock::duration presentTime_{};

  // What the window shows now.
  bool windowDirty_ = true;
  bool shownGraphics_ = false;
  std::uint64_t shownPixels_ = ~0ull, shownDac_ = ~0ull, shownText_ = ~0ull;
  int shownCursorColumn_ = 0, shownCursorRow_ = 0;
  bool shownCursorOn_ = false;
  std::vector<std::uint8_t> shadow_;  // the indexed pixels last converted
  std::vector<std::uint32_t> rgb_;    // the texture's contents
  std::array<std::uint32_t, 256> lut_{};
  int nextScreenshot_ = 1;
};

}  // namespace velomi::sdl
