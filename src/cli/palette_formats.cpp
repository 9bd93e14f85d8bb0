/*
 * Turns palette text into 768 register bytes and back. Parsing cuts the input into lines, peels
 * words off each, range-checks them as numbers and scales them to 6 bits; the first problem ends
 * the parse with its line number. Writing tests all bytes first, then scales them up and prints
 * one line per colour. The helpers pass views into the caller's bytes, so those bytes must stay
 * alive during the call; nothing is kept between calls.
 */
#include "cli/palette_formats.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "cli/messages.h"

namespace velomi::cli {
namespace {

// Three bytes for each of these make the 768 of PaletteBytes; the parser's limit and the writer's
// loop both index by it.
constexpr int kColours = 256;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Lines ending in LF, CR LF or CR.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
  // The lines are views without their line ends. Blank lines are kept as empty entries, so that an
  // index plus one is the line number shown in messages.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n' && bytes[i] != '\r') continue;
    lines.push_back(bytes.substr(start, i - start));
    // CR LF is one line end: in "a\r\nb" the CR at 1 closes "a", the LF is skipped and start
    // becomes 3. Without the skip each such line would count twice.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

// The next blank-separated word of `rest`, removed from it.
std::string_view NextWord(std::string_view& rest) {
  // With the blanks gone first, an empty word means that nothing is left on the line.
  rest = Trim(rest);
  std::size_t n = 0;
  while (n < rest.size() && !IsBlank(rest[n])) ++n;
  std::string_view word = rest.substr(0, n);
  rest.remove_prefix(n);
  return word;
}

// Shown in a message: the word in quotes, control bytes as '?', cut after 20 characters.
std::string Shown(std::string_view word) {
  std::string out = "\"" + ShownText(word.substr(0, 20));
  if (word.size() > 20) out += "...";
  return out + "\"";
}

// A whole number from `low` to `high`, or the problem.
std::optional<int> ReadNumber(std::string_view word, int low, int high, CliMessage what, std::string& error,
                              Language language) {
  std::size_t i = 0;
  const bool negative = !word.empty() && word[0] == '-';
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) i = 1;
  // Catches an empty word and a lone sign, which the digit loop would let through as 0.
  if (i == word.size()) {
    error = CliText(language, CliMessage::kNotWholeNumber, {Shown(word)});
    return std::nullopt;
  }
  long value = 0;
  for (; i < word.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(word[i]))) {
      error = CliText(language, CliMessage::kNotWholeNumber, {Shown(word)});
      return std::nullopt;
    }
    // The value stops growing above 100000, so a long run of digits cannot overflow, while later
    // characters are still tested as digits. "99999999" stays at 999999, out of range for the
    // limits used here; a limit above 100000 would need a higher stop.
    if (value <= 100000) value = value * 10 + (word[i] - '0');
  }
  if (negative) value = -value;
  if (value < low || value > high) {
    error = CliText(language, CliMessage::kOutOfRange,
                    {Shown(word), CliText(language, what), std::to_string(low), std::to_string(high)});
    return std::nullopt;
  }
  return static_cast<int>(value);
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<PaletteFormat> FormatOfName(std::string_view fileName) {
  // For a shorter name size() - 4 would wrap around and substr would throw.
  if (fileName.size() < 4) return std::nullopt;
  std::string ending(fileName.substr(fileName.size() - 4));
  for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ending == ".map") return PaletteFormat::kMap;
  if (ending == ".gpl") return PaletteFormat::kGpl;
  return std::nullopt;
}

// Takes 0..255, which ReadNumber has ensured: 128 gives 16383 / 510 = 32, and 255 gives 32385 /
// 510 = 63.
std::uint8_t EightBitToRegister(int value) { return static_cast<std::uint8_t>((126 * value + 255) / 510); }

// 32 gives 8160 / 63 = 129, which goes back to 32. 64 would give 259, so FormatPaletteText refuses
// values above 63 first.
int RegisterToEightBit(std::uint8_t value) { return value * 255 / 63; }

