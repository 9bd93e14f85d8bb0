#include "platform/screenshot.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace velomi {

namespace {

bool WriteIndexed(const GraphicsSurface& gfx, const std::string& path) {
  std::vector<std::uint8_t> colourMap(256 * 3);
  for (std::size_t i = 0; i < 256; ++i) {
    const DacEntry& e = gfx.Dac()[i];
    colourMap[3 * i] = DacTo8Bit(e.red);
    colourMap[3 * i + 1] = DacTo8Bit(e.green);
    colourMap[3 * i + 2] = DacTo8Bit(e.blue);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(gfx.Width());
  image.height = static_cast<png_uint_32>(gfx.Height());
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;
  const bool ok =
      png_image_write_to_file(&image, path.c_str(), 0, gfx.Pixels().data(), gfx.Width(), colourMap.data()) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace

bool WriteScreenshot(const Platform& io, const std::string& path) {
  if (io.InGraphics()) return WriteIndexed(io.gfx, path);
  const std::vector<std::uint8_t> rgb = RenderTextScreen(io.text);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = TextConsole::kColumns * 8;
  image.height = TextConsole::kRows * 16;
  image.format = PNG_FORMAT_RGB;
  const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace velomi
