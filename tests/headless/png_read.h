// Test support: reads a PNG back as it is stored (colour type, bit depth, palette, raw samples).
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace velomi::test {

// Reads a PNG through libpng without asking for any conversion, so tests see the stored form:
// palette indices stay indices. ReadPng opens and closes the file and lets ReadPngInto fill the
// struct; ReadPngTexts makes its own pass and stops before the picture data. libpng reports errors
// by a long jump, so both readers set their return point before the first reading call. Look at ok
// first, since after a failure the other fields may be only partly filled.
struct PngFile {
  bool ok = false;
  std::uint32_t width = 0, height = 0;
  int colourType = -1;
  int bitDepth = 0;
  std::vector<png_color> palette;
  std::vector<std::uint8_t> samples;  // rows top to bottom, as stored
};

inline bool ReadPngInto(std::FILE* f, PngFile* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 at first; a later libpng error comes back here with another value, and this
  // branch frees both structs.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  out->colourType = png_get_color_type(png, info);
  out->bitDepth = png_get_bit_depth(png, info);
  png_colorp plte = nullptr;
  int entries = 0;
  // The entries belong to info, so they are copied before it is destroyed; without a PLTE chunk
  // the palette stays empty.
  if (png_get_PLTE(png, info, &plte, &entries) & PNG_INFO_PLTE) out->palette.assign(plte, plte + entries);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  out->samples.resize(rowBytes * out->height);
  std::vector<png_bytep> rows(out->height);
  // Each row pointer leads into the one samples buffer, which must not be resized while libpng
  // writes through them.
  for (std::uint32_t y = 0; y < out->height; ++y) rows[y] = out->samples.data() + y * rowBytes;
  png_read_image(png, rows.data());
  // Reads on to the end chunk, so a file cut off after its rows fails too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

inline PngFile ReadPng(const std::string& path) {
  PngFile result;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return result;
  result.ok = ReadPngInto(f, &result);
  std::fclose(f);
  return result;
}

}  // namespace velomi::test

namespace velomi::test {

// The tEXt/zTXt/iTXt chunks of a PNG (keyword, text), read up to the picture data.
inline std::vector<std::pair<std::string, std::string>> ReadPngTexts(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> texts;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return texts;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // On an error the block is skipped and the cleanup below still runs, giving an empty list, the
  // same as for a PNG without texts.
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_read_info(png, info);
    png_textp text = nullptr;
    int count = 0;
    png_get_text(png, info, &text, &count);
    for (int i = 0; i < count; ++i) texts.emplace_back(text[i].key, std::string(text[i].text, text[i].text_length));
  }
  if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  std::fclose(f);
  return texts;
}

}  // namespace velomi::test
