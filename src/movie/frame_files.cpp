/*
 * Reads and writes the PNG frames of a film and the text that ties a frame to its film. A tag is
 * formatted and parsed by a matching pair of functions, and file names likewise. Reading goes
 * through libpng, whose errors jump back into ReadInto and come out as a message, while writing
 * goes to a temporary path that is committed only once the image is complete. The hash functions
 * make the fingerprint that the tag carries as text.
 */
#include "movie/frame_files.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/safe_output.h"

namespace velomi::movie {

std::string FrameTagText(const FrameTag& tag) {
  return "frame " + std::to_string(tag.number) + " of " + std::to_string(tag.frames) + "\nfps " +
         std::to_string(tag.fps) + "\nfilm " + tag.film + "\n";
}

// sscanf is lenient about spaces and leading zeros, so the parsed tag is formatted again and must
// equal the input: "frame 01 of 90" is refused. Text cut at 200 characters fails the same
// comparison, as no valid tag is that long.
std::optional<FrameTag> ParseFrameTag(std::string_view text) {
  FrameTag tag;
  char film[40] = {};
  const std::string s(text.substr(0, 200));
  if (std::sscanf(s.c_str(), "frame %d of %d\nfps %d\nfilm %32s", &tag.number, &tag.frames, &tag.fps, film) != 4)
    return std::nullopt;
  tag.film = film;
  if (tag.frames < 2 || tag.frames > kMostFrames || tag.number < 1 || tag.number > tag.frames || tag.fps < 1 ||
      FrameTagText(tag) != s)
    return std::nullopt;
  return tag;
}

bool SameTexts(const std::vector<PngText>& a, const std::vector<PngText>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].key != b[i].key || a[i].text != b[i].text) return false;
  return true;
}

// The first chunk with the key wins. A missing chunk and an empty one look the same to the caller.
std::string ChunkText(const FramePicture& frame, std::string_view key) {
  for (const PngText& t : frame.texts)
    if (t.key == key) return t.text;
  return {};
}

std::string FrameFileName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06d.png", number);
  return name;
}

std::optional<int> FrameNumberOfName(std::string_view name) {
  // 6 + 6 + 4 characters, checked first so that the substr calls stay in range. "frame-000012.png"
  // gives 12, and number 0 is refused because frames count from 1.
  if (name.size() != 16 || name.substr(0, 6) != "frame-" || name.substr(12) != ".png") return std::nullopt;
  int n = 0;
  for (char c : name.substr(6, 6)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1) return std::nullopt;
  return n;
}

// Passing an earlier result as `hash` equals hashing the joined bytes, so a fingerprint can be
// built piece by piece. The multiplication wraps modulo 2^64 by design of FNV-1a.
std::uint64_t Hash(std::string_view bytes, std::uint64_t hash) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// Zero-padded to 16 digits, which fits the 32 characters ParseFrameTag accepts.
std::string HashText(std::uint64_t hash) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

namespace {

struct PngFailure {
  std::string error;
};

void OnPngError(png_structp png, png_const_charp message) {
  // The message is stored before the jump, because libpng doesn't allow an error handler to
  // return.
  static_cast<PngFailure*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// Holds nothing but its arguments across libpng's setjmp.
bool ReadInto(png_structp png, png_infop info, std::FILE* file, FramePicture* out, bool pixels, PngFailure* why) {
  // An error in any libpng call below lands here a second time. The caller still owns png, info
  // and file and releases them.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_chunk_malloc_max(png, 1 << 20);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, type = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
  png_colorp plte = nullptr;
  int entries = 0;
  // The colour loop reads exactly 256 entries, so a shorter palette has to be refused here.
  if (type != PNG_COLOR_TYPE_PALETTE || depth != 8 || !png_get_PLTE(png, info, &plte, &entries) || entries != 256 ||
      w < 1 || h < 1 || w > 32766 || h > 32766) {
    why->error = "not an indexed picture of 256 colours";
    return false;
  }
  out->width = static_cast<int>(w);
  out->height = static_cast<int>(h);
  for (std::size_t i = 0; i < 256; ++i) {
    out->colours[3 * i] = plte[i].red;
    out->colours[3 * i + 1] = plte[i].green;
    out->colours[3 * i + 2] = plte[i].blue;
  }
  png_textp texts = nullptr;
  int count = 0;
  png_get_text(png, info, &texts, &count);
  for (int i = 0; i < count; ++i) {
    // Only plain tEXt chunks are kept; compressed and international ones are passed over. Chunks
    // after the pixels aren't collected either, as png_read_info stops at the image data.
    if (texts[i].compression != PNG_TEXT_COMPRESSION_NONE) continue;
    out->texts.push_back({texts[i].key, std::string(texts[i].text, texts[i].text_length)});
  }
  if (!pixels) return true;
  out->pixels.resize(static_cast<std::size_t>(w) * h);
  std::vector<png_bytep> rows(h);
  // Each row points into the one pixel buffer, so that buffer must not be resized after this.
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = out->pixels.data() + static_cast<std::size_t>(y) * w;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

std::optional<std::string> ReadFramePng(const std::string& path, FramePicture& out, bool pixels) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::string(std::strerror(errno));
  PngFailure why;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &why, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Null handles skip the read but still reach the cleanup below. On failure `out` may be partly
  // filled.
  bool ok = png && info && ReadInto(png, info, file, &out, pixels, &why);
  if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  std::fclose(file);
  if (!ok) return why.error.empty() ? std::string("not a readable PNG") : "not a readable PNG (" + why.error + ")";
  return std::nullopt;
}

bool WriteFramePng(const std::string& path, const FramePicture& frame) {
  SafeOutput out(path, Replace::kRegularFile);
  return out.ok() &&
         WritePngImage(out.TempPath(), static_cast<std::uint32_t>(frame.width),
                       static_cast<std::uint32_t>(frame.height), PngWriter::Format::kIndexed, frame.pixels.data(),
                       frame.colours.data(), frame.texts) &&
         out.Commit().ok();
}

}  // namespace velomi::movie