PaletteParse ParsePaletteText(PaletteFormat format, std::string_view bytes, Language language) {
  PaletteParse result;
  auto fail = [&](int line, std::string message) {
    result.line = line;
    result.error = std::move(message);
    result.palette.reset();
    return result;
  };
  PaletteBytes palette{};
  int colours = 0;
  const std::vector<std::string_view> lines = SplitLines(bytes);
  std::size_t first = 0;
  if (format == PaletteFormat::kGpl) {
    std::string_view header = lines.empty() ? std::string_view() : lines[0];
    if (StartsWith(header, "\xEF\xBB\xBF")) header.remove_prefix(3);  // a UTF-8 byte order mark
    if (Trim(header) != "GIMP Palette") return fail(1, CliText(language, CliMessage::kNotGimpPalette));
    first = 1;
  }
  for (std::size_t index = first; index < lines.size(); ++index) {
    const int lineNumber = static_cast<int>(index) + 1;
    std::string_view rest = Trim(lines[index]);
    if (rest.empty() || rest[0] == '#' || (format == PaletteFormat::kMap && rest[0] == ';')) continue;
    std::string error;
    // Header lines count only before the first colour; after it, "Name:" is read as a colour and
    // fails. The column number is checked and then dropped.
    if (format == PaletteFormat::kGpl && colours == 0) {
      if (StartsWith(rest, "Name:")) continue;
      if (StartsWith(rest, "Columns:")) {
        rest.remove_prefix(8);
        const std::string_view word = NextWord(rest);
        if (word.empty() || !Trim(rest).empty() || !ReadNumber(word, 0, 256, CliMessage::kColumnCount, error, language))
          return fail(lineNumber, CliText(language, CliMessage::kColumnsNeedsNumber));
        continue;
      }
    }
    int rgb[3];
    for (int c = 0; c < 3; ++c) {
      const std::string_view word = NextWord(rest);
      if (word.empty())
        return fail(lineNumber, CliText(language, CliMessage::kExpectedThreeNumbers, {std::to_string(c)}));
      const std::optional<int> value = ReadNumber(word, 0, 255, CliMessage::kColourValue, error, language);
      if (!value) return fail(lineNumber, error);
      rgb[c] = *value;
    }
    // Tested after the line is read, so a malformed 257th colour reports its own problem. It also
    // keeps the index below inside the array.
    if (colours == kColours) return fail(lineNumber, CliText(language, CliMessage::kMoreThan256Colours));
    for (int c = 0; c < 3; ++c) palette[static_cast<std::size_t>(colours * 3 + c)] = EightBitToRegister(rgb[c]);
    ++colours;
  }
  if (colours == 0) return fail(0, CliText(language, CliMessage::kNoColours));
  result.palette = palette;
  return result;
}

PaletteText FormatPaletteText(PaletteFormat format, const PaletteBytes& palette, std::string_view name,
                              Language language) {
  constexpr CliMessage kChannel[3] = {CliMessage::kRed, CliMessage::kGreen, CliMessage::kBlue};
  PaletteText out;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // Byte 100 is colour 33, green (100 / 3 and 100 % 3). Testing before any text is made leaves
    // the text empty on an error.
    if (palette[i] > 63) {
      out.error = CliText(language, CliMessage::kAbove63,
                          {std::to_string(i / 3), CliText(language, kChannel[i % 3]), std::to_string(palette[i])});
      return out;
    }
  }
  if (format == PaletteFormat::kGpl) {
    out.text = "GIMP Palette\nName: ";
    // A line end inside the name would start a new header line. The cast keeps bytes above 127
    // from counting as negative, and so as control bytes, where char is signed.
    for (char c : name) out.text.push_back(static_cast<unsigned char>(c) < 32 ? '?' : c);
    out.text += "\nColumns: 16\n#\n";
  }
  char line[64];
  for (int i = 0; i < kColours; ++i) {
    const int r = RegisterToEightBit(palette[static_cast<std::size_t>(3 * i)]);
    const int g = RegisterToEightBit(palette[static_cast<std::size_t>(3 * i + 1)]);
    const int b = RegisterToEightBit(palette[static_cast<std::size_t>(3 * i + 2)]);
    if (format == PaletteFormat::kGpl)
      std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %d\n", r, g, b, i);
    else
      std::snprintf(line, sizeof line, "%d %d %d\n", r, g, b);
    out.text += line;
  }
  return out;
}

}  // namespace velomi::cli
