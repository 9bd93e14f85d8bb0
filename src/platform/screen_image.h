// The screen as pixels, without any file format: what a screenshot or a front end shows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/console.h"

namespace velomi {

// A colour register value as a screenshot shows it: its low six bits (what the DAC uses) scaled
// from 0..63 to 0..255, rounded.
std::uint8_t DacTo8Bit(std::uint8_t v);

// Text colour 0..15 as red, green, blue.
std::array<std::uint8_t, 3> TextColour(int index);

// The text screen drawn in the 8 x 16 font in the 16 text colours: 640 x 400 pixels, RGB, rows top
// to bottom.
std::vector<std::uint8_t> RenderTextScreen(const TextConsole& text);

}  // namespace velomi
