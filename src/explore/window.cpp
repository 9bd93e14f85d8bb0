// The explorer's window: SDL2 for the window, the input and the picture texture, Dear ImGui for
// the HUD and the help. The window waits for events while nothing moves, so that it costs no CPU
// at rest; the compute threads wake it when a pass is ready.
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cli/palette_formats.h"
#include "cli/view_tools.h"
#include "colour/palette.h"
#include "colour/rotation.h"
#include "core/kinds.h"
#include "explore/explore.h"
#include "explore/texts.h"
#include "platform/cp437.h"
#include "platform/sdl/window_front_end.h"

namespace velomi::explore {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The window opens at this share of the usable desktop.
constexpr double kDesktopShare = 0.75;
// A view is a rest point of the history once the input has been still this long.
constexpr double kRestSeconds = 0.6;
// Of an animated zoom, the part of what remains done per frame.
constexpr double kAnimationPart = 0.35;
// The Julia inset's size against the picture.
constexpr int kInsetParts = 4;

// Holds the event type that RunWindow registers before it sets the change callback. The callback
// captures nothing, so it reads the type here. HandleEvent has no case for it: its arrival alone
// ends the wait in Run, and the frame that follows picks up the new pass.
Uint32 gWakeEvent = 0;

// A variant's code lies kVariantOffset above its built-in kind's, so that offset is taken off
// before the look-up. A kind without a title shows its number. Titles are kept in CP437 and ImGui
// wants UTF-8, hence the conversion.
std::string KindTitle(const ProgramState& s, Language language) {
  const int code = IsBuiltInCode(s.fractalType) ? s.fractalType : s.fractalType - kVariantOffset;
  const char* title = KindOf(code).title;
  if (!title) return std::to_string(s.fractalType);
  std::string utf8 = Cp437ToUtf8(title);
  (void)language;
  return utf8;
}

// Turns input into session calls and draws the result. HandleEvent mostly records what is wanted,
// Animate applies it a little each turn, and the Draw methods show the latest frame. It owns its
// two textures and the inset's renderer; the window, the SDL renderer and the session are borrowed
// and must outlive it.
class ExploreWindow {
 public:
  ExploreWindow(SDL_Window* window, SDL_Renderer* renderer, Session& session, Language language)
      : window_(window), renderer_(renderer), session_(session), language_(language) {}
  // Textures belong to the SDL renderer, so they have to go before SDL_DestroyRenderer; RunWindow
  // ends this object's scope first.
  ~ExploreWindow() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (insetTexture_) SDL_DestroyTexture(insetTexture_);
  }
  int Run();

 private:
  void HandleEvent(const SDL_Event& e);
  void Animate(double seconds);
  void DrawPicture();
  void DrawHud();
  void DrawHelp();
  void DrawChooser();
  void UpdateTexture();
  void UpdateInset();
  void UpdateTitle();
  void DropFile(const char* path);
  bool Moving() const;
  double Scale() const;  // drawable pixels per window point
  void PointerPixel(int x, int y, double& px, double& py) const;

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  Session& session_;
  Language language_;
  SDL_Texture* texture_ = nullptr;
  int textureW_ = 0, textureH_ = 0;
  Frame frame_;
  // Version of the frame now in the texture; all bits set means that nothing valid has been
  // uploaded yet.
  std::uint64_t shownVersion_ = ~0ull;
  PaletteStore shownColours_{};
  // The frame holds palette indices, so new colours need a new upload even when the frame's
  // version is unchanged. Whatever changes the colours must set this.
  bool coloursDirty_ = true;

