// The window front end (SDL2). Built when SDL2 is available (VELOMI_HAVE_SDL).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/front_end.h"
#include "platform/png_writer.h"

namespace velomi {

struct WindowOptions {
  int scale = 0;  // first window size: 0 picks one that fits the display
  bool fullscreen = false;
  // The text chunks of a PrintScreen picture (the view it shows); none when empty.
  std::function<std::vector<PngText>()> screenshotTexts;
  bool statusStrip = false;  // a line of the host's status under the picture
};

// Opens the window; returns nothing (and prints why) when no window can be opened.
std::unique_ptr<FrontEnd> MakeWindowFrontEnd(const WindowOptions& options);
// The resolution of the display the window opened on; false when it is not known.
bool DisplayResolution(int& width, int& height);

}  // namespace velomi
