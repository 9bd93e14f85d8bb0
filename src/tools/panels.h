// Overlay panels.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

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
