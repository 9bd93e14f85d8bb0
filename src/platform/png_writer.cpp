#include "platform/png_writer.h"

#include <png.h>

#include <csetjmp>

namespace velomi {

// libpng reports errors by longjmp to the setjmp of the call that ran into them; every call below
// sets its own, and after the first failure the writer does nothing but clean up.
struct PngWriter::Impl {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  bool failed = false;
  bool open = false;

  ~Impl() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    if (file) std::fclose(file);
  }
};

PngWriter::PngWriter() : impl_(std::make_unique<Impl>()) {}
PngWriter::~PngWriter() = default;

bool PngWriter::Open(const std::string& path, std::uint32_t width, std::uint32_t height, Format format,
                     const std::uint8_t* palette, const std::vector<PngText>& texts) {
  Impl& m = *impl_;
  m.file = std::fopen(path.c_str(), "wb");
  if (!m.file) return false;
  m.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!m.png) return false;
  m.info = png_create_info_struct(m.png);
  if (!m.info) return false;
  // The texts are copied by libpng when they are set, before this function returns.
  std::vector<png_text> chunks(texts.size());
  if (setjmp(png_jmpbuf(m.png))) {
    m.failed = true;
    return false;
  }
  png_init_io(m.png, m.file);
  png_set_IHDR(m.png, m.info, width, height, 8,
               format == Format::kIndexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (format == Format::kIndexed) {
    png_color colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    png_set_PLTE(m.png, m.info, colours, 256);
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
    chunks[i].key = const_cast<char*>(texts[i].key.c_str());
    chunks[i].text = const_cast<char*>(texts[i].text.c_str());
    chunks[i].text_length = texts[i].text.size();
  }
  if (!chunks.empty()) png_set_text(m.png, m.info, chunks.data(), static_cast<int>(chunks.size()));
  png_write_info(m.png, m.info);
  m.open = true;
  return true;
}

bool PngWriter::WriteRow(const std::uint8_t* row) {
  Impl& m = *impl_;
  if (!m.open || m.failed) return false;
  if (setjmp(png_jmpbuf(m.png))) {
    m.failed = true;
    return false;
  }
  png_write_row(m.png, const_cast<png_bytep>(row));
  return true;
}

bool PngWriter::Finish() {
  Impl& m = *impl_;
  bool ok = m.open && !m.failed;
  if (ok) {
    if (setjmp(png_jmpbuf(m.png))) {
      ok = false;
    } else {
      png_write_end(m.png, nullptr);
    }
  }
  if (m.png) png_destroy_write_struct(&m.png, m.info ? &m.info : nullptr);
  m.png = nullptr;
  m.info = nullptr;
  if (m.file) {
    ok = (std::fflush(m.file) == 0) && ok;
    ok = (std::fclose(m.file) == 0) && ok;
    m.file = nullptr;
  }
  m.open = false;
  return ok;
}

bool WritePngImage(const std::string& path, std::uint32_t width, std::uint32_t height, PngWriter::Format format,
                   const std::uint8_t* pixels, const std::uint8_t* palette, const std::vector<PngText>& texts) {
  PngWriter writer;
  if (!writer.Open(path, width, height, format, palette, texts)) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * (format == PngWriter::Format::kRgb ? 3 : 1);
  for (std::uint32_t y = 0; y < height; ++y)
    if (!writer.WriteRow(pixels + rowBytes * y)) return false;
  return writer.Finish();
}

}  // namespace velomi
