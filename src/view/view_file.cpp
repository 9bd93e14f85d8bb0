// The files that hold views: .velomi (TOML), .fid and PNGs that carry a view.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cli/input_file.h"
#include "cli/messages.h"
#include "cli/view_tools.h"
#include "platform/cp437.h"
#include "storage/view_record.h"
#include "view/view.h"

namespace velomi::view {

namespace fs = std::filesystem;
using cli::CliMessage;
using cli::Fail;
using cli::Say;

namespace {

// The most of a .fid file that is taken for one: 13 lines of a few dozen characters need far less.
constexpr std::size_t kFidFileLimit = 64 * 1024;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// An open file, closed at the end of its scope.
struct File {
  std::FILE* f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
};

// Reads up to `limit` + 1 bytes from the start of the file (once: a pipe works too).
void ReadHead(const std::string& path, File& file, std::size_t limit, std::string& out) {
  std::string why;
  file.f = cli::OpenInputFile(path, cli::ToolLanguage(), why);
  if (!file.f) throw Fail(CliMessage::kFileProblem, {Quoted(path), why});
  if (!cli::ReadAtMost(file.f, limit, out))
    throw Fail(CliMessage::kFileProblem, {Quoted(path), Say(CliMessage::kCannotBeRead)});
}

// ---- PNG ---------------------------------------------------------------------------------------

// The largest chunk other than picture data a view PNG may have: a view's text is far shorter.
// libpng would allocate what a chunk's length claims before reading it.
constexpr std::uint32_t kLargestChunk = 1 << 20;

struct PngRead {
  const std::string* head = nullptr;  // the bytes read already, served first
  std::size_t offset = 0;
  std::FILE* rest = nullptr;    // then the rest of the file
  std::uint64_t position = 0;   // bytes handed to libpng so far
  std::uint64_t nextChunk = 8;  // where the next chunk starts (after the signature)
  std::optional<std::string> viewText, velomiText;
  std::optional<PaletteStore> colours;
  std::string error;
};

void PngError(png_structp png, png_const_charp message) {
  auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
  read->error = message;
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

void PngData(png_structp png, png_bytep data, png_size_t length) {
  auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
  std::size_t done = 0;
  if (read->offset < read->head->size()) {
    done = std::min(length, read->head->size() - read->offset);
    std::memcpy(data, read->head->data() + read->offset, done);
    read->offset += done;
  }
  if (done < length && std::fread(data + done, 1, length - done, read->rest) != length - done)
    png_error(png, "Read Error");
  // libpng reads each chunk's length and type in one piece: a chunk that claims more than a view
  // needs is refused before libpng allocates for it.
  if (read->position <= read->nextChunk && read->nextChunk + 8 <= read->position + length) {
    const png_bytep header = data + (read->nextChunk - read->position);
    const std::uint32_t size = png_get_uint_32(header);
    if (size > kLargestChunk && std::memcmp(header + 4, "IDAT", 4) != 0) png_error(png, "a chunk too large for a view");
    read->nextChunk += 12 + static_cast<std::uint64_t>(size);
  }
  read->position += length;
}

// Reads a PNG up to its picture data: its view chunk text and its colour table. Holds nothing but
// its arguments across the setjmp of libpng's error return.
bool ReadPngInfo(png_structp png, png_infop info, PngRead* result) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, result, PngData);
  // A text chunk far larger than a view is not kept, and what libpng would only warn of is an error.
  png_set_chunk_malloc_max(png, kLargestChunk);
  png_set_benign_errors(png, 0);
  png_read_info(png, info);
  png_textp texts = nullptr;
  int count = 0;
  png_get_text(png, info, &texts, &count);
  for (int i = 0; i < count; ++i) {
    if (texts[i].compression != PNG_TEXT_COMPRESSION_NONE) continue;  // only tEXt
    std::optional<std::string>* text = std::strcmp(texts[i].key, kViewChunkKey) == 0     ? &result->viewText
                                       : std::strcmp(texts[i].key, kVelomiChunkKey) == 0 ? &result->velomiText
                                                                                         : nullptr;
    if (text && !*text) *text = std::string(texts[i].text, texts[i].text_length);
  }
  png_colorp plte = nullptr;
  int entries = 0;
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &plte, &entries) &&
      entries == 256) {
    PaletteStore p;
    // The inverse of the 0..63 to 0..255 scaling of the program's PNGs.
    for (std::size_t i = 0; i < 256; ++i) {
      p.red[i] = static_cast<u8>((plte[i].red * 63 + 127) / 255);
      p.green[i] = static_cast<u8>((plte[i].green * 63 + 127) / 255);
      p.blue[i] = static_cast<u8>((plte[i].blue * 63 + 127) / 255);
    }
    result->colours = p;
  }
  return true;
}

PngRead ReadPngView(const std::string& head, std::FILE* rest) {
  PngRead result;
  result.head = &head;
  result.rest = rest;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &result, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    result.error = "out of memory";
  } else if (!ReadPngInfo(png, info, &result) && result.error.empty()) {
    result.error = "unreadable";
  }
  if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return result;
}