  bool quit_ = false, help_ = false, hud_ = true, fullscreen_ = false, chooser_ = false;
  // Read when the chooser opens and kept while it is shown, so a palette file added meanwhile
  // appears at the next opening.
  std::vector<Session::PaletteChoice> choices_;
  // Zoom in flight: the logarithm of the factor still to apply, about (zoomX, zoomY).
  double pendingZoom_ = 0, zoomX_ = 0, zoomY_ = 0;
  int heldZoom_ = 0;  // +1 / -1 while a zoom key or the middle button is held
  // Drags.
  bool panning_ = false, boxing_ = false;
  double dragX_ = 0, dragY_ = 0, boxX_ = 0, boxY_ = 0, pointerX_ = 0, pointerY_ = 0;
  // The part of a drag, under one pixel each way, that has not yet been passed to the session.
  double panCarryX_ = 0, panCarryY_ = 0;
  Clock::time_point lastInput_ = Clock::now();
  // False from an input that may change the view until Animate has called Settle for it. Moving
  // counts the false state as motion, because the rest delay can only run out if the loop keeps
  // turning.
  bool settled_ = true;
  // Colour cycling.
  bool cycling_ = false;
  i16 cycleDelay_ = kStartRotationDelay;
  Clock::time_point nextCycle_ = Clock::now();
  // The Julia inset.
  bool julia_ = false;
  std::unique_ptr<ProgressiveRenderer> inset_;
  Frame insetFrame_;
  SDL_Texture* insetTexture_ = nullptr;
  std::uint64_t insetVersion_ = ~0ull;
  std::string title_;
};

// The ratio of widths serves both axes: a window 1280 points wide with an output of 2560 pixels
// gives 2.0. A width of zero gives 1.0, which avoids the division.
double ExploreWindow::Scale() const {
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GetRendererOutputSize(renderer_, &dw, &dh);
  return w > 0 ? static_cast<double>(dw) / w : 1.0;
}

// SDL reports the mouse in window points, while the session, the drags and the box work in
// drawable pixels. Every mouse position goes through here first.
void ExploreWindow::PointerPixel(int x, int y, double& px, double& py) const {
  const double scale = Scale();
  px = x * scale;
  py = y * scale;
}

// Chooses between the timed and the endless wait in Run. Anything that must advance without fresh
// input has to be listed here, or it would stand still until the next event.
bool ExploreWindow::Moving() const {
  return pendingZoom_ != 0 || heldZoom_ != 0 || cycling_ || session_.renderer().Busy() || (inset_ && inset_->Busy()) ||
         !settled_;
}

// A file that cannot be taken is reported on stderr and the window goes on. The colours are marked
// dirty either way, which costs one extra upload at most.
void ExploreWindow::DropFile(const char* path) {
  if (const auto problem = session_.ImportPalette(path)) std::fprintf(stderr, "velomi explore: %s\n", problem->c_str());
  coloursDirty_ = true;
}

