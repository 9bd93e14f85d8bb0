#include "platform/sdl/window_front_end.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/screenshot.h"

namespace velomi::sdl {

namespace {

using namespace std::chrono_literals;

constexpr auto kFramePeriod = std::chrono::duration_cast<WindowFrontEnd::Clock::duration>(1s) / 60;
constexpr auto kRetracePeriod = std::chrono::duration_cast<WindowFrontEnd::Clock::duration>(1s) / 70;
constexpr auto kPumpPeriod = 3ms;
// A wait for a key with nothing to show sleeps at most this long.
constexpr auto kIdleWake = 50ms;
// While the program is busy (polling keys without waiting), the window's work (event pumps and
// presents) may take at most 1 / kBusyRatio of the time since the work began, and the first
// present comes kBusyFirstPresent after it began: a short piece of work (the default picture) is
// shown when the program next waits, a long one shows its progress.
constexpr int kBusyRatio = 40;
constexpr auto kBusyFirstPresent = 100ms;

// The strip holds this many characters across the picture's width, on this many lines.
constexpr int kStripColumns = 100;
constexpr int kStripLines = 2;
// A press that moves this far (window pixels) is a drag, not a click.
constexpr int kDragDistance = 3;

constexpr int kTextWidth = TextConsole::kColumns * 8;
constexpr int kTextHeight = TextConsole::kRows * 16;

// The 16 text-mode colours.
constexpr std::uint32_t kTextColours[16] = {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA,
                                            0xFFAA5500, 0xFFAAAAAA, 0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
                                            0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};

std::uint32_t Intensity(std::uint8_t value) { return (value & 63u) * 255u / 63u; }

// Whether the renderer is a GL that rasterises on the processor.
bool RasterisesOnProcessor(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  // The renderer's context is current once it is made.
  using GetString = const unsigned char* (*)(unsigned int);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString(kGlRenderer);
  if (name == nullptr) return false;
  const std::string text(reinterpret_cast<const char*>(name));
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (text.find(software) != std::string::npos) return true;
  return false;
}

}  // namespace

SDL_Rect PictureArea(int width, int height) {
  if (width <= 0 || height <= 0) return {0, 0, 0, 0};
  if (static_cast<long>(width) * 3 > static_cast<long>(height) * 4) {
    const int w = static_cast<int>(static_cast<long>(height) * 4 / 3);
    return {(width - w) / 2, 0, w, height};
  }
  const int h = static_cast<int>(static_cast<long>(width) * 3 / 4);
  return {0, (height - h) / 2, width, h};
}

int StripHeight(int windowHeight) { return windowHeight > 0 ? windowHeight / 16 : 0; }

void InitialWindowSize(int scale, int usableWidth, int usableHeight, int& width, int& height) {
  int n = std::clamp(scale, 0, 16);
  if (usableWidth > 0 && usableHeight > 0) {
    const int fits = std::max(1, std::min(usableWidth / 640, usableHeight / 480));
    n = n == 0 ? fits : std::min(n, fits);
  }
  n = std::max(n, 1);
  width = 640 * n;
  height = 480 * n;
}

std::string WindowTitle(bool graphics, int width, int height) {
  if (!graphics) return "velomi \u2014 text 80\u00D725";
  return "velomi \u2014 " + std::to_string(width) + "\u00D7" + std::to_string(height);
}

bool InvisibleDriverNotAskedFor(const char* driver, const char* requested) {
  if (driver == nullptr) return true;
  const std::string name = driver;
  if (SDL_strcasecmp(name.c_str(), "offscreen") != 0 && SDL_strcasecmp(name.c_str(), "dummy") != 0) return false;
  std::string list = requested ? requested : "";
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (SDL_strcasecmp(list.substr(start, end - start).c_str(), name.c_str()) == 0) return false;
    start = end + 1;
  }
  return true;
}

