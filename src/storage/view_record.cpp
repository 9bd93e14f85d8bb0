/*
 * Turns a view into the text chunks of a PNG and checks such text before it is used as a view.
 * Writing runs from ViewLines through ViewChunkText to ViewPngTexts. Reading splits the text in
 * ParseViewChunk, then passes the lines to CheckViewLines. Both checks stop at the first problem
 * and leave the program state alone.
 */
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

// After a problem, lines may hold a partial or refused split, so use it only when nothing is
// returned.
std::optional<ViewProblem> ParseViewChunk(std::string_view text, std::vector<std::string>& lines) {
  using K = ViewProblem::Kind;
  lines.clear();
  if (text.size() > kViewChunkLimit) return ViewProblem{K::kChunkTooLong, 0, static_cast<long long>(text.size()), {}};
  if (text.find('\0') != std::string_view::npos) return ViewProblem{K::kChunkNul, 0, 0, {}};
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A final LF adds no empty line: "a\nb" and "a\nb\n" both give two lines.
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(at, end - at));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\r') != std::string::npos) return ViewProblem{K::kChunkStrayCr, 0, 0, {}};
    lines.push_back(std::move(line));
    at = end + 1;
  }
  // The exact count is tested here because CheckViewLines lets extra lines pass.
  if (lines.size() != 13) return ViewProblem{K::kChunkLines, 0, static_cast<long long>(lines.size()), {}};
  return CheckViewLines(lines);
}

std::optional<ViewProblem> CheckViewLines(const std::vector<std::string>& lines) {
  using K = ViewProblem::Kind;
  if (lines.size() < 13) return ViewProblem{K::kTooFewLines, 0, static_cast<long long>(lines.size()), {}};
  auto line = [&lines](int number) { return lines[static_cast<std::size_t>(number - 1)]; };
  for (int number : {2, 6, 7, 8, 9, 13})
    if (!ParseInteger(Cut(line(number)))) return ViewProblem{K::kNotWholeNumber, number, 0, line(number)};
  for (int number : {3, 4, 5, 11, 12}) {
    const auto v = ParseReal(Cut(line(number)));
    // Tested after Store, so a number that parses but becomes infinite there is refused too.
    if (!v || !std::isfinite(Store(*v))) return ViewProblem{K::kNotNumber, number, 0, line(number)};
  }
  const std::int32_t type = *ParseInteger(Cut(lines[1]));
  // A code beyond 16 bits is refused, not wrapped: 65539 would otherwise pass for type 3.
  if (type != Low16(type) || KindOf(type).renderer == Renderer::kNone)
    return ViewProblem{K::kDrawsNoPicture, 2, type, line(2)};
  for (int number : {8, 9}) {
    const std::int32_t side = *ParseInteger(Cut(line(number)));
    if (side < 1 || side > kLargestSide) return ViewProblem{K::kSideOutOfRange, number, side, line(number)};
  }
  return std::nullopt;
}

}  // namespace velomi
