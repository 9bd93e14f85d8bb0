// The 80 x 25 colour text screen: cells of a code page 437 character and an attribute
// (background x 16 + foreground), a current window, cursor and colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velomi {

class TextConsole {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
  };

  // Text mode 3: the whole screen as the window, light grey on black, cleared.
  void TextMode();
  // 1-based screen cells; an invalid window is ignored.
  void Window(int x1, int y1, int x2, int y2);
  // The window filled with blanks in the current colours, cursor at its top left.
  void ClrScr();
  // Cursor position within the window (1-based); positions outside it are ignored.
  void GotoXY(int x, int y);
  void TextColor(int colour) { attr_ = static_cast<std::uint8_t>((attr_ & 0xF0) | (colour & 0x0F)); }
  void TextBackground(int colour) { attr_ = static_cast<std::uint8_t>((attr_ & 0x0F) | ((colour & 0x07) << 4)); }
  std::uint8_t Attr() const { return attr_; }

  void Write(std::string_view text);
  void WriteChar(std::uint8_t ch);
  void WriteInt(long value);
  // Removes the character before the cursor (for line input).
  void BackspaceEcho();

  const std::array<Cell, kColumns * kRows>& Cells() const { return cells_; }
  const Cell& At(int column, int row) const { return cells_[(row - 1) * kColumns + (column - 1)]; }
  // Absolute cursor cell, 1-based.
  int CursorColumn() const { return winX1_ + curX_ - 1; }
  int CursorRow() const { return winY1_ + curY_ - 1; }
  std::uint64_t Version() const { return version_; }

 private:
  void NewLine();
  void ScrollUp();

  std::array<Cell, kColumns * kRows> cells_{};
  int winX1_ = 1, winY1_ = 1, winX2_ = kColumns, winY2_ = kRows;
  int curX_ = 1, curY_ = 1;  // within the window
  std::uint8_t attr_ = 0x07;
  std::uint64_t version_ = 0;
};

}  // namespace velomi
