// PNG files written row by row (libpng), with text chunks.
#pragma once

#include <cstddef>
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

// How a large picture's data is compressed. Up to `abovePixels` pixels, libpng filters and
// compresses the rows as they come, on the writing thread (the bytes the program's own pictures have
// always had: its screens and window exports are far smaller, and so are a film's 4K frames, 8.3 M
// pixels). Beyond it, the filtered rows are cut into pieces of
// `pieceBytes` (whole rows, at least one), each compressed at libpng's level (RGB rows with its
// strategy for filtered rows; indexed ones, unfiltered, as runs: about as small, in half the time) as raw
// deflate primed with the 32 KiB before it and ended on a byte boundary (the last one finished),
// with their Adler-32 sums combined, so the pieces form one zlib stream; `threads` threads compress
// them (the writing thread among them) while the rows after them come in, at most two pieces a
// thread in flight. The pieces' bounds depend only on the picture's size and `pieceBytes`, so the
// file is the same for every thread count; it decodes to the same rows as libpng's, in different
// compressed bytes.
struct PngPieces {
  std::uint64_t abovePixels = std::uint64_t{1} << 24;  // 4096 x 4096
  std::size_t pieceBytes = std::size_t{1} << 20;
  int threads = 1;
};

// An indexed (one byte a pixel, a 256-entry palette of 8-bit RGB triples) or an RGB (three bytes a
// pixel) PNG of 8 bits per sample, written one row at a time, top to bottom. The text chunks come
// before the picture data. Nothing is kept but the row being written (or, for a large picture, the
// pieces in flight).
class PngWriter {
 public:
  enum class Format { kIndexed, kRgb };

  PngWriter();
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // Creates `path` and writes the header; `palette` (768 bytes) is used by kIndexed only.
  bool Open(const std::string& path, std::uint32_t width, std::uint32_t height, Format format,
            const std::uint8_t* palette, const std::vector<PngText>& texts, const PngPieces& pieces = {});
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
