/*
 * Draws on the text console through its window, which bounds clearing and is the origin of cursor
 * positions; the drawing and entry helpers therefore put back the full screen, so that later
 * coordinates are absolute.
 */
#include "setup/text_ui.h"

namespace velomi::ui {

namespace {

void WholeScreen(Platform& io) { io.text.Window(1, 1, TextConsole::kColumns, TextConsole::kRows); }

}  // namespace

void ClearBox(Platform& io, int x1, int y1, int x2, int y2, int background) {
  io.text.Window(x1, y1, x2, y2);
  io.text.TextBackground(background);
  io.text.TextColor(kYellow);
  io.text.ClrScr();
  WholeScreen(io);
}

void WriteAt(Platform& io, int x, int y, std::string_view text, int foreground, int background, std::size_t room) {
  WholeScreen(io);
  io.text.TextColor(foreground);
  io.text.TextBackground(background);
  io.text.GotoXY(x, y);
  io.text.Write(text.substr(0, room));
}

void PlaceCursor(Platform& io, int x, int y) {
  WholeScreen(io);
  io.text.GotoXY(x, y);
}

std::uint8_t ReadKey(ProgramState& s, Platform& io) {
  s.lastKey = io.ReadKey();
  return s.lastKey;
}

std::string ReadEntry(Platform& io, int x1, int x2, int y, std::uint8_t firstKey, int background) {
  io.text.Window(x1, y, x2, y);
  io.text.TextBackground(background);
  io.text.TextColor(kYellow);
  // The caller has already taken this key from the input, so it is echoed here.
  io.text.WriteChar(firstKey);
  std::string text(1, static_cast<char>(firstKey));
  text += io.ReadLine(20);
  WholeScreen(io);
  // With 20 characters from ReadLine the first key makes 21, and the last is dropped.
  if (text.size() > 20) text.resize(20);
  return text;
}

}  // namespace velomi::ui