// ImGui sees each event first; presses, wheel and keys that it claims for a panel then stop here.
// Motion and button releases are handled regardless, so that a drag begun on the picture can go on
// and end over a panel.
void ExploreWindow::HandleEvent(const SDL_Event& e) {
  ImGui_ImplSDL2_ProcessEvent(&e);
  const ImGuiIO& io = ImGui::GetIO();
  const auto now = Clock::now();
  switch (e.type) {
    case SDL_QUIT: quit_ = true; return;
    case SDL_WINDOWEVENT:
      // SDL sends this for resizes by the user and by the program alike, so the switch to full
      // screen arrives here too.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        int dw = 0, dh = 0;
        SDL_GetRendererOutputSize(renderer_, &dw, &dh);
        // An output of zero, as a minimised window may have, keeps the old picture size. The cap
        // is the one RunWindow puts on the first size.
        if (dw > 0 && dh > 0) session_.Resize(std::min(dw, 32766), std::min(dh, 32766));
        settled_ = false;
      }
      return;
    case SDL_DROPFILE:
      DropFile(e.drop.file);
      // SDL allocates the dropped path and leaves it to the receiver to free.
      SDL_free(e.drop.file);
      return;
    case SDL_MOUSEWHEEL: {
      if (io.WantCaptureMouse) return;
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      PointerPixel(x, y, zoomX_, zoomY_);
      // With a flipped wheel SDL reverses the sign; this turns it back, so that the same turn of
      // the wheel zooms the same way under either setting.
      const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      // Logarithms add where factors multiply: two quick notches give the factor squared, and a
      // notch back cancels one still in flight.
      pendingZoom_ += notches * std::log(kWheelFactor);
      lastInput_ = now;
      settled_ = false;
      return;
    }
    case SDL_MOUSEBUTTONDOWN: {
      if (io.WantCaptureMouse) return;
      double px, py;
      PointerPixel(e.button.x, e.button.y, px, py);
      const bool shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
      // This test comes first, so while the inset is open a left click picks the Julia point, with
      // or without Shift, and starts neither a box nor a pan.
      if (e.button.button == SDL_BUTTON_LEFT && julia_) {
        session_.PickJulia(px, py);
        julia_ = false;
        inset_.reset();
      } else if (e.button.button == SDL_BUTTON_RIGHT || (e.button.button == SDL_BUTTON_LEFT && shift)) {
        boxing_ = true;
        // The pointer is set along with the corner, so that a press and release without motion
        // gives a box of no size instead of one that reaches to an older position.
        boxX_ = pointerX_ = px;
        boxY_ = pointerY_ = py;
      } else if (e.button.button == SDL_BUTTON_LEFT) {
        panning_ = true;
        dragX_ = px;
        dragY_ = py;
      } else if (e.button.button == SDL_BUTTON_MIDDLE) {
        // Shift is read at the press; letting it go or pressing it later does not turn the zoom
        // round.
        heldZoom_ = shift ? -1 : 1;
        zoomX_ = px;
        zoomY_ = py;
      } else if (e.button.button == SDL_BUTTON_X1) {
        session_.Act(Action::kBack, px, py);
      } else if (e.button.button == SDL_BUTTON_X2) {
        session_.Act(Action::kForward, px, py);
      }
      lastInput_ = now;
      settled_ = false;
      return;
    }
    case SDL_MOUSEMOTION: {
      double px, py;
      PointerPixel(e.motion.x, e.motion.y, px, py);
      pointerX_ = px;
      pointerY_ = py;
      if (panning_) {
        panCarryX_ += px - dragX_;
        panCarryY_ += py - dragY_;
        dragX_ = px;
        dragY_ = py;
        // Whole pixels, so that a drag moves the view by its pixels times the step exactly.
        const double dx = std::trunc(panCarryX_), dy = std::trunc(panCarryY_);
        // At a scale of 1.5, a move of one point adds 1.5 pixels: 1 is dragged and 0.5 carried.
        // The next such move makes 2.0, so 2 are dragged and nothing remains. Truncation toward
        // zero treats both directions alike.
        if (dx != 0 || dy != 0) {
          session_.Drag(dx, dy);
          panCarryX_ -= dx;
          panCarryY_ -= dy;
        }
      }
      // A held zoom follows the pointer. For a zoom key, each key repeat sets the point back to
      // the picture's centre.
      if (heldZoom_ != 0) {
        zoomX_ = px;
        zoomY_ = py;
      }
      if (julia_) UpdateInset();
      // Motion puts the rest point off but does not ask for a new one, since settled_ stays as it
      // is.
      lastInput_ = now;
      return;
    }
    case SDL_MOUSEBUTTONUP:
      // Either button ends the box, as it may have been begun with the right one or with Shift and
      // the left one.
      if (boxing_ && (e.button.button == SDL_BUTTON_RIGHT || e.button.button == SDL_BUTTON_LEFT)) {
        boxing_ = false;
        session_.Box(boxX_, boxY_, pointerX_, pointerY_);
      }
      if (e.button.button == SDL_BUTTON_LEFT) panning_ = false;
      if (e.button.button == SDL_BUTTON_MIDDLE) heldZoom_ = 0;
      lastInput_ = now;
      return;
    case SDL_KEYUP: {
      const auto action = ActionOfKey(e.key.keysym.sym, static_cast<std::uint16_t>(e.key.keysym.mod));
      // An empty action compares unequal to both, so releasing an unbound key does not stop the
      // zoom.
      if (action == Action::kZoomIn || action == Action::kZoomOut) heldZoom_ = 0;
      return;
    }
    case SDL_KEYDOWN: {
      if (io.WantCaptureKeyboard) return;
      const SDL_Keycode key = e.key.keysym.sym;
      lastInput_ = now;
      settled_ = false;
      // Escape returns before the bindings are consulted: it closes what is open and does not
      // quit.
      if (key == SDLK_ESCAPE) {
        help_ = false;
        chooser_ = false;
        julia_ = false;
        inset_.reset();
        return;
      }
      // While colours cycle the digits set the speed, so they are taken before the bindings;
      // otherwise they go on to ActionOfKey.
      if (cycling_ && key >= SDLK_0 && key <= SDLK_9) {
        cycleDelay_ = RotationDelayOfKey(static_cast<u8>('0' + (key - SDLK_0)), cycleDelay_);
        return;
      }
      const auto action = ActionOfKey(key, static_cast<std::uint16_t>(e.key.keysym.mod));
      if (!action) return;
      const ProgramState& s = session_.view().state;
      switch (*action) {
        case Action::kZoomIn:
        case Action::kZoomOut: {
          const int direction = *action == Action::kZoomIn ? 1 : -1;
          // The middle of the pixel grid: a width of 801 gives column 400, a width of 800 gives
          // 399.5, halfway between the two middle columns.
          zoomX_ = (s.width - 1) / 2.0;
          zoomY_ = (s.height - 1) / 2.0;
          // The first press adds one step of kKeyFactor; only the system's key repeat starts the
          // continuous zoom, which lasts until the key is released. A tap therefore gives exactly
          // one step.
          if (e.key.repeat) {
            heldZoom_ = direction;  // held: fly on
          } else {
            pendingZoom_ += direction * std::log(kKeyFactor);
          }
          return;
        }
        case Action::kHelp: help_ = !help_; return;
        case Action::kPaletteChooser:
          chooser_ = !chooser_;
          if (chooser_) choices_ = session_.PaletteChoices();
          return;
        case Action::kHud: hud_ = !hud_; return;
        case Action::kFullscreen:
          fullscreen_ = !fullscreen_;
          SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
          return;
        case Action::kQuit: quit_ = true; return;
        case Action::kCycle:
          cycling_ = !cycling_;
          // The first colour step is due at once, not after a full delay.
          nextCycle_ = now;
          return;
        case Action::kJulia:
          // Switches an open inset off; switches it on only over a Mandelbrot picture.
          julia_ = !julia_ && IsKind(s.fractalType, kMandelbrot);
          if (julia_) {
            inset_ = std::make_unique<ProgressiveRenderer>(2);
            UpdateInset();
          } else {
            inset_.reset();
          }
          return;
        default: {
          session_.Act(*action, pointerX_, pointerY_);
          // Marked whatever the action was, as some may change the palette; when none did, the
          // cost is one repeated upload.
          coloursDirty_ = true;
          return;
        }
      }
    }
    default: return;
  }
}