int InitVideo() {
  const auto named = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  if (named("DISPLAY") || named("WAYLAND_DISPLAY")) return SDL_InitSubSystem(SDL_INIT_VIDEO);
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && quiet >= 0) ::dup2(quiet, 2);
  const int result = SDL_InitSubSystem(SDL_INIT_VIDEO);
  std::fflush(stderr);
  if (saved >= 0 && quiet >= 0) ::dup2(saved, 2);
  if (quiet >= 0) ::close(quiet);
  if (saved >= 0) ::close(saved);
  return result;
}

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::Open(const WindowOptions& options, std::string& error) {
  if (InitVideo() != 0) {
    error = std::string("cannot start SDL video: ") + SDL_GetError();
    return nullptr;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (InvisibleDriverNotAskedFor(driver, SDL_GetHint(SDL_HINT_VIDEODRIVER))) {
    error = std::string("no display to show a window on (SDL offers only its ") + (driver ? driver : "unknown") +
            " video driver)";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  int width = 0, height = 0;
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
  InitialWindowSize(options.scale, usable.w, usable.h, width, height);
  if (options.statusStrip) height += height / 15;  // the strip adds its own height
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow(WindowTitle(false, 0, 0).c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (window == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, 160, 120);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  // A GL that rasterises on the processor (llvmpipe and its kin, as under a virtual X server) draws
  // and sends the whole window on every present, several milliseconds each, four times a second for
  // the cursor's blink alone; SDL's software renderer into the window's own surface takes a
  // fraction of that and sends the cursor's cell alone. Unless a renderer is asked for
  // (SDL_RENDER_DRIVER), such a GL is left for it. The pixels are the same.
  if (renderer != nullptr && SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr && RasterisesOnProcessor(renderer)) {
    SDL_DestroyRenderer(renderer);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
  }
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_StartTextInput();
  std::unique_ptr<WindowFrontEnd> frontEnd(new WindowFrontEnd(window, renderer, options.statusStrip));
  frontEnd->screenshotTexts_ = options.screenshotTexts;
  frontEnd->screenshotFailed_ = options.screenshotFailed;
  return frontEnd;
}

WindowFrontEnd::WindowFrontEnd(SDL_Window* window, SDL_Renderer* renderer, bool strip)
    : window_(window), renderer_(renderer), strip_(strip) {
  start_ = Clock::now();
  lastCheck_ = lastPump_ = blinkStart_ = start_;
  lastPresent_ = start_ - 1s;
  busySince_ = start_;
}

WindowFrontEnd::~WindowFrontEnd() {
  SDL_StopTextInput();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (stripTexture_ != nullptr) SDL_DestroyTexture(stripTexture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowFrontEnd::Attach(Platform& platform) {
  io_ = &platform;
  ModeChanged();
}

void WindowFrontEnd::ModeChanged() {
  windowDirty_ = true;
  const bool graphics = io_ != nullptr && io_->gfx.IsOpen();
  SDL_SetWindowTitle(window_,
                     WindowTitle(graphics, graphics ? io_->gfx.Width() : 0, graphics ? io_->gfx.Height() : 0).c_str());
  // The next poll looks at the clock; the new screen shows at the next wait, or during the work
  // that follows.
  pollCount_ = pollStride_ - 1;
  busySince_ = Clock::now();
  busyOverhead_ = {};
}

// ---- keyboard ----

bool WindowFrontEnd::KeyPressed() {
  if (pendingScan_ >= 0 || !keys_.empty()) return true;
  if (++pollCount_ < pollStride_) return false;
  pollCount_ = 0;
  const Clock::time_point now = Clock::now();
  const auto sinceCheck = now - lastCheck_;
  lastCheck_ = now;
  if (sinceCheck < 500us && pollStride_ < 4096) pollStride_ *= 2;
  if (sinceCheck > 2ms && pollStride_ > 1) pollStride_ /= 2;
  const std::uint64_t presents = presents_;
  const bool pump = now - lastPump_ >= kPumpPeriod;
  if (pump) Pump();
  if (keys_.empty()) PresentIfDue(now, true);
  if (pump || presents != presents_) busyOverhead_ += Clock::now() - now;
  return !keys_.empty();
}

// The tests before the one that looks at the clock only count.
std::uint64_t WindowFrontEnd::MissKeyTests(std::uint64_t n) {
  if (pendingScan_ >= 0 || !keys_.empty() || pollCount_ + 1 >= pollStride_) return 0;
  const std::uint64_t made = std::min<std::uint64_t>(n, pollStride_ - 1 - pollCount_);
  pollCount_ += static_cast<unsigned>(made);
  return made;
}

std::uint8_t WindowFrontEnd::ReadKey() {
  for (bool waited = false;; waited = true) {
    if (pendingScan_ >= 0) {
      const auto scan = static_cast<std::uint8_t>(pendingScan_);
      pendingScan_ = -1;
      return scan;
    }
    if (!keys_.empty()) {
      if (waited) {
        busySince_ = Clock::now();
        busyOverhead_ = {};
      }
      const KeyBytes key = keys_.front().key;
      readShift_ = keys_.front().shift;
      keys_.pop_front();
      if (key.count == 2) pendingScan_ = key.bytes[1];
      return key.bytes[0];
    }
    Pump();
    if (!keys_.empty()) continue;
    const Clock::time_point now = Clock::now();
    PresentIfDue(now, false);
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, IdleWait(now)) != 0) Handle(event);
  }
}

// How long a wait for a key may sleep: until a present that is due (a frame period after the
// last one), or the cursor's next blink, and at most kIdleWake (for what the host shows
// without an event). An event ends the wait at once.
int WindowFrontEnd::IdleWait(Clock::time_point now) {
  Clock::time_point wake = now + kIdleWake;
  if (NeedsPresent(now)) {
    wake = std::min(wake, lastPresent_ + kFramePeriod);
  } else if (io_ != nullptr && !io_->gfx.IsOpen()) {
    const auto halves = (now - blinkStart_) / kBlinkHalfPeriod + 1;
    wake = std::min(wake, blinkStart_ + halves * kBlinkHalfPeriod);
  }
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
  return static_cast<int>(std::clamp<std::int64_t>(ms, 1, kIdleWake.count()));
}

bool WindowFrontEnd::ShiftHeld() {
  Pump();
  if (readShift_ >= 0) return readShift_ != 0;
  return ((SDL_GetModState() | modifiers_) & KMOD_SHIFT) != 0;
}

void WindowFrontEnd::PushKey(const KeyBytes& key, int shift) {
  if (key.count == 0) return;
  // A full buffer drops a typed key; the keys of one gesture go in whole.
  if (shift < 0 && keys_.size() >= kKeyQueueKeys) return;
  keys_.push_back({key, shift});
}

bool WindowFrontEnd::ScreenPoint(int windowX, int windowY, int& x, int& y) const {
  if (io_ == nullptr) return false;
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  const SDL_Rect area = PictureArea(width, height - (strip_ ? StripHeight(height) : 0));
  if (area.w <= 0 || area.h <= 0) return false;
  const bool graphics = io_->gfx.IsOpen();
  const int screenWidth = graphics ? io_->gfx.Width() : kTextWidth;
  const int screenHeight = graphics ? io_->gfx.Height() : kTextHeight;
  // Outside the picture the point runs on beyond the screen's edge (a drag may leave it).
  x = static_cast<int>(std::floor(static_cast<double>(windowX - area.x) * screenWidth / area.w));
  y = static_cast<int>(std::floor(static_cast<double>(windowY - area.y) * screenHeight / area.h));
  return true;
}

void WindowFrontEnd::Report(const Gesture& g) {
  // While keys wait, the program has not caught up with the last gesture: what it shows is not
  // what this gesture was aimed at.
  if (host_ == nullptr || !keys_.empty() || pendingScan_ >= 0) return;
  for (const GestureKey& k : host_->Translate(g)) {
    KeyBytes bytes;
    bytes.count = static_cast<int>(std::min<std::size_t>(k.bytes.size(), 2));
    for (int i = 0; i < bytes.count; ++i) bytes.bytes[i] = k.bytes[static_cast<std::size_t>(i)];
    PushKey(bytes, k.shift ? 1 : 0);
  }
}

void WindowFrontEnd::HandleMouse(const SDL_Event& event) {
  int x = 0, y = 0;
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_MIDDLE) return;
      if (!ScreenPoint(event.button.x, event.button.y, x, y)) return;
      pressed_ = true;
      dragging_ = false;
      // The middle button, or the left with Shift held, moves the view; the left alone zooms.
      panning_ = event.button.button == SDL_BUTTON_MIDDLE || ((SDL_GetModState() | modifiers_) & KMOD_SHIFT) != 0;
      dragX_ = x;
      dragY_ = y;
      pressX_ = x;
      pressY_ = y;
      pressWindowX_ = event.button.x;
      pressWindowY_ = event.button.y;
      return;
    case SDL_MOUSEBUTTONUP: {
      if (!ScreenPoint(event.button.x, event.button.y, x, y)) return;
      Gesture g;
      g.x = x;
      g.y = y;
      switch (event.button.button) {
        case SDL_BUTTON_MIDDLE:
        case SDL_BUTTON_LEFT:
          if (!pressed_) return;
          pressed_ = false;
          windowDirty_ = true;  // the frame drawn while dragging goes
          if (panning_) {
            if (!dragging_) return;
            g.kind = Gesture::Kind::kPan;
            g.x = pressX_;
            g.y = pressY_;
            g.x2 = x;
            g.y2 = y;
          } else if (event.button.button == SDL_BUTTON_MIDDLE) {
            return;
          } else if (dragging_) {
            g.kind = Gesture::Kind::kDrag;
            g.x = pressX_;
            g.y = pressY_;
            g.x2 = x;
            g.y2 = y;
          } else {
            g.kind = event.button.clicks >= 2 ? Gesture::Kind::kDoubleClick : Gesture::Kind::kClick;
          }
          break;
        case SDL_BUTTON_RIGHT: g.kind = Gesture::Kind::kRightClick; break;
        case SDL_BUTTON_X1: g.kind = Gesture::Kind::kBack; break;
        case SDL_BUTTON_X2: g.kind = Gesture::Kind::kForward; break;
        default: return;
      }
      moveWaiting_ = false;
      Report(g);
      return;
    }
    case SDL_MOUSEMOTION:
      if (pressed_) {
        if (std::abs(event.motion.x - pressWindowX_) >= kDragDistance ||
            std::abs(event.motion.y - pressWindowY_) >= kDragDistance)
          dragging_ = true;
        if (ScreenPoint(event.motion.x, event.motion.y, x, y)) {
          dragX_ = x;
          dragY_ = y;
        }
        if (dragging_ && !panning_) windowDirty_ = true;  // the frame follows the pointer
        return;
      }
      if (!ScreenPoint(event.motion.x, event.motion.y, x, y)) return;
      moveWaiting_ = true;
      moveX_ = x;
      moveY_ = y;
      return;
    case SDL_MOUSEWHEEL: {
      int wx = 0, wy = 0;
      SDL_GetMouseState(&wx, &wy);
      const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      if (notches == 0 || !ScreenPoint(wx, wy, x, y)) return;
      Gesture g;
      g.kind = Gesture::Kind::kWheel;
      g.x = x;
      g.y = y;
      g.amount = notches;
      Report(g);
      return;
    }
    default: return;
  }
}

void WindowFrontEnd::Pump() {
  lastPump_ = Clock::now();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) Handle(event);
  // Pointer moves are taken one at a time: the next when the keys of the last one have been read.
  if (moveWaiting_ && keys_.empty() && pendingScan_ < 0) {
    moveWaiting_ = false;
    Gesture g;
    g.kind = Gesture::Kind::kMove;
    g.x = moveX_;
    g.y = moveY_;
    Report(g);
  }
}

