// Screenshots of the current screen as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/png_writer.h"

namespace velomi {

// Graphics mode: an 8-bit indexed PNG (pixel values are colour numbers, the palette the colour
// registers scaled to 8 bits). Text mode: an RGB PNG of the rendered 80 x 25 screen (8 x 16 font).
// `texts` go into the file as text chunks (the view it shows, the program's name).
bool WriteScreenshot(const Platform& io, const std::string& path, const std::vector<PngText>& texts = {});

// A colour register value as a screenshot shows it: its low six bits (what the DAC uses) scaled
// from 0..63 to 0..255, rounded.
std::uint8_t DacTo8Bit(std::uint8_t v);

// The text screen drawn in the 8 x 16 font in the 16 text colours: 640 x 400 pixels, RGB, rows top
// to bottom.
std::vector<std::uint8_t> RenderTextScreen(const TextConsole& text);

}  // namespace velomi