// Asks the inset's renderer for the Julia set of the point under the pointer. It runs at each
// mouse move while the inset is open. A picture of 1280 by 960 gives an inset of 320 by 240; the
// floors of 16 and 12 keep it usable in a tiny window.
void ExploreWindow::UpdateInset() {
  if (!inset_) return;
  const ProgramState& s = session_.view().state;
  View julia = StartView(std::max(16, s.width / kInsetParts), std::max(12, s.height / kInsetParts));
  ProgramState& j = julia.state;
  j.fractalType = VariantOf(kJulia);
  // The picture's pixel 0 is column 2 of the scan, hence the + 2: with left = -2 and step = 0.01,
  // pixel 0 stands for -1.98. Rows work alike but count down from top.
  j.paramRe = j.cRe = (pointerX_ + 2) * s.step + s.left;
  j.paramIm = j.cIm = s.top - (pointerY_ + 2) * s.step;
  // The colouring methods follow the main picture; the iteration limit stays the one StartView
  // gives.
  j.insideMethod = s.insideMethod;
  j.outsideMethod = s.outsideMethod;
  inset_->Request(j);
}

// Called once per turn of the loop, with the seconds since the last turn. It applies the zoom in
// flight, the held zoom and the colour cycle, and then decides whether the view has come to rest.
void ExploreWindow::Animate(double seconds) {
  if (pendingZoom_ != 0) {
    double part = pendingZoom_ * kAnimationPart;
    // Taking 35% each time would not reach zero: 1.0 goes to 0.65, then 0.4225, and falls under
    // 0.01 after eleven frames. The twelfth takes the whole remainder, so the parts multiply to
    // exactly the factor asked for, and Moving can turn false.
    if (std::fabs(pendingZoom_) < 0.01) part = pendingZoom_;
    pendingZoom_ -= part;
    session_.Zoom(zoomX_, zoomY_, std::exp(part));
    // At the depth limit only a zoom inward is dropped; one outward goes on, as it leads away from
    // the limit.
    if (session_.tooDeep() && part > 0) pendingZoom_ = 0;
  }
  if (heldZoom_ != 0) {
    // The factor is raised to the elapsed time, so the speed does not depend on the frame rate.
    // The cap matters after a rest: the time since the last turn includes the sleep, and without
    // it a press after ten seconds would zoom ten seconds' worth at once.
    session_.Zoom(zoomX_, zoomY_, std::exp(heldZoom_ * std::log(kHeldFactorPerSecond) * std::min(seconds, 0.1)));
    if (session_.tooDeep() && heldZoom_ > 0) heldZoom_ = 0;
  }
  if (cycling_ && Clock::now() >= nextCycle_) {
    session_.CycleColours();
    coloursDirty_ = true;
    // Counted from now and not from the missed deadline, so a slow frame delays the cycle and is
    // not followed by a burst of steps.
    nextCycle_ = Clock::now() + std::chrono::milliseconds(2 * cycleDelay_);
  }
  const double still = std::chrono::duration<double>(Clock::now() - lastInput_).count();
  // A button still held for a pan or a box puts off the rest point, however long the pointer
  // stands still. Colour cycling and a busy renderer do not.
  if (!settled_ && still > kRestSeconds && pendingZoom_ == 0 && heldZoom_ == 0 && !panning_ && !boxing_) {
    session_.Settle();
    settled_ = true;
  }
}

