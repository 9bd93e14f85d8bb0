/*
 * Draws text into a grid of cells through a window. The cursor is kept relative to the window and
 * turned into a cell index at each write. Text runs from Write through WriteChar, which calls
 * NewLine and ScrollUp as needed and then raises version_ once per character.
 */
#include "platform/console.h"

namespace velomi {

void TextConsole::TextMode() {
  // Window and attr_ come first because ClrScr fills just the window, in attr_.
  winX1_ = 1, winY1_ = 1, winX2_ = kColumns, winY2_ = kRows;
  attr_ = 0x07;
  ClrScr();
}

void TextConsole::Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kColumns || y2 > kRows || x1 > x2 || y1 > y2) return;
  winX1_ = x1, winY1_ = y1, winX2_ = x2, winY2_ = y2;
  curX_ = 1, curY_ = 1;
}

void TextConsole::ClrScr() {
  for (int y = winY1_; y <= winY2_; ++y)
    for (int x = winX1_; x <= winX2_; ++x) cells_[(y - 1) * kColumns + (x - 1)] = {' ', attr_};
  curX_ = 1, curY_ = 1;
  ++version_;
}

void TextConsole::GotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > winX2_ - winX1_ + 1 || y > winY2_ - winY1_ + 1) return;
  curX_ = x, curY_ = y;
  ++version_;
}

void TextConsole::ScrollUp() {
  // Going downwards copies each row before it is overwritten; a one-row window is just blanked.
  for (int y = winY1_; y < winY2_; ++y)
    for (int x = winX1_; x <= winX2_; ++x) cells_[(y - 1) * kColumns + (x - 1)] = cells_[y * kColumns + (x - 1)];
  for (int x = winX1_; x <= winX2_; ++x) cells_[(winY2_ - 1) * kColumns + (x - 1)] = {' ', attr_};
}

void TextConsole::NewLine() {
  curX_ = 1;
  if (winY1_ + curY_ - 1 >= winY2_) {
    ScrollUp();
  } else {
    ++curY_;
  }
}

void TextConsole::WriteChar(std::uint8_t ch) {
  if (ch == '\r') {
    curX_ = 1;
  } else if (ch == '\n') {
    NewLine();
  } else {
    // Both positions are 1-based, hence the 2: winX1_ 11 with curX_ 1 gives column offset 10.
    cells_[(winY1_ + curY_ - 2) * kColumns + (winX1_ + curX_ - 2)] = {ch, attr_};
    // The wrap is immediate, so filling the bottom right cell scrolls the window.
    if (winX1_ + curX_ - 1 >= winX2_) {
      NewLine();
    } else {
      ++curX_;
    }
  }
  ++version_;
}

void TextConsole::Write(std::string_view text) {
  for (char c : text) WriteChar(static_cast<std::uint8_t>(c));
}

void TextConsole::WriteInt(long value) { Write(std::to_string(value)); }

void TextConsole::BackspaceEcho() {
  if (curX_ > 1) {
    --curX_;
  } else if (curY_ > 1) {
    --curY_;
    // Steps back over a wrap, to the last column of the row above.
    curX_ = winX2_ - winX1_ + 1;
  } else {
    return;
  }
  cells_[(winY1_ + curY_ - 2) * kColumns + (winX1_ + curX_ - 2)] = {' ', attr_};
  ++version_;
}

}  // namespace velomi