void WindowFrontEnd::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: throw ProgramExit{0};
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      const std::uint16_t mod = event.key.keysym.mod;
      modifiers_ = mod;
      dropNextText_ = false;
      if (host_ != nullptr) {
        if (const auto kind = HostKeyOf(key, mod)) {
          if (event.key.repeat == 0) {
            Gesture g;
            g.kind = *kind;
            Report(g);
          }
          dropNextText_ = true;
          return;
        }
      }
      switch (CommandOf(key, mod)) {
        case WindowCommand::kScreenshot:
          if (event.key.repeat == 0) TakeScreenshot();
          return;
        case WindowCommand::kToggleFullscreen:
          if (event.key.repeat == 0) ToggleFullscreen();
          return;
        case WindowCommand::kNone: break;
      }
      const KeyBytes bytes = TranslateKeyDown(key, mod);
      PushKey(bytes);
      // The system may also report the key's character as text: it must not arrive twice.
      if (bytes.count > 0 && (mod & (KMOD_CTRL | KMOD_ALT)) != 0) dropNextText_ = true;
      return;
    }
    case SDL_KEYUP: modifiers_ = event.key.keysym.mod; return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL: HandleMouse(event); return;
    case SDL_TEXTINPUT: {
      if (dropNextText_) {
        dropNextText_ = false;
        return;
      }
      for (char c : TranslateText(event.text.text)) PushKey(KeyBytes{1, {static_cast<std::uint8_t>(c), 0}});
      return;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: modifiers_ = static_cast<std::uint16_t>(SDL_GetModState()); break;
        default: break;
      }
      windowDirty_ = true;
      return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      windowDirty_ = true;
      shownPixels_ = shownDac_ = shownText_ = ~0ull;
      return;
    default: return;
  }
}