void ExploreWindow::UpdateTexture() {
  // frame_ is also what the HUD and the title describe, so their figures match the picture on
  // screen even when the session's view has moved on. This is why DrawPicture runs before them.
  session_.renderer().Latest(frame_);
  const int w = frame_.width, h = frame_.height;
  if (frame_.pixels.empty()) return;
  if (!texture_ || textureW_ != w || textureH_ != h) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    textureW_ = w;
    textureH_ = h;
    // A new texture has no defined content, so the upload below must run even if the frame's
    // version was shown before.
    shownVersion_ = ~0ull;
  }
  if (!texture_ || (shownVersion_ == frame_.version && !coloursDirty_)) return;
  // Three bytes per colour, red first: colour 2 lies at bytes 6, 7 and 8. The words are built
  // once, and each pixel is then a single look-up.
  const auto table = cli::EightBitColours(session_.colours());
  Uint32 argb[256];
  for (int i = 0; i < 256; ++i)
    argb[i] = 0xFF000000u | (Uint32(table[3 * i]) << 16) | (Uint32(table[3 * i + 1]) << 8) | table[3 * i + 2];
  void* data = nullptr;
  int pitch = 0;
  // Returning here leaves the version and the dirty flag as they were, so the next frame tries
  // again.
  if (SDL_LockTexture(texture_, nullptr, &data, &pitch) != 0) return;
  for (int r = 0; r < h; ++r) {
    // The pitch is in bytes and may be more than four times the width, so each row's address is
    // computed from it.
    auto* dst = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(data) + static_cast<std::ptrdiff_t>(r) * pitch);
    const std::uint8_t* src = frame_.pixels.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(w);
    for (int c = 0; c < w; ++c) dst[c] = argb[src[c]];
  }
  SDL_UnlockTexture(texture_);
  shownVersion_ = frame_.version;
  coloursDirty_ = false;
}

