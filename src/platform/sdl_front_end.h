// The window front end (SDL2). Built when SDL2 is available (VELOMI_HAVE_SDL).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/front_end.h"
#include "platform/png_writer.h"
#include "platform/safe_output.h"

namespace velomi {

struct WindowOptions {
  int scale = 0;  // first window size: 0 picks one that fits the display
  bool fullscreen = false;
  // The text chunks of a PrintScreen picture (the view it shows); none when empty.
  std::function<std::vector<PngText>()> screenshotTexts;
  bool statusStrip = false;  // a line of the host's status under the picture
  // Told when a PrintScreen picture cannot be written (`outcome` says why), or, with an empty
  // name, that no free screenshot name is left; the window prints an English line when unset.
  std::function<void(const std::string& name, const OutputOutcome& outcome)> screenshotFailed = nullptr;
};

// Opens the window; returns nothing when no window can be opened, and then says why in `error`
// (an English line of SDL's report).
std::unique_ptr<FrontEnd> MakeWindowFrontEnd(const WindowOptions& options, std::string& error);
// The resolution of the display the window opened on; false when it is not known.
bool DisplayResolution(int& width, int& height);

}  // namespace velomi