void WindowFrontEnd::TakeScreenshot() {
  if (io_ == nullptr) return;
  const std::vector<PngText> texts = screenshotTexts_ ? screenshotTexts_() : std::vector<PngText>{};
  for (; nextScreenshot_ <= 9999; ++nextScreenshot_) {
    char name[32];
    std::snprintf(name, sizeof name, "velomi-%04d.png", nextScreenshot_);
    // A new name only: a name taken by anything (a file, a folder, a link that leads nowhere) is
    // stepped past, never written through.
    const OutputOutcome written = WriteScreenshot(*io_, name, texts, Replace::kNever);
    if (written.problem == OutputProblem::kExists || written.problem == OutputProblem::kNotAFile) continue;
    if (!written.ok()) {
      if (screenshotFailed_)
        screenshotFailed_(name, written);
      else
        std::fprintf(stderr, "velomi: could not write %s\n", name);
    } else if (host_ != nullptr) {
      host_->FileWritten(name);
    }
    ++nextScreenshot_;
    return;
  }
  if (screenshotFailed_)
    screenshotFailed_("", OutputOutcome{OutputProblem::kExists, 0});
  else
    std::fprintf(stderr, "velomi: no free screenshot name left\n");
}

void WindowFrontEnd::ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  windowDirty_ = true;
}