// Draws from back to front: the picture, the Julia inset, the selection box. The panels come
// later, when Run renders ImGui's data.
void ExploreWindow::DrawPicture() {
  UpdateTexture();
  if (texture_) {
    SDL_Rect dst{0, 0, textureW_, textureH_};  // one picture pixel per drawable pixel
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  }
  if (julia_ && inset_) {
    inset_->Latest(insetFrame_);
    const int w = insetFrame_.width, h = insetFrame_.height;
    if (!insetFrame_.pixels.empty()) {
      // The inset's texture is made anew for each new version, which also takes care of a changed
      // size.
      if (!insetTexture_ || insetVersion_ != insetFrame_.version) {
        if (insetTexture_) SDL_DestroyTexture(insetTexture_);
        insetTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        const auto table = cli::EightBitColours(session_.colours());
        std::vector<Uint32> argb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (std::size_t i = 0; i < argb.size(); ++i) {
          const int c = insetFrame_.pixels[i];
          argb[i] = 0xFF000000u | (Uint32(table[3 * c]) << 16) | (Uint32(table[3 * c + 1]) << 8) | table[3 * c + 2];
        }
        SDL_UpdateTexture(insetTexture_, nullptr, argb.data(), w * 4);
        insetVersion_ = insetFrame_.version;
      }
      int dw = 0, dh = 0;
      SDL_GetRendererOutputSize(renderer_, &dw, &dh);
      // Bottom right with a margin of 8 pixels: an inset of 320 by 240 in an output of 1280 by 960
      // starts at (952, 712).
      SDL_Rect dst{dw - w - 8, dh - h - 8, w, h};
      SDL_RenderCopy(renderer_, insetTexture_, nullptr, &dst);
      SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
      SDL_RenderDrawRect(renderer_, &dst);
    }
  }
  if (boxing_) {
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
    // The box may be drawn in any direction, so the smaller coordinates give the corner and the
    // absolute differences the size.
    SDL_Rect box{static_cast<int>(std::min(boxX_, pointerX_)), static_cast<int>(std::min(boxY_, pointerY_)),
                 static_cast<int>(std::fabs(pointerX_ - boxX_)), static_cast<int>(std::fabs(pointerY_ - boxY_))};
    SDL_RenderDrawRect(renderer_, &box);
  }
}

// Describes the frame on screen; the limit's mode, the palette cycling, the speed and the note
// come from the live session and window.
void ExploreWindow::DrawHud() {
  if (!hud_) return;
  const ExploreTexts& t = Texts(language_);
  const ProgramState& s = frame_.view;
  const View shown = ViewOf(frame_);
  const Timings timings = session_.renderer().LastTimings();
  ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.6f);
  ImGui::Begin("HUD", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
  ImGui::Text("%s: %s", t.kind, KindTitle(s, language_).c_str());
  if (IsDeep(shown)) {
    std::string re, im;
    CentreTexts(shown, re, im);
    // Deep in, the digits run to thousands: the panel shows the first (Ctrl+S saves them all).
    constexpr std::size_t kShownDigits = 120;
    for (std::string* t : {&re, &im})
      if (t->size() > kShownDigits) *t = t->substr(0, kShownDigits) + "...";
    // A negative imaginary part brings its own minus sign, so a plus is added only to the others;
    // the short form below gets the same from its + flag.
    ImGui::TextWrapped("%s: %s %s%si", t.centre, re.c_str(), im[0] == '-' ? "" : "+", im.c_str());
  } else {
    long double re = 0, im = 0;
    Centre(s, re, im);
    ImGui::Text("%s: %.21Lg %+.21Lgi", t.centre, re, im);
  }
  ImGui::Text("%s: %s", t.magnification, MagnificationText(shown).c_str());
  ImGui::Text("%s", DepthLine(shown, language_).c_str());
  ImGui::Text("%s", EngineLine(shown, language_).c_str());
  ImGui::Text("%s: %lld (%s)", t.limit, static_cast<long long>(LimitOf(shown)),
              session_.view().limit == LimitMode::kAutomatic ? t.automatic : t.manual);
  ImGui::Text("%s: %d  %s: %d", t.inside, s.insideMethod, t.outside, s.outsideMethod);
  ImGui::Text("%s: %s%s", t.palette, Cp437ToUtf8(s.paletteName.str()).c_str(), cycling_ ? "" : "");
  if (cycling_) ImGui::Text("%s", t.cycling);
  // Level 0 is the last pass and shows the full count. The cap keeps a frame with a higher level
  // at 0 instead of a negative number.
  const int level = std::min(frame_.level, kCoarsestLevel + 1);
  ImGui::Text("%s: %d/4  %.3g %s", t.progress, kCoarsestLevel + 1 - level, timings.pixelsPerSecond, t.rate);
  ImGui::Text("%s", frame_.exact ? t.exact : t.refining);
  if (!session_.note().empty()) ImGui::TextWrapped("%s", session_.note().c_str());
  ImGui::End();
}

