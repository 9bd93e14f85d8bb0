// Screenshots of the current screen as PNG files.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/png_writer.h"
#include "platform/safe_output.h"
#include "platform/screen_image.h"

namespace velomi {

// Graphics mode: an 8-bit indexed PNG (pixel values are colour numbers, the palette the colour
// registers scaled to 8 bits). Text mode: an RGB PNG of the rendered 80 x 25 screen (8 x 16 font).
// `texts` go into the file as text chunks (the view it shows, the program's name). The file is
// written through SafeOutput: whole or not at all, replacing only what `replace` allows.
OutputOutcome WriteScreenshot(const Platform& io, const std::string& path, const std::vector<PngText>& texts = {},
                              Replace replace = Replace::kRegularFile);

}  // namespace velomi