// ---- time ----

void WindowFrontEnd::Delay(int milliseconds) {
  WaitUntil(Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0)));
}

void WindowFrontEnd::WaitForRetrace() {
  const Clock::time_point now = Clock::now();
  const auto frames = (now - start_) / kRetracePeriod + 1;
  WaitUntil(start_ + frames * kRetracePeriod);
}

void WindowFrontEnd::WaitUntil(Clock::time_point deadline) {
  for (;;) {
    Pump();
    Clock::time_point now = Clock::now();
    PresentIfDue(now, false);
    now = Clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_for(std::min<Clock::duration>(deadline - now, kPumpPeriod));
  }
  // The program's next poll looks at the clock again.
  pollCount_ = pollStride_ - 1;
  busySince_ = Clock::now();
  busyOverhead_ = {};
}

// ---- presentation ----

bool WindowFrontEnd::CursorVisible(Clock::time_point now) const {
  return ((now - blinkStart_) / kBlinkHalfPeriod) % 2 == 0;
}

bool WindowFrontEnd::NeedsPresent(Clock::time_point now) {
  if (windowDirty_ || io_ == nullptr) return true;
  if (strip_ && host_ != nullptr && host_->StatusLine() != shownStatus_) return true;
  if (io_->gfx.IsOpen()) {
    return !shownGraphics_ || io_->gfx.PixelVersion() != shownPixels_ || io_->gfx.DacVersion() != shownDac_;
  }
  const TextConsole& text = io_->text;
  if (text.CursorColumn() != shownCursorColumn_ || text.CursorRow() != shownCursorRow_) {
    blinkStart_ = now;  // a moved cursor shows at once
    return true;
  }
  return shownGraphics_ || text.Version() != shownText_ || CursorVisible(now) != shownCursorOn_;
}

