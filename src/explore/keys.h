// The explorer's keys and gestures: one table that binds them, names them in event scripts and
// explains them in the help, in both languages.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/language.h"

namespace velomi::explore {

enum class Action : std::uint8_t {
  kZoomIn,
  kZoomOut,
  kPanLeft,
  kPanRight,
  kPanUp,
  kPanDown,
  kHome,
  kBack,
  kForward,
  kInsideMethod,
  kOutsideMethod,
  kLimitUp,
  kLimitDown,
  kLimitAutomatic,
  kNextPalette,
  kPreviousPalette,
  kPaletteChooser,
  kCycle,
  kJulia,
  kSave,
  kExport,
  kKeyframe,
  kHelp,
  kHud,
  kFullscreen,
  kQuit,
};

struct KeyBinding {
  Action action;
  std::string_view name;    // in event scripts: "key NAME"
  SDL_Keycode key;          // the window's key
  std::uint16_t modifiers;  // KMOD_CTRL, KMOD_ALT, KMOD_SHIFT (either side) that must be held; 0: none
  SDL_Keycode alternative;  // a second key for the same action (SDLK_UNKNOWN: none)
  std::string_view sv, en;  // what the help says it does
};

// Every binding, in the order the help lists them.
std::span<const KeyBinding> KeyBindings();
// The binding named `name` in event scripts, or null.
const KeyBinding* BindingNamed(std::string_view name);
// Whether an action has a binding (for checks).
bool KeyNamed(Action action);
// The action of a key press with `modifiers` held, or nothing.
std::optional<Action> ActionOfKey(SDL_Keycode key, std::uint16_t modifiers);
// The key as the help shows it ("Ctrl+S", "Alt+Left", "+").
std::string KeyLabel(const KeyBinding& binding);

// The gestures of the pointer, as the help lists them.
struct GestureHelp {
  std::string_view what;  // the gesture
  std::string_view sv, en;
};
std::span<const GestureHelp> GestureHelps(Language language);

// Continuous zoom: the factor per notch of the wheel, per press of a zoom key, and per second while
// a zoom key or the middle button is held.
inline constexpr double kWheelFactor = 1.5;
inline constexpr double kKeyFactor = 2.0;
inline constexpr double kHeldFactorPerSecond = 4.0;
// An arrow key moves the picture by this part of its width or height.
inline constexpr int kPanParts = 8;

}  // namespace velomi::explore