bool IsPng(const std::string& head) {
  return head.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(head.data()), 0, 8) == 0;
}

// ---- .fid --------------------------------------------------------------------------------------

// Text lines ended by CR LF, LF or CR, as the program's file reader splits them.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Whether text that is no .fid is meant as TOML: its first line that is not blank is a comment,
// a table header or starts "key =".
bool LooksLikeToml(const std::string& text) {
  std::size_t i = 0;
  for (;;) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    if (i == text.size()) return false;
    if (text[i] == '#' || text[i] == '[') return true;
    std::size_t k = i;
    while (k < text.size() && (std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '_' || text[k] == '-' ||
                               text[k] == '"' || text[k] == '.'))
      ++k;
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
    return k > i && k < text.size() && text[k] == '=';
  }
}

ViewFile ReadAny(const std::string& path, std::vector<Keyframe>* keyframes) {
  File file;
  std::string bytes;
  ReadHead(path, file, kViewFileLimit, bytes);
  ViewFile v;
  std::error_code ec;
  v.folder = fs::path(path).parent_path().string();
  if (IsPng(bytes)) {
    const PngRead png = ReadPngView(bytes, file.f);
    if (!png.error.empty()) throw Fail(CliMessage::kNotAReadablePng, {Quoted(path), png.error});
    v.format = ViewFormat::kPng;
    v.pngColours = png.colours;
    if (png.velomiText) {
      v.view = ParseVelomi(*png.velomiText, path + " (" + kVelomiChunkKey + ")");
      if (keyframes) keyframes->push_back({std::nullopt, v.view});
      return v;
    }
    if (!png.viewText) throw Fail(CliMessage::kPngCarriesNoView, {Quoted(path), kViewChunkKey});
    std::vector<std::string> lines;
    if (auto problem = ParseViewChunk(*png.viewText, lines))
      throw Fail(CliMessage::kFileProblem, {Quoted(path), cli::ViewProblemText(cli::ToolLanguage(), *problem)});
    v.view = ViewFromDefinitionLines(lines);
    v.lines = lines;
    if (keyframes) keyframes->push_back({std::nullopt, v.view});
    return v;
  }
  const std::vector<std::string> lines = bytes.size() <= kFidFileLimit ? SplitLines(bytes) : std::vector<std::string>{};
  const std::optional<ViewProblem> fidProblem = CheckViewLines(lines);
  if (!fidProblem && bytes.size() <= kFidFileLimit) {
    v.view = ViewFromDefinitionLines(lines);
    v.lines = lines;
    v.format = ViewFormat::kFid;
    if (keyframes) keyframes->push_back({std::nullopt, v.view});
    return v;
  }
  if (LooksLikeToml(bytes)) {
    if (bytes.size() > kViewFileLimit)
      throw Fail(CliMessage::kTooLargeForView, {Quoted(path), std::to_string(kViewFileLimit)});
    v.format = ViewFormat::kVelomi;
    if (keyframes) {
      *keyframes = ParseKeyframes(bytes, path);
    } else {
      v.view = ParseVelomi(bytes, path);
    }
    return v;
  }
  if (bytes.size() > kFidFileLimit)
    throw Fail(CliMessage::kTooLargeForView, {Quoted(path), std::to_string(kFidFileLimit)});
  throw Fail(CliMessage::kNotASavedView, {Quoted(path), cli::ViewProblemText(cli::ToolLanguage(), *fidProblem)});
}

}  // namespace

void WriteText(const std::string& text, const std::string& path) {
  const OutputOutcome outcome = WriteWholeFile(path, text, Replace::kNever);
  if (outcome.problem == OutputProblem::kExists) throw Fail(CliMessage::kExistsNeverReplaced, {Quoted(path)});
  if (!outcome.ok()) throw cli::OutputError(path, outcome);
}

ViewFile ReadViewFile(const std::string& path) { return ReadAny(path, nullptr); }

std::vector<PngText> PictureTexts(const ProgramState& s, const std::optional<View>& whole) {
  std::vector<PngText> texts = ViewPngTexts(s);
  if (!whole) return texts;
  View v = *whole;
  if (s.width != v.width) v.step = ShortestDecimal(s.step);
  v.width = s.width;
  v.height = s.height;
  FixedString<20> palette;
  palette = v.palette;
  if (palette.str() != s.paletteName.str()) v.palette = s.paletteName.str();  // --palette gave another
  texts.push_back({kVelomiChunkKey, VelomiText(v)});
  return texts;
}

std::vector<Keyframe> ReadKeyframeFile(const std::string& path) {
  std::vector<Keyframe> keyframes;
  ReadAny(path, &keyframes);
  return keyframes;
}

void WriteVelomi(const View& v, const std::string& path) { WriteText(VelomiText(v), path); }

void WriteKeyframes(const std::vector<Keyframe>& keyframes, const std::string& path) {
  WriteText(KeyframeText(keyframes), path);
}

}  // namespace velomi::view
