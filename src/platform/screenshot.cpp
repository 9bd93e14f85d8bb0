#include "platform/screenshot.h"

namespace velomi {

bool WriteScreenshot(const Platform& io, const std::string& path) {
  (void)io;
  (void)path;
  return false;
}

}  // namespace velomi
