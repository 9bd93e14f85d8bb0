// velomi palette import|export|show: palettes to and from the formats of other programs, and as a
// strip picture.
#include "cli/palette.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli/palette_formats.h"
#include "platform/screenshot.h"

namespace velomi::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPaletteUsage =
    "Usage:\n"
    "  velomi palette import FILE.map|FILE.gpl -o NAME.PAL [--force]\n"
    "  velomi palette export NAME.PAL -o FILE.map|FILE.gpl [--force]\n"
    "  velomi palette show NAME.PAL -o STRIP.png [--force]\n"
    "\n"
    "import  converts a .map or GIMP .gpl palette (told apart by the name's ending) to a velomi\n"
    "        palette: 768 bytes, 256 red-green-blue triples of 6-bit values. Each 8-bit value v\n"
    "        becomes the nearest whole number to v * 63 / 255; colours the file does not give\n"
    "        are black.\n"
    "export  writes a velomi palette as a .map or .gpl file (by the output's ending), each 6-bit\n"
    "        value v as v * 255 / 63 rounded down; importing it gives the same palette back.\n"
    "show    draws the palette as a 1024 x 64 strip, colour 0 at the left, 4 pixels a colour.\n"
    "\n"
    "  -o, --output FILE  the file to write; it is written whole or not at all\n"
    "  --force            replace FILE when it exists\n"
    "\n"
    "Exit codes: 0 done; 1 a file cannot be read or written; 2 a malformed input file or a\n"
    "command-line mistake (nothing is written then).\n";

// Files larger than this are no palette text.
constexpr std::size_t kMaxTextBytes = 1 << 20;
constexpr int kStripWidth = 1024, kStripHeight = 64;

struct Failure {
  int code;
  std::string message;
};

struct Request {
  std::string action, input, output;
  bool force = false;
};

Request ParseArguments(int argc, char** argv) {
  Request r;
  if (argc < 2) throw Failure{2, "palette needs import, export or show"};
  r.action = argv[1];
  if (r.action != "import" && r.action != "export" && r.action != "show")
    throw Failure{2, "palette: unknown action \"" + r.action + "\" (import, export or show)"};
  bool haveInput = false, haveOutput = false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--force") {
      r.force = true;
    } else if (arg == "-o" || arg == "--output" || arg.rfind("--output=", 0) == 0) {
      if (haveOutput) throw Failure{2, "palette " + r.action + ": -o is given twice"};
      if (arg.rfind("--output=", 0) == 0)
        r.output = arg.substr(9);
      else if (i + 1 < argc)
        r.output = argv[++i];
      else
        throw Failure{2, "palette " + r.action + ": " + arg + " needs a file"};
      if (r.output.empty()) throw Failure{2, "palette " + r.action + ": " + arg + " needs a file"};
      haveOutput = true;
    } else if (!arg.empty() && arg[0] == '-') {
      throw Failure{2, "palette " + r.action + ": unknown option \"" + arg + "\""};
    } else {
      if (haveInput) throw Failure{2, "palette " + r.action + ": one input file only, not \"" + arg + "\" too"};
      r.input = arg;
      haveInput = true;
    }
  }
  if (!haveInput) throw Failure{2, "palette " + r.action + " needs an input file"};
  if (!haveOutput) throw Failure{2, "palette " + r.action + " needs -o FILE"};
  return r;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Reads at most `limit` + 1 bytes, so that a caller sees a file that is too long.
std::string ReadInput(const std::string& path, std::size_t limit) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw Failure{1, Quoted(path) + " is a folder"};
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure{1, "cannot read " + Quoted(path) + ": " + std::strerror(errno)};
  std::string bytes(limit + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) throw Failure{1, "cannot read " + Quoted(path)};
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

PaletteBytes ReadPal(const std::string& path) {
  const std::string bytes = ReadInput(path, 768);
  if (bytes.size() < 768)
    throw Failure{2, Quoted(path) + ": " + std::to_string(bytes.size()) +
                         " bytes long; a palette has 768 (256 red-green-blue triples)"};
  PaletteBytes palette;
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(bytes[i]);
  return palette;
}

