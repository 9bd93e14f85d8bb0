/*
 * Ties the explorer's actions to keys, script names and help texts through one constant table. Key
 * presses, event scripts and the help all draw on the same rows, so a changed row changes them
 * together. Searches go from the top and the first match wins, which makes row order matter
 * wherever two rows could answer to one key. A key press is tried with its exact modifiers first,
 * then again with Shift disregarded.
 */
#include "explore/keys.h"

#include <SDL_keyboard.h>

#include <array>
#include <string>

namespace velomi::explore {

namespace {

using A = Action;
// Each mask covers the left and the right key, so test it with & and not for equality.
constexpr std::uint16_t kCtrl = KMOD_CTRL, kAlt = KMOD_ALT;

// A row holds the action, script name, key, modifiers, a second key or SDLK_UNKNOWN, and the help
// in Swedish and English. The array size must follow the rows: too many do not compile, too few
// leave blank rows at the end that the searches would also visit. Script names are what event
// scripts contain, so renaming one breaks existing scripts.
constexpr std::array<KeyBinding, 26> kBindings{{
    {A::kZoomIn, "zoom-in", SDLK_PLUS, 0, SDLK_KP_PLUS, "zooma in 2 gånger (håll in: flyg in)",
     "zoom in 2 times (hold: fly in)"},
    {A::kZoomOut, "zoom-out", SDLK_MINUS, 0, SDLK_KP_MINUS, "zooma ut 2 gånger (håll in: flyg ut)",
     "zoom out 2 times (hold: fly out)"},
    {A::kPanLeft, "left", SDLK_LEFT, 0, SDLK_UNKNOWN, "flytta vyn åt vänster", "move the view left"},
    {A::kPanRight, "right", SDLK_RIGHT, 0, SDLK_UNKNOWN, "flytta vyn åt höger", "move the view right"},
    {A::kPanUp, "up", SDLK_UP, 0, SDLK_UNKNOWN, "flytta vyn uppåt", "move the view up"},
    {A::kPanDown, "down", SDLK_DOWN, 0, SDLK_UNKNOWN, "flytta vyn nedåt", "move the view down"},
    {A::kHome, "home", SDLK_HOME, 0, SDLK_UNKNOWN, "startvyn", "the start view"},
    {A::kBack, "back", SDLK_LEFT, kAlt, SDLK_BACKSPACE, "tillbaka i historiken", "back in the history"},
    {A::kForward, "forward", SDLK_RIGHT, kAlt, SDLK_UNKNOWN, "framåt i historiken", "forward in the history"},
    {A::kInsideMethod, "inside", SDLK_i, 0, SDLK_UNKNOWN, "nästa färgsättning av mängden", "next colouring of the set"},
    {A::kOutsideMethod, "outside", SDLK_o, 0, SDLK_UNKNOWN, "nästa färgsättning utanför", "next colouring outside"},
    {A::kLimitUp, "limit-up", SDLK_RIGHTBRACKET, 0, SDLK_UNKNOWN, "dubbla iterationsgränsen",
     "double the iteration limit"},
    {A::kLimitDown, "limit-down", SDLK_LEFTBRACKET, 0, SDLK_UNKNOWN, "halvera iterationsgränsen",
     "halve the iteration limit"},
    {A::kLimitAutomatic, "limit-auto", SDLK_a, 0, SDLK_UNKNOWN, "automatisk iterationsgräns",
     "automatic iteration limit"},
    {A::kNextPalette, "palette", SDLK_p, 0, SDLK_UNKNOWN, "nästa palett", "next palette"},
    {A::kPreviousPalette, "palette-back", SDLK_p, KMOD_SHIFT, SDLK_UNKNOWN, "föregående palett", "previous palette"},
    {A::kPaletteChooser, "palettes", SDLK_F2, 0, SDLK_UNKNOWN, "välj palett bland mappens (med förhandsvisning)",
     "choose among the folder's palettes (with previews)"},
    {A::kCycle, "cycle", SDLK_c, 0, SDLK_UNKNOWN, "färgrotation på/av (0-9: hastighet)",
     "colour cycling on/off (0-9: speed)"},
    {A::kJulia, "julia", SDLK_j, 0, SDLK_UNKNOWN, "Julia vid pekaren (klick: gör den till bilden)",
     "Julia at the pointer (click: make it the picture)"},
    {A::kSave, "save", SDLK_s, kCtrl, SDLK_UNKNOWN, "spara vyn (.velomi, alla siffror)",
     "save the view (.velomi, every digit)"},
    {A::kExport, "export", SDLK_e, kCtrl, SDLK_UNKNOWN, "spara bilden (PNG med vyn)",
     "save the picture (PNG with its view)"},
    {A::kKeyframe, "keyframe", SDLK_k, 0, SDLK_UNKNOWN, "lägg vyn till nyckelbilderna (keyframes.velomi)",
     "append the view to the keyframes (keyframes.velomi)"},
    {A::kHelp, "help", SDLK_F1, 0, SDLK_UNKNOWN, "den här hjälpen", "this help"},
    {A::kHud, "hud", SDLK_TAB, 0, SDLK_UNKNOWN, "visa/dölj informationsraden", "show/hide the information panel"},
    {A::kFullscreen, "fullscreen", SDLK_F11, 0, SDLK_UNKNOWN, "helskärm", "full screen"},
    {A::kQuit, "quit", SDLK_q, kCtrl, SDLK_UNKNOWN, "avsluta", "quit"},
}};

constexpr std::array<GestureHelp, 5> kGestures{{
    {"Wheel", "hjul: zooma kring pekaren", "wheel: zoom about the pointer"},
    {"Drag", "vänsterdrag: flytta bilden", "left drag: move the picture"},
    {"Box", "högerdrag eller Skift+drag: zooma in i rutan", "right drag or Shift+drag: zoom into the box"},
    {"Middle", "mittknapp hållen: flyg in (med Skift: ut)", "middle button held: fly in (with Shift: out)"},
    {"Drop", "släpp en .map/.gpl/.pal på fönstret: använd paletten",
     "drop a .map/.gpl/.pal on the window: use the palette"},
}};

// Compares Ctrl, Alt and Shift each as held or not, so either side's key will do. Other bits are
// ignored: left Ctrl with Num Lock on still matches a row that wants Ctrl.
bool ModifiersMatch(std::uint16_t wanted, std::uint16_t held) {
  for (std::uint16_t m : {std::uint16_t(KMOD_CTRL), std::uint16_t(KMOD_ALT), std::uint16_t(KMOD_SHIFT)})
    if (((wanted & m) != 0) != ((held & m) != 0)) return false;
  return true;
}

}  // namespace

std::span<const KeyBinding> KeyBindings() { return kBindings; }

// The name must match exactly, case included. The pointer leads into the constant table, so it
// stays valid and is not to be freed; null means no such name, which ParseEvents reports as an
// unknown key.
const KeyBinding* BindingNamed(std::string_view name) {
  for (const KeyBinding& b : kBindings)
    if (b.name == name) return &b;
  return nullptr;
}

bool KeyNamed(Action action) {
  for (const KeyBinding& b : kBindings)
    if (b.action == action) return true;
  return false;
}

std::optional<Action> ActionOfKey(SDL_Keycode key, std::uint16_t modifiers) {
  // '=' is '+' without Shift on many layouts; the digits of the speed are read apart.
  if (key == SDLK_EQUALS) key = SDLK_PLUS;
  // Exact modifiers decide between rows that share a key: Alt+Left passes over "left", which wants
  // no Alt, and reaches "back".
  for (const KeyBinding& b : kBindings) {
    if (b.key == key && ModifiersMatch(b.modifiers, modifiers)) return b.action;
    // The second key works whatever modifiers are held. The test for SDLK_UNKNOWN keeps an
    // unrecognised key from matching the rows that have no second key.
    if (b.alternative == key && b.alternative != SDLK_UNKNOWN) return b.action;
  }
  // Shift is no part of the other keys ("+" needs it on many layouts).
  const std::uint16_t withoutShift = modifiers & ~KMOD_SHIFT;
  // Ctrl+Shift+S finds no row above and becomes Ctrl+S here. This pass must come second: run
  // first, it would turn Shift+P into "palette" and "palette-back" could not be reached.
  for (const KeyBinding& b : kBindings)
    if (b.key == key && (b.modifiers & KMOD_SHIFT) == 0 && ModifiersMatch(b.modifiers, withoutShift)) return b.action;
  return std::nullopt;
}

// The row for "back" becomes "Alt+Left, Backspace". The second key is shown without modifiers, as
// ActionOfKey asks for none.
std::string KeyLabel(const KeyBinding& b) {
  std::string label;
  if (b.modifiers & KMOD_CTRL) label += "Ctrl+";
  if (b.modifiers & KMOD_ALT) label += "Alt+";
  if (b.modifiers & KMOD_SHIFT) label += "Shift+";
  // SDL may reuse the buffer behind a key name at the next call, so each name is copied into the
  // label before another is asked for.
  label += SDL_GetKeyName(b.key);
  if (b.alternative != SDLK_UNKNOWN) label += std::string(", ") + SDL_GetKeyName(b.alternative);
  return label;
}

// The language is not needed here, as each row carries both texts.
std::span<const GestureHelp> GestureHelps(Language) { return kGestures; }

}  // namespace velomi::explore
