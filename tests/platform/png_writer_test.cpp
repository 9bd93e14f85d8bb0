#include "platform/png_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "headless/png_read.h"
#include "support/harness.h"

namespace velomi {
namespace {

// Colour numbers with long repeats, gradients and noise, so that the pieces' matches reach back
// into the rows before them and the filters of an RGB picture differ from row to row.
std::vector<std::uint8_t> Picture(std::uint32_t width, std::uint32_t height, PngWriter::Format format) {
  const std::uint32_t bytes = format == PngWriter::Format::kRgb ? 3 : 1;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * bytes);
  std::uint32_t noise = 12345;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      std::uint8_t index = static_cast<std::uint8_t>((x / 7 + y / 5) % 40);
      if ((y / 9) % 4 == 1) index = static_cast<std::uint8_t>(x * y);
      if ((y / 13) % 5 == 3 && x % 50 < 20) index = static_cast<std::uint8_t>(noise >> 24);
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * bytes];
      for (std::uint32_t c = 0; c < bytes; ++c) p[c] = static_cast<std::uint8_t>(index * (c + 1) + c * 40);
    }
  return pixels;
}

std::vector<std::uint8_t> Palette() {
  std::vector<std::uint8_t> palette(768);
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i * 7);
  return palette;
}

bool Write(const std::string& path, std::uint32_t width, std::uint32_t height, PngWriter::Format format,
           const std::vector<std::uint8_t>& pixels, const PngPieces& pieces) {
  PngWriter writer;
  const std::vector<std::uint8_t> palette = Palette();
  if (!writer.Open(path, width, height, format, palette.data(), {{"Title", "pieces"}}, pieces)) return false;
  const std::size_t rowBytes = pixels.size() / height;
  for (std::uint32_t y = 0; y < height; ++y)
    if (!writer.WriteRow(pixels.data() + rowBytes * y)) return false;
  return writer.Finish();
}

// The IDAT chunks of a PNG file's bytes.
int DataChunks(const std::string& file) {
  int count = 0;
  for (std::size_t at = 8; at + 8 <= file.size();) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(file[i])); };
    const std::uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    if (file.compare(at + 4, 4, "IDAT") == 0) ++count;
    at += 12 + length;
  }
  return count;
}

TEST(PngWriter, PiecesDecodeToTheRowsOnAnyThreadCount) {
  test::TempFolder folder;
  struct Case {
    const char* what;
    PngWriter::Format format;
    std::uint32_t width, height;
    std::size_t pieceBytes;
    int pieces;  // ceil(height / rows a piece)
  } cases[] = {
      // 13 rows a piece; the 32 KiB before a piece span 109 rows, several pieces.
      {"indexed", PngWriter::Format::kIndexed, 300, 200, 4096, 16},
      // Rows wider than a piece (one row a piece) and three rows of dictionary.
      {"rgb, a row a piece", PngWriter::Format::kRgb, 5000, 40, 4096, 40},
      {"rgb", PngWriter::Format::kRgb, 333, 150, 20000, 8},
      // One piece: the first is the last.
      {"indexed, one piece", PngWriter::Format::kIndexed, 64, 48, 1 << 20, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> pixels = Picture(c.width, c.height, c.format);
    ASSERT_TRUE(Write("single.png", c.width, c.height, c.format, pixels, {}));
    const test::PngFile single = test::ReadPng("single.png");
    ASSERT_TRUE(single.ok);
    EXPECT_EQ(single.samples, pixels);
    std::string first;
    for (const int threads : {1, 2, 7}) {
      SCOPED_TRACE(threads);
      ASSERT_TRUE(Write("pieces.png", c.width, c.height, c.format, pixels, {0, c.pieceBytes, threads}));
      const std::string bytes = folder.Read("pieces.png");
      EXPECT_EQ(DataChunks(bytes), c.pieces);
      if (first.empty()) first = bytes;
      EXPECT_EQ(bytes, first);  // the same file whatever the thread count
      const test::PngFile decoded = test::ReadPng("pieces.png");
      ASSERT_TRUE(decoded.ok);
      EXPECT_EQ(decoded.colourType, single.colourType);
      EXPECT_EQ(decoded.samples, single.samples);
      EXPECT_EQ(decoded.palette.size(), single.palette.size());
    }
  }
}

TEST(PngWriter, PicturesUpToTheLimitKeepLibpngsBytes) {
  test::TempFolder folder;
  const std::vector<std::uint8_t> pixels = Picture(64, 48, PngWriter::Format::kIndexed);
  ASSERT_TRUE(Write("single.png", 64, 48, PngWriter::Format::kIndexed, pixels, {}));
  ASSERT_TRUE(Write("limit.png", 64, 48, PngWriter::Format::kIndexed, pixels, {64 * 48, 4096, 4}));
  EXPECT_EQ(folder.Read("limit.png"), folder.Read("single.png"));
  EXPECT_EQ(DataChunks(folder.Read("single.png")), 1);
}

TEST(PngWriter, AFailedOrShortPieceWriteIsReported) {
  test::TempFolder folder;
  const std::vector<std::uint8_t> palette = Palette();
  const std::vector<std::uint8_t> pixels = Picture(300, 200, PngWriter::Format::kIndexed);
  const PngPieces pieces{0, 4096, 3};
  // A device that takes no byte: the pieces' chunks cannot be written.
  if (std::FILE* full = std::fopen("/dev/full", "wb")) {
    std::fclose(full);
    EXPECT_FALSE(Write("/dev/full", 300, 200, PngWriter::Format::kIndexed, pixels, pieces));
  }
  {
    PngWriter writer;  // fewer rows than the header says
    ASSERT_TRUE(writer.Open("short.png", 300, 200, PngWriter::Format::kIndexed, palette.data(), {}, pieces));
    for (int y = 0; y < 150; ++y) ASSERT_TRUE(writer.WriteRow(pixels.data() + 300 * y));
    EXPECT_FALSE(writer.Finish());
  }
  {
    PngWriter writer;  // a row too many
    ASSERT_TRUE(writer.Open("long.png", 300, 2, PngWriter::Format::kIndexed, palette.data(), {}, pieces));
    EXPECT_TRUE(writer.WriteRow(pixels.data()));
    EXPECT_TRUE(writer.WriteRow(pixels.data()));
    EXPECT_FALSE(writer.WriteRow(pixels.data()));
    EXPECT_FALSE(writer.Finish());
  }
  {
    PngWriter writer;  // left unfinished: its threads end with it
    ASSERT_TRUE(writer.Open("left.png", 300, 200, PngWriter::Format::kIndexed, palette.data(), {}, pieces));
    for (int y = 0; y < 100; ++y) ASSERT_TRUE(writer.WriteRow(pixels.data() + 300 * y));
  }
}

}  // namespace
}  // namespace velomi
