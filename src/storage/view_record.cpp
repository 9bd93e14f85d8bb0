#include "storage/view_record.h"

#include <cmath>

#include "core/arith.h"
#include "core/kinds.h"
#include "storage/definition_file.h"

#ifndef VELOMI_VERSION
#define VELOMI_VERSION "unknown"
#endif

namespace velomi {

namespace {

constexpr std::size_t kLineCapacity = 20;
constexpr int kLargestSide = 32766;  // the scan reaches column width + 1 in 16 bits

std::string Cut(const std::string& line) { return line.substr(0, kLineCapacity); }

}  // namespace

std::string SoftwareText() { return std::string("velomi ") + VELOMI_VERSION; }

std::string ViewChunkText(const ProgramState& s) {
  std::string text;
  for (const std::string& line : ViewLines(s)) text += line + "\n";
  return text;
}

std::vector<PngText> ViewPngTexts(const ProgramState& s) {
  return {{kViewChunkKey, ViewChunkText(s)}, {"Software", SoftwareText()}};
}

std::optional<std::string> ParseViewChunk(std::string_view text, std::vector<std::string>& lines) {
  lines.clear();
  if (text.size() > kViewChunkLimit)
    return "its view chunk is " + std::to_string(text.size()) + " bytes long (at most " +
           std::to_string(kViewChunkLimit) + " are read)";
  if (text.find('\0') != std::string_view::npos) return "its view chunk holds a NUL byte";
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(at, end - at));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\r') != std::string::npos) return "its view chunk has a line with a stray CR";
    lines.push_back(std::move(line));
    at = end + 1;
  }
  if (lines.size() != 13) return "its view chunk has " + std::to_string(lines.size()) + " lines, not the 13 of a view";
  return CheckViewLines(lines);
}

std::optional<std::string> CheckViewLines(const std::vector<std::string>& lines) {
  if (lines.size() < 13) return "it has " + std::to_string(lines.size()) + " lines, a view has 13";
  static const char* const kNames[14] = {"",
                                         "title",
                                         "type",
                                         "left edge",
                                         "top edge",
                                         "step",
                                         "inside method",
                                         "outside method",
                                         "width",
                                         "height",
                                         "palette",
                                         "parameter (real part)",
                                         "parameter (imaginary part)",
                                         "iteration limit"};
  auto where = [](int number) { return "line " + std::to_string(number) + " (" + kNames[number] + ")"; };
  for (int number : {2, 6, 7, 8, 9, 13})
    if (!ParseInteger(Cut(lines[static_cast<std::size_t>(number - 1)])))
      return where(number) + " is not a whole number: \"" + lines[static_cast<std::size_t>(number - 1)] + "\"";
  for (int number : {3, 4, 5, 11, 12}) {
    const auto v = ParseReal(Cut(lines[static_cast<std::size_t>(number - 1)]));
    if (!v || !std::isfinite(Store(*v)))
      return where(number) + " is not a number: \"" + lines[static_cast<std::size_t>(number - 1)] + "\"";
  }
  const std::int32_t type = *ParseInteger(Cut(lines[1]));
  if (type != Low16(type) || KindOf(type).renderer == Renderer::kNone)
    return where(2) + " is " + std::to_string(type) + ", a type that draws no picture";
  for (int number : {8, 9}) {
    const std::int32_t side = *ParseInteger(Cut(lines[static_cast<std::size_t>(number - 1)]));
    if (side < 1 || side > kLargestSide)
      return where(number) + " is " + std::to_string(side) + ", not from 1 to " + std::to_string(kLargestSide);
  }
  return std::nullopt;
}

}  // namespace velomi