// Refuses an existing output without --force (before any work, and again when it is put in place).
void CheckOutput(const Request& r) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(r.output, ec);
  if (fs::is_directory(st)) throw Failure{2, Quoted(r.output) + " is a folder"};
  if (fs::exists(st) && !r.force) throw Failure{2, Quoted(r.output) + " exists (--force replaces it)"};
}

// Writes `bytes` to a temporary file beside `path` and puts it in place: rename() with --force,
// else link(), which never replaces a file that appeared meanwhile.
void WriteOutput(const Request& r, const std::string& bytes) {
  const fs::path target(r.output);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string tmp = (folder / ".velomi-palette-XXXXXX").string();
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) throw Failure{1, "cannot write " + Quoted(r.output) + ": " + std::strerror(errno)};
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ok = ::fchmod(fd, 0666 & ~mask) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  int error = errno;
  if (ok) {
    if (r.force) {
      ok = std::rename(tmp.c_str(), r.output.c_str()) == 0;
      error = errno;
    } else {
      ok = ::link(tmp.c_str(), r.output.c_str()) == 0;
      error = errno;
    }
  }
  ::unlink(tmp.c_str());
  if (!ok && error == EEXIST && !r.force) throw Failure{2, Quoted(r.output) + " exists (--force replaces it)"};
  if (!ok) throw Failure{1, "cannot write " + Quoted(r.output) + ": " + std::strerror(error)};
}

std::string StripPng(const PaletteBytes& palette) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kStripWidth) * kStripHeight);
  for (int y = 0; y < kStripHeight; ++y)
    for (int x = 0; x < kStripWidth; ++x)
      pixels[static_cast<std::size_t>(y) * kStripWidth + x] = static_cast<std::uint8_t>(x * 256 / kStripWidth);
  std::vector<std::uint8_t> colourMap(palette.size());
  for (std::size_t i = 0; i < palette.size(); ++i) colourMap[i] = DacTo8Bit(palette[i]);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kStripWidth;
  image.height = kStripHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;
  png_alloc_size_t size = 0;
  std::string png;
  if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), kStripWidth, colourMap.data())) {
    png.resize(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), kStripWidth, colourMap.data()))
      png.clear();
    png.resize(size);
  }
  png_image_free(&image);
  if (png.empty()) throw Failure{1, "cannot make the picture"};
  return png;
}

void Import(const Request& r) {
  const std::optional<PaletteFormat> format = FormatOfName(r.input);
  if (!format) throw Failure{2, Quoted(r.input) + ": not a palette to import (the name must end in .map or .gpl)"};
  CheckOutput(r);
  const std::string text = ReadInput(r.input, kMaxTextBytes);
  if (text.size() > kMaxTextBytes) throw Failure{2, Quoted(r.input) + ": larger than 1 MiB, not a palette"};
  const PaletteParse parsed = ParsePaletteText(*format, text);
  if (!parsed.palette)
    throw Failure{2, Quoted(r.input) + (parsed.line > 0 ? ", line " + std::to_string(parsed.line) : std::string()) +
                         ": " + parsed.error};
  WriteOutput(r, std::string(parsed.palette->begin(), parsed.palette->end()));
}

void Export(const Request& r) {
  const std::optional<PaletteFormat> format = FormatOfName(r.output);
  if (!format) throw Failure{2, Quoted(r.output) + ": the output must end in .map or .gpl"};
  CheckOutput(r);
  const PaletteBytes palette = ReadPal(r.input);
  const PaletteText text = FormatPaletteText(*format, palette, fs::path(r.input).stem().string());
  if (!text.error.empty()) throw Failure{2, Quoted(r.input) + ": " + text.error};
  WriteOutput(r, text.text);
}

void Show(const Request& r) {
  CheckOutput(r);
  WriteOutput(r, StripPng(ReadPal(r.input)));
}

}  // namespace

int RunPalette(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kPaletteUsage, stdout);
      return 0;
    }
  }
  try {
    const Request r = ParseArguments(argc, argv);
    if (r.action == "import")
      Import(r);
    else if (r.action == "export")
      Export(r);
    else
      Show(r);
    return 0;
  } catch (const Failure& f) {
    std::fprintf(stderr, "velomi: %s\n", f.message.c_str());
    if (f.code == 2 && f.message.rfind("palette", 0) == 0) std::fputs("Try \"velomi palette --help\".\n", stderr);
    return f.code;
  }
}

}  // namespace velomi::cli