void ExploreWindow::DrawHelp() {
  if (!help_) return;
  const ExploreTexts& t = Texts(language_);
  const bool en = language_ == Language::kEnglish;
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // ImGui clears help_ itself when the panel's close button is clicked. End must follow Begin
  // whatever Begin returns, while EndTable belongs only to a table that did begin.
  ImGui::Begin(t.help, &help_, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
  ImGui::TextUnformatted(t.keys);
  if (ImGui::BeginTable("keys", 2)) {
    for (const KeyBinding& b : KeyBindings()) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(KeyLabel(b).c_str());
      ImGui::TableNextColumn();
      const std::string_view what = en ? b.en : b.sv;
      // A string_view need not end in a zero byte, so its end is passed as well; the gestures
      // below use a precision for the same reason.
      ImGui::TextUnformatted(what.data(), what.data() + what.size());
    }
    ImGui::EndTable();
  }
  ImGui::Separator();
  ImGui::TextUnformatted(t.gestures);
  for (const GestureHelp& g : GestureHelps(language_)) {
    const std::string_view what = en ? g.en : g.sv;
    ImGui::BulletText("%.*s", static_cast<int>(what.size()), what.data());
  }
  ImGui::Separator();
  ImGui::TextUnformatted(t.closeHelp);
  ImGui::End();
}

void ExploreWindow::UpdateTitle() {
  // The title says what the panel says first: the kind, the magnification and whether it is exact.
  const ExploreTexts& t = Texts(language_);
  char text[200];
  std::snprintf(text, sizeof text, "velomi explore: %s, %s, %s", KindTitle(frame_.view, language_).c_str(),
                MagnificationText(ViewOf(frame_)).c_str(), frame_.exact ? t.exact : t.refining);
  // This runs every frame, so the window system is called only when the text has changed.
  if (title_ != text) {
    title_ = text;
    SDL_SetWindowTitle(window_, text);
  }
}

void ExploreWindow::DrawChooser() {
  if (!chooser_) return;
  const ExploreTexts& t = Texts(language_);
  // Placed only as it appears, so the user can move it afterwards; the help panel is centred anew
  // each frame.
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  ImGui::Begin(t.palettes, &chooser_, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
  if (choices_.empty()) ImGui::TextUnformatted(t.noPalettes);
  // With a font size of 16 each colour is 4 pixels wide and the whole strip 1024.
  const float strip = 2.0f * ImGui::GetFontSize() / 8.0f;  // width of one colour in the preview
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    const Session::PaletteChoice& c = choices_[i];
    // ImGui tells items apart by label, so the index keeps two palettes with one name distinct.
    ImGui::PushID(static_cast<int>(i));
    const bool current = c.name == session_.view().state.paletteName.str();
    // A click applies the palette at once and leaves the chooser open, so that several can be
    // tried in turn.
    if (ImGui::Selectable(Cp437ToUtf8(c.name).c_str(), current, 0, ImVec2(9 * ImGui::GetFontSize(), 0))) {
      session_.SetColours(c.colours, c.name);
      coloursDirty_ = true;
    }
    ImGui::SameLine();
    // The 256 colours as a strip.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float h = ImGui::GetTextLineHeight();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (int k = 0; k < 256; ++k) {
      // The palette holds 6-bit register values, which are widened to 8 bits for the screen.
      const auto v = [](std::uint8_t six) { return static_cast<int>(cli::RegisterToEightBit(six)); };
      draw->AddRectFilled(ImVec2(at.x + k * strip, at.y), ImVec2(at.x + (k + 1) * strip, at.y + h),
                          IM_COL32(v(c.colours.red[k]), v(c.colours.green[k]), v(c.colours.blue[k]), 255));
    }
    // Drawing through the draw list does not move the layout; the dummy item reserves the room, so
    // that the next row and the panel's size allow for the strip.
    ImGui::Dummy(ImVec2(256 * strip, h));
    ImGui::PopID();
  }
  ImGui::End();
}

int ExploreWindow::Run() {
  auto last = Clock::now();
  while (!quit_) {
    SDL_Event e;
    // At rest the window sleeps until something happens.
    const bool moving = Moving();
    // The first event ends the wait and the inner loop empties the queue, so a burst of mouse
    // moves costs one frame. In motion the wait lasts at most 15 ms, after which Animate runs even
    // without an event.
    if (moving ? SDL_WaitEventTimeout(&e, 15) : SDL_WaitEvent(&e)) {
      HandleEvent(e);
      while (SDL_PollEvent(&e)) HandleEvent(e);
    }
    const auto now = Clock::now();
    Animate(std::chrono::duration<double>(now - last).count());
    last = now;
    // Both back ends must begin their frame before ImGui::NewFrame, and every panel must lie
    // between that and Render. The picture goes straight to the SDL renderer, so it ends up
    // beneath the panels.
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    DrawPicture();
    UpdateTitle();
    DrawHud();
    DrawHelp();
    DrawChooser();
    ImGui::Render();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    SDL_RenderPresent(renderer_);
  }
  return 0;
}

}  // namespace