void WindowFrontEnd::PresentIfDue(Clock::time_point now, bool busy) {
  if (!NeedsPresent(now)) return;
  if (busy) {
    if (now - busySince_ < kBusyFirstPresent || now - lastPresent_ < kFramePeriod) return;
    // Within the budget: all the window's work since the program got busy, with this present.
    if ((busyOverhead_ + lastPresentCost_) * kBusyRatio > now - busySince_) return;
  } else if (now - lastPresent_ < kFramePeriod) {
    return;
  }
  Present();
  lastPresent_ = now;
  const Clock::duration cost = Clock::now() - now;
  presentTime_ += cost;
  // A smoothed cost, so that one slow present (the first after a mode change) does not stall
  // the picture for long.
  lastPresentCost_ = (3 * lastPresentCost_ + cost) / 4;
}

void WindowFrontEnd::Present() {
  Draw();
  SDL_RenderPresent(renderer_);
  ++presents_;
}

bool WindowFrontEnd::EnsureTexture(int width, int height) {
  if (texture_ != nullptr && width == textureWidth_ && height == textureHeight_) return false;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
  textureWidth_ = width;
  textureHeight_ = height;
  rgb_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000);
  shadow_.clear();
  return true;
}

void WindowFrontEnd::UpdateGraphics() {
  const GraphicsSurface& gfx = io_->gfx;
  const int width = gfx.Width(), height = gfx.Height();
  bool all = EnsureTexture(width, height) || !shownGraphics_;
  if (gfx.DacVersion() != shownDac_) {
    const auto& dac = gfx.Dac();
    for (int i = 0; i < 256; ++i)
      lut_[i] = 0xFF000000u | Intensity(dac[i].red) << 16 | Intensity(dac[i].green) << 8 | Intensity(dac[i].blue);
    all = true;
  }
  const std::vector<std::uint8_t>& pixels = gfx.Pixels();
  const std::size_t rowBytes = static_cast<std::size_t>(width);
  if (shadow_.size() != pixels.size()) {
    shadow_.assign(pixels.size(), 0);
    all = true;
  }
  int first = height, last = -1;
  for (int y = 0; y < height; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * rowBytes;
    if (!all && std::memcmp(&pixels[at], &shadow_[at], rowBytes) == 0) continue;
    std::memcpy(&shadow_[at], &pixels[at], rowBytes);
    for (std::size_t x = 0; x < rowBytes; ++x) rgb_[at + x] = lut_[pixels[at + x]];
    first = std::min(first, y);
    last = y;
  }
  if (last >= first && texture_ != nullptr) {
    const SDL_Rect rows{0, first, width, last - first + 1};
    SDL_UpdateTexture(texture_, &rows, &rgb_[static_cast<std::size_t>(first) * rowBytes],
                      width * static_cast<int>(sizeof(std::uint32_t)));
  }
  shownPixels_ = gfx.PixelVersion();
  shownDac_ = gfx.DacVersion();
}

