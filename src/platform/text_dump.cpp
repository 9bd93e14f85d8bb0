/*
 * Builds the whole dump in memory by walking the same cells twice, characters first and attributes
 * second, and only then hands it to the file writer. Nothing on the screen is changed.
 */
#include "platform/text_dump.h"

#include <cstdio>

#include "platform/cp437.h"

namespace velomi {

std::string TextDump(const TextConsole& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (int row = 1; row <= TextConsole::kRows; ++row) {
    for (int column = 1; column <= TextConsole::kColumns; ++column) {
      const std::uint8_t ch = text.At(column, row).ch;
      AppendUtf8(out, ch == 0 ? U' ' : Cp437ToUnicode(ch));
    }
    out.push_back('\n');
  }
  out.push_back('\n');
  for (int row = 1; row <= TextConsole::kRows; ++row) {
    for (int column = 1; column <= TextConsole::kColumns; ++column) {
      const std::uint8_t attr = text.At(column, row).attr;
      // The high half goes first: attribute 0x1F, colour 15 on background 1, becomes "1f". Being
      // unsigned, attr shifts to 0..15, always inside kHex.
      out.push_back(kHex[attr >> 4]);
      out.push_back(kHex[attr & 0x0F]);
    }
    out.push_back('\n');
  }
  out += "cursor " + std::to_string(text.CursorColumn()) + " " + std::to_string(text.CursorRow()) + "\n";
  return out;
}

OutputOutcome WriteTextDump(const TextConsole& text, const std::string& path) {
  return WriteWholeFile(path, TextDump(text), Replace::kRegularFile);
}

}  // namespace velomi