// Sets up SDL, the window, the session and ImGui, runs the loop and takes everything down in
// reverse. A failure before the session exists undoes what was made so far and throws the noWindow
// error.
int RunWindow(const ExploreArgs& args, Language language) {
  const ExploreTexts& t = Texts(language);
  // Has to be set before the video system starts to take effect.
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  if (sdl::InitVideo() != 0) throw cli::ToolError{t.noWindow, cli::kExitTrouble};
  const char* driver = SDL_GetCurrentVideoDriver();
  if (sdl::InvisibleDriverNotAskedFor(driver, SDL_GetHint(SDL_HINT_VIDEODRIVER))) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw cli::ToolError{t.noWindow, cli::kExitTrouble};
  }
  SDL_Rect usable{0, 0, 1280, 960};
  // Without usable bounds a desktop of 1280 by 960 is assumed, which opens a window of 960 by 720.
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0) usable = {0, 0, 1280, 960};
  int width = static_cast<int>(usable.w * kDesktopShare), height = static_cast<int>(usable.h * kDesktopShare);
  if (args.size) {
    width = args.size->first;
    height = args.size->second;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (args.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window =
      SDL_CreateWindow("velomi explore", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw cli::ToolError{t.noWindow, cli::kExitTrouble};
  }
  SDL_SetWindowMinimumSize(window, 64, 48);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  // Without an accelerated renderer the software one is tried before giving up.
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw cli::ToolError{t.noWindow, cli::kExitTrouble};
  }
  int dw = 0, dh = 0;
  SDL_GetRendererOutputSize(renderer, &dw, &dh);
  // The picture is sized in drawable pixels, not window points: 960 by 720 points on a display
  // with scale 2 start a picture of 1920 by 1440. The lower bound covers a failed query, which
  // leaves zeros.
  dw = std::clamp(dw, 1, 32766);
  dh = std::clamp(dh, 1, 32766);
  const StartPoint start = LoadStart(args, dw, dh);
  if (!start.note.empty()) std::fprintf(stderr, "velomi explore: %s\n", start.note.c_str());
  SessionOptions options;
  options.threads = args.threads.value_or(0);
  options.language = language;
  options.points = args.picture.points;
  options.seed = args.picture.seed;
  int code = 0;
  {
    Session session(start.view, start.colours, options);
    gWakeEvent = SDL_RegisterEvents(1);
    // The compute threads call this, so it does nothing but push an event, which SDL allows from
    // any thread. The event type must be registered before.
    session.renderer().SetOnChange([] {
      SDL_Event wake{};
      wake.type = gWakeEvent;
      SDL_PushEvent(&wake);
    });
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Keeps ImGui from writing its settings file into the current folder.
    io.IniFilename = nullptr;
    const float scale = static_cast<float>(dw) / static_cast<float>(std::max(1, width));
    // ImGui asserts on a font file that it cannot open, so the file is tried first; if it is
    // absent, ImGui's built-in font serves.
    if (std::FILE* f = std::fopen(VELOMI_DEJAVU_FONT, "rb")) {
      std::fclose(f);
      io.Fonts->AddFontFromFileTTF(VELOMI_DEJAVU_FONT, 15.0f * std::max(1.0f, scale), nullptr,
                                   io.Fonts->GetGlyphRangesDefault());
    }
    ImGui::GetStyle().ScaleAllSizes(std::max(1.0f, scale));
    ImGui_ImplSDL2_InitForSDLRenderer(window);
    ImGui_ImplSDLRenderer_Init(renderer);
    {
      // The inner scope destroys the window object, and with it the textures, while the SDL
      // renderer still exists.
      ExploreWindow w(window, renderer, session, language);
      code = w.Run();
    }
    // Detached before anything is shut down, so that a pass finishing late pushes no event into a
    // system being closed.
    session.renderer().SetOnChange(nullptr);
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return code;
}

}  // namespace velomi::explore