void WindowFrontEnd::UpdateText(Clock::time_point now) {
  const bool fresh = EnsureTexture(kTextWidth, kTextHeight);
  const TextConsole& text = io_->text;
  const auto& cells = text.Cells();
  const int column = text.CursorColumn(), row = text.CursorRow();
  const bool on = CursorVisible(now);
  const bool inside = column >= 1 && column <= TextConsole::kColumns && row >= 1 && row <= TextConsole::kRows;
  auto drawCell = [&](int r, int c) {  // 0-based
    const TextConsole::Cell& cell = cells[static_cast<std::size_t>(r * TextConsole::kColumns + c)];
    const std::uint32_t fg = kTextColours[cell.attr & 15], bg = kTextColours[(cell.attr >> 4) & 7];
    const std::uint8_t* glyph = &kFont8x16[cell.ch * 16];
    for (int line = 0; line < 16; ++line) {
      std::uint32_t* out = &rgb_[static_cast<std::size_t>((r * 16 + line) * kTextWidth + c * 8)];
      for (int bit = 0; bit < 8; ++bit) out[bit] = (glyph[line] & (0x80 >> bit)) != 0 ? fg : bg;
    }
  };
  auto drawCursor = [&] {
    if (!on || !inside) return;
    // An underline on the cell's last scan lines but one, in its foreground colour.
    const std::uint32_t fg = kTextColours[text.At(column, row).attr & 15];
    for (int line = 13; line <= 14; ++line) {
      std::uint32_t* out = &rgb_[static_cast<std::size_t>(((row - 1) * 16 + line) * kTextWidth + (column - 1) * 8)];
      std::fill(out, out + 8, fg);
    }
  };
  if (!fresh && !shownGraphics_ && text.Version() == shownText_ && column == shownCursorColumn_ &&
      row == shownCursorRow_) {
    // Only the cursor blinked: its cell alone.
    if (inside) {
      drawCell(row - 1, column - 1);
      drawCursor();
      const SDL_Rect cell{(column - 1) * 8, (row - 1) * 16, 8, 16};
      if (texture_ != nullptr)
        SDL_UpdateTexture(texture_, &cell,
                          &rgb_[static_cast<std::size_t>((row - 1) * 16 * kTextWidth + (column - 1) * 8)],
                          kTextWidth * 4);
    }
    shownCursorOn_ = on;
    return;
  }
  for (int r = 0; r < TextConsole::kRows; ++r)
    for (int c = 0; c < TextConsole::kColumns; ++c) drawCell(r, c);
  drawCursor();
  if (texture_ != nullptr) SDL_UpdateTexture(texture_, nullptr, rgb_.data(), kTextWidth * 4);
  shownText_ = text.Version();
  shownCursorColumn_ = column;
  shownCursorRow_ = row;
  shownCursorOn_ = on;
}

void WindowFrontEnd::Draw() {
  const Clock::time_point now = Clock::now();
  windowDirty_ = false;
  if (io_ == nullptr) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    return;
  }
  const bool graphics = io_->gfx.IsOpen();
  if (graphics) {
    UpdateGraphics();
  } else {
    UpdateText(now);
  }
  shownGraphics_ = graphics;
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const int stripHeight = strip_ ? StripHeight(height) : 0;
  const SDL_Rect area = PictureArea(width, height - stripHeight);
  // Black around the picture and the strip (the bars of a window that is not 4:3); the two cover
  // the rest, so the whole window is not cleared first.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (texture_ == nullptr || !strip_ || stripHeight <= 0) {
    SDL_RenderClear(renderer_);
  } else {
    const SDL_Rect bars[] = {{0, 0, area.x, height},
                             {area.x + area.w, 0, width - area.x - area.w, height},
                             {area.x, 0, area.w, area.y},
                             {area.x, area.y + area.h + stripHeight, area.w, height - area.y - area.h - stripHeight}};
    for (const SDL_Rect& bar : bars)
      if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
  }
  if (texture_ != nullptr) SDL_RenderCopy(renderer_, texture_, nullptr, &area);
  if (graphics) DrawDragFrame(area);
  if (strip_) DrawStrip({area.x, area.y + area.h, area.w, stripHeight});
}

