// The text console: windows, clearing, cursor, writing and wrapping.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

namespace velomi {
namespace {

// Columns count from 1 and both ends are included, so 1 to 8 gives eight characters and the
// defaults give all 80.
std::string RowText(const TextConsole& t, int row, int from = 1, int to = TextConsole::kColumns) {
  std::string s;
  for (int x = from; x <= to; ++x) s.push_back(static_cast<char>(t.At(x, row).ch));
  return s;
}

TEST(Console, TextModeIsABlankGreyOnBlackScreen) {
  TextConsole t;
  t.TextBackground(4);
  t.Write("junk");
  t.TextMode();
  for (const auto& c : t.Cells()) {
    ASSERT_EQ(c.ch, ' ');
    ASSERT_EQ(c.attr, 0x07);
  }
  EXPECT_EQ(t.CursorColumn(), 1);
  EXPECT_EQ(t.CursorRow(), 1);
}

TEST(Console, ClrScrFillsTheWindowWithTheBackground) {
  TextConsole t;
  t.TextMode();
  t.Window(10, 5, 20, 8);
  t.TextColor(14);
  t.TextBackground(1);
  t.ClrScr();
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      // The attribute holds the background in its high four bits and the text colour in its low
      // four: background 1 and colour 14 give 0x1E.
      const bool inside = x >= 10 && x <= 20 && y >= 5 && y <= 8;
      ASSERT_EQ(t.At(x, y).attr, inside ? 0x1E : 0x07) << x << "," << y;
    }
  EXPECT_EQ(t.CursorColumn(), 10);
  EXPECT_EQ(t.CursorRow(), 5);
}

TEST(Console, GotoXYIsWithinTheWindow) {
  TextConsole t;
  t.TextMode();
  t.Window(10, 5, 20, 8);
  struct Case {
    // Positions are relative to the window's corner: (3, 2) lands on column 10 + 3 - 1 = 12, row 5
    // + 2 - 1 = 6. The last three cases fall outside the 11 x 4 window and expect the cursor left
    // at 12, 6, so they must follow that case.
    int x, y, column, row;  // where the cursor ends up
  } cases[] = {{1, 1, 10, 5}, {11, 4, 20, 8}, {3, 2, 12, 6}, {12, 1, 12, 6}, {0, 1, 12, 6}, {1, 5, 12, 6}};
  for (const auto& c : cases) {
    t.GotoXY(c.x, c.y);
    EXPECT_EQ(t.CursorColumn(), c.column) << c.x << "," << c.y;
    EXPECT_EQ(t.CursorRow(), c.row) << c.x << "," << c.y;
  }
  t.Window(0, 1, 80, 25);  // invalid: ignored
  t.Window(5, 5, 4, 5);
  EXPECT_EQ(t.CursorColumn(), 12);
  // Column 10 shows that the earlier window is still in force after both refused calls.
  t.GotoXY(1, 1);
  EXPECT_EQ(t.CursorColumn(), 10);
}

TEST(Console, WritingStaysInTheWindowWrapsAndScrolls) {
  TextConsole t;
  t.TextMode();
  t.Window(3, 2, 6, 3);  // 4 x 2 cells
  t.TextColor(14);
  t.Write("abcdef");
  EXPECT_EQ(RowText(t, 2, 1, 8), "  abcd  ");
  EXPECT_EQ(RowText(t, 3, 1, 8), "  ef    ");
  EXPECT_EQ(t.At(3, 2).attr, 0x0E);
  EXPECT_EQ(t.CursorColumn(), 5);
  EXPECT_EQ(t.CursorRow(), 3);
  t.Write("ghij");  // fills the last row and scrolls the window only
  // "gh" completes the last row, and "ij" needs a third one, so "efgh" moves up and "abcd" is
  // lost.
  EXPECT_EQ(RowText(t, 2, 1, 8), "  efgh  ");
  EXPECT_EQ(RowText(t, 3, 1, 8), "  ij    ");
  EXPECT_EQ(RowText(t, 1), std::string(80, ' '));
  EXPECT_EQ(RowText(t, 4), std::string(80, ' '));
}

TEST(Console, WriteFormsIntegersAndCharacters) {
  TextConsole t;
  t.TextMode();
  t.WriteInt(-32768);
  t.WriteChar(0x84);
  t.WriteInt(69);
  // The literal is split because a hex escape takes in every hex digit after it: unsplit, the 69
  // would become part of \x84.
  EXPECT_EQ(RowText(t, 1, 1, 9),
            "-32768\x84"
            "69");
}

TEST(Console, BackspaceEchoRemovesTheCharacterBeforeTheCursor) {
  TextConsole t;
  t.TextMode();
  t.Window(1, 1, 3, 2);
  t.Write("abcd");  // "abc" / "d"
  t.BackspaceEcho();
  t.BackspaceEcho();  // back over the line break
  EXPECT_EQ(RowText(t, 1, 1, 3), "ab ");
  EXPECT_EQ(RowText(t, 2, 1, 3), "   ");
  EXPECT_EQ(t.CursorColumn(), 3);
  EXPECT_EQ(t.CursorRow(), 1);
  // The cursor stands at column 3 after "ab", so two calls erase b and a, and the third finds
  // nothing before it.
  t.BackspaceEcho();
  t.BackspaceEcho();
  t.BackspaceEcho();  // at the window's top left: nothing happens
  EXPECT_EQ(RowText(t, 1, 1, 3), "   ");
  EXPECT_EQ(t.CursorColumn(), 1);
}

}  // namespace
}  // namespace velomi
