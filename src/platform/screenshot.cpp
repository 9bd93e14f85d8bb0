/*
 * Writes the current screen as a PNG to a temporary name, and lets SafeOutput give it the wanted
 * name only once the whole picture is written. The graphics screen goes out as its pixels plus a
 * colour map, the text screen as rendered RGB. Every return before Commit drops `out`, which
 * removes the temporary file.
 */
#include "platform/screenshot.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace velomi {

namespace {

bool WriteIndexed(const GraphicsSurface& gfx, const std::string& path, const std::vector<PngText>& texts) {
  std::vector<std::uint8_t> colourMap(256 * 3);
  for (std::size_t i = 0; i < 256; ++i) {
    const DacEntry& e = gfx.Dac()[i];
    colourMap[3 * i] = DacTo8Bit(e.red);
    colourMap[3 * i + 1] = DacTo8Bit(e.green);
    colourMap[3 * i + 2] = DacTo8Bit(e.blue);
  }
  return WritePngImage(path, static_cast<std::uint32_t>(gfx.Width()), static_cast<std::uint32_t>(gfx.Height()),
                       PngWriter::Format::kIndexed, gfx.Pixels().data(), colourMap.data(), texts);
}

}  // namespace

OutputOutcome WriteScreenshot(const Platform& io, const std::string& path, const std::vector<PngText>& texts,
                              Replace replace) {
  SafeOutput out(path, replace);
  if (!out.ok()) return out.Outcome();
  bool written;
  if (io.InGraphics()) {
    written = WriteIndexed(io.gfx, out.TempPath(), texts);
  } else {
    const std::vector<std::uint8_t> rgb = RenderTextScreen(io.text);
    written = WritePngImage(out.TempPath(), TextConsole::kColumns * 8, TextConsole::kRows * 16, PngWriter::Format::kRgb,
                            rgb.data(), nullptr, texts);
  }
  // The result, errno included, is built before `out` is destroyed, so removing the temporary file
  // cannot change the reported error.
  if (!written) return OutputOutcome{OutputProblem::kFailed, errno};
  return out.Commit();
}

}  // namespace velomi
