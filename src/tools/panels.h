// Overlay panels.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// Where the panels stand and where their texts go (screen pixels, corners included; a text
// position is its top-left corner, every character 8 x 8 pixels).
namespace panel_layout {
struct Rect {
  int x1, y1, x2, y2;
};
struct Point {
  int x, y;
};
constexpr Rect kInfoPanel{1, 1, 220, 100};
constexpr Point kInfoMaxIterations{10, 15};
constexpr Point kInfoTopLeftHeading{10, 30};
constexpr Point kInfoTopLeftValue{215, 40};  // right-aligned: the text ends at x
constexpr Point kInfoBottomRightHeading{10, 55};
constexpr Point kInfoBottomRightValue{215, 65};  // right-aligned
constexpr Rect kHelpPanel{1, 1, 300, 70};
constexpr Point kHelpLines[3] = {{15, 20}, {15, 35}, {15, 50}};
constexpr Rect kNameBox{1, 1, 220, 50};
constexpr Point kNamePrompt{15, 20};
// The n-th typed character (n from 1) stands at x = 8n + kNameOffset, on the prompt's row.
constexpr int kNameOffset = 105;
constexpr int kNameLimit = 13;
constexpr Point kMessage{15, 20};  // the message box is the name entry box's rectangle
}  // namespace panel_layout

// The info panel.
void ShowInfoPanel(ProgramState& s, Platform& io);
// The help panel.
void ShowHelpPanel(ProgramState& s, Platform& io);
// The name entry box (palette or save mode).
void EnterName(ProgramState& s, Platform& io);

// A message in a box the size of the name entry box, shown until a key is read (into lastKey);
// the picture under the box is put back afterwards.
void ShowMessageBox(ProgramState& s, Platform& io, std::string_view message);

// Whether the name entry box accepts the character: ".", digits, letters and the six Swedish
// letters of code page 437.
bool IsNameCharacter(u8 key);

// A complex number as the info panel writes it: each part with 9 decimals cut to 20 characters,
// a "+" between them only when the imaginary part is above zero, then " i".
std::string ComplexText(double re, double im);

// The imaginary parts shown for the picture's top-left and bottom-right corners.
struct CornerImaginary {
  double topLeft;
  double bottomRight;
};
CornerImaginary CornerImaginaryParts(const ProgramState& s);

}  // namespace velomi