// While a zoom drag is held, the frame of the box it will give, over the picture: white on a black
// edge, so that it shows on every palette.
void WindowFrontEnd::DrawDragFrame(const SDL_Rect& area) {
  if (!pressed_ || !dragging_ || panning_ || host_ == nullptr || area.w <= 0 || area.h <= 0) return;
  Gesture drag;
  drag.kind = Gesture::Kind::kDrag;
  drag.x = pressX_;
  drag.y = pressY_;
  drag.x2 = dragX_;
  drag.y2 = dragY_;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!host_->DragFrame(drag, x1, y1, x2, y2)) return;
  const int w = io_->gfx.Width(), h = io_->gfx.Height();
  const auto wx = [&](int x) { return area.x + static_cast<int>(static_cast<long>(x) * area.w / w); };
  const auto wy = [&](int y) { return area.y + static_cast<int>(static_cast<long>(y) * area.h / h); };
  const SDL_Rect frame{wx(x1), wy(y1), std::max(wx(x2 + 1) - wx(x1), 1), std::max(wy(y2 + 1) - wy(y1), 1)};
  const SDL_Rect edge{frame.x - 1, frame.y - 1, frame.w + 2, frame.h + 2};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderDrawRect(renderer_, &edge);
  SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
  SDL_RenderDrawRect(renderer_, &frame);
}

void WindowFrontEnd::DrawStrip(const SDL_Rect& strip) {
  std::string status = host_ != nullptr ? host_->StatusLine() : std::string();
  // The texture keeps the lines it was last given: drawn again only when they change.
  const bool same = stripTexture_ != nullptr && stripDrawn_ && status == shownStatus_;
  shownStatus_ = std::move(status);
  if (strip.w <= 0 || strip.h <= 0) return;
  if (same) {
    SDL_RenderCopy(renderer_, stripTexture_, nullptr, &strip);
    return;
  }
  constexpr int kWidth = kStripColumns * 8, kHeight = 16 * kStripLines;
  if (stripTexture_ == nullptr) {
    stripTexture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    if (stripTexture_ == nullptr) {
      SDL_RenderFillRect(renderer_, &strip);  // black (the window is not cleared first)
      return;
    }
  }
  // Light grey text on dark grey, in the text screen's font; the host's lines one under the other.
  constexpr std::uint32_t kFore = 0xFFDDDDDD, kBack = 0xFF303030;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight, kBack);
  std::u32string chars;
  if (!DecodeUtf8(shownStatus_, chars)) chars.clear();
  int column = 0, row = 0;
  for (char32_t c : chars) {
    if (c == U'\n') {
      ++row;
      column = 0;
      continue;
    }
    if (row >= kStripLines) break;
    if (column >= kStripColumns) continue;
    const auto code = UnicodeToCp437(c);
    const std::uint8_t* glyph = &kFont8x16[(code ? *code : '?') * 16];
    for (int line = 0; line < 16; ++line) {
      std::uint32_t* out = &pixels[static_cast<std::size_t>((row * 16 + line) * kWidth + column * 8)];
      for (int bit = 0; bit < 8; ++bit)
        if ((glyph[line] & (0x80 >> bit)) != 0) out[bit] = kFore;
    }
    ++column;
  }
  stripDrawn_ = SDL_UpdateTexture(stripTexture_, nullptr, pixels.data(), kWidth * 4) == 0;
  SDL_RenderCopy(renderer_, stripTexture_, nullptr, &strip);
}

std::vector<std::uint32_t> WindowFrontEnd::CaptureFrame(int& width, int& height) {
  Draw();
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, frame.data(), width * 4) != 0) frame.clear();
  SDL_RenderPresent(renderer_);
  return frame;
}

}  // namespace velomi::sdl

namespace velomi {

bool DisplayResolution(int& width, int& height) {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) return false;
  width = mode.w;
  height = mode.h;
  return true;
}

std::unique_ptr<FrontEnd> MakeWindowFrontEnd(const WindowOptions& options, std::string& error) {
  return sdl::WindowFrontEnd::Open(options, error);
}

}  // namespace velomi
