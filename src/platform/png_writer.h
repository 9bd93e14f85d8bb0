// PNG files written row by row (libpng), with text chunks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace velomi {

// A tEXt chunk: a keyword and its text (bytes as given).
struct PngText {
  std::string key;
  std::string text;
};

// An indexed (one byte a pixel, a 256-entry palette of 8-bit RGB triples) or an RGB (three bytes a
// pixel) PNG of 8 bits per sample, written one row at a time, top to bottom. The text chunks come
// before the picture data. Nothing is kept but the row being written.
class PngWriter {
 public:
  enum class Format { kIndexed, kRgb };

  PngWriter();
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // Creates `path` and writes the header; `palette` (768 bytes) is used by kIndexed only.
  bool Open(const std::string& path, std::uint32_t width, std::uint32_t height, Format format,
            const std::uint8_t* palette, const std::vector<PngText>& texts);
  // Writes the next row: width bytes (indexed) or 3 x width bytes (RGB).
  bool WriteRow(const std::uint8_t* row);
  // Writes the end and closes the file; false when anything failed on the way.
  bool Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A whole indexed or RGB picture held in memory, written in one go.
bool WritePngImage(const std::string& path, std::uint32_t width, std::uint32_t height, PngWriter::Format format,
                   const std::uint8_t* pixels, const std::uint8_t* palette, const std::vector<PngText>& texts);

}  // namespace velomi
