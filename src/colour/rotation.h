// Colour cycling.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// Rotates colours 1..255 until q is read.
void RotatePalette(ProgramState& s, Platform& io);
// One step of the rotation: colours 1..254 take the colour of the next one, 255 the old colour 1;
// colour 0 stays.
void RotateColoursOnce(PaletteStore& p);
// The rotation delay at the start of every rotation; the pause per step is twice the delay in ms.
inline constexpr i16 kStartRotationDelay = 90;
// The delay after the key `key` (a digit sets it, any other key keeps `current`).
i16 RotationDelayOfKey(u8 key, i16 current);
void WaitForRetrace(Platform& io);

}  // namespace velomi
