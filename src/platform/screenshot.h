// Screenshots of the current screen as PNG files.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/screen_image.h"

namespace velomi {

// Graphics mode: an 8-bit indexed PNG (pixel values are colour numbers, the palette the colour
// registers scaled to 8 bits). Text mode: an RGB PNG of the rendered 80 x 25 screen (8 x 16 font).
bool WriteScreenshot(const Platform& io, const std::string& path);

}  // namespace velomi
