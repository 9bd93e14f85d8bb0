#include "platform/png_writer.h"

#include <png.h>

#include <csetjmp>

namespace velomi {

namespace {

// libpng reports errors by longjmp to the setjmp of the call that ran into them. Each step is a
// function of its own that holds nothing but its arguments across the setjmp.
bool WriteHeader(png_structp png, png_infop info, std::FILE* file, std::uint32_t width, std::uint32_t height,
                 const png_color* colours, png_text* texts, int textCount) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, colours ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (colours) png_set_PLTE(png, info, colours, 256);
  if (textCount > 0) png_set_text(png, info, texts, textCount);
  png_write_info(png, info);
  return true;
}

bool WriteOneRow(png_structp png, const std::uint8_t* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_row(png, row);
  return true;
}

bool WriteEnd(png_structp png) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_end(png, nullptr);
  return true;
}

// libpng's errors end the step that ran into them (its own line on standard error is left out: the
// caller says what failed, in the user's language); its warnings are of no use to the user.
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

}  // namespace

struct PngWriter::Impl {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  bool failed = false;
  bool open = false;

  void Destroy() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    png = nullptr;
    info = nullptr;
  }
  ~Impl() {
    Destroy();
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
  m.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
  if (!m.png) return false;
  m.info = png_create_info_struct(m.png);
  if (!m.info) return false;
  png_color colours[256];
  if (format == Format::kIndexed)
    for (int i = 0; i < 256; ++i) colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
  // libpng copies the texts when they are set.
  std::vector<png_text> chunks(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
    chunks[i].key = const_cast<char*>(texts[i].key.c_str());
    chunks[i].text = const_cast<char*>(texts[i].text.c_str());
    chunks[i].text_length = texts[i].text.size();
  }
  if (!WriteHeader(m.png, m.info, m.file, width, height, format == Format::kIndexed ? colours : nullptr, chunks.data(),
                   static_cast<int>(chunks.size()))) {
    m.failed = true;
    return false;
  }
  m.open = true;
  return true;
}

bool PngWriter::WriteRow(const std::uint8_t* row) {
  Impl& m = *impl_;
  if (!m.open || m.failed) return false;
  if (!WriteOneRow(m.png, row)) m.failed = true;
  return !m.failed;
}

bool PngWriter::Finish() {
  Impl& m = *impl_;
  bool ok = m.open && !m.failed && WriteEnd(m.png);
  m.Destroy();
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
