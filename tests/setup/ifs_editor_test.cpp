/*
 * Plays scripted keys into EditIfsCode and checks the coefficient table, the fractal type and the
 * cell windows on the text screen. An Editor sets the start defaults and the type; a test may then
 * change table values before Run(), because opening the editor can itself load a preset for the
 * type. The grid has seven columns, A to F and P, and shows transforms 0 to 4, with the cursor in
 * counter (column) and auxCounter (row). A script without a leaving key stops the run with the
 * editor still on the screen.
 */
#include "setup/ifs_editor.h"

#include <gtest/gtest.h>

#include "engines/ifs_table.h"
#include "setup/setup_fixture.h"
#include "support/harness.h"

namespace velomi {
namespace {

constexpr int kYellowOnRed = 4 * 16 + 14;
constexpr int kYellowOnBlue = 1 * 16 + 14;

// The harness takes the keys and the constructor sets the type on top of the defaults, so the type
// is in place before the editor opens.
struct Editor {
  Editor(const std::string& keys, i16 type) : h(keys) {
    test::SetStartDefaults(h.s);
    h.s.fractalType = type;
  }
  int Run() { return h.Run(EditIfsCode); }
  const TextConsole& text() const { return h.io->text; }
  // The 9 cells of the window of grid cell (c, r).
  std::string Cell(int c, int r) const { return test::TextAt(text(), 10 * c + 6, 10 * c + 14, 2 * r + 6); }
  test::Harness h;
};

TEST(IfsEditor, LayoutOfTheFernSet) {
  Editor t("", 7);
  t.Run();
  const TextConsole& text = t.text();
  EXPECT_EQ(test::TextAt(text, 3, 72, 5), "     A         B         C         D         E         F         P    ");
  EXPECT_EQ(text.At(8, 5).attr, 14);
  EXPECT_EQ(test::TextAt(text, 3, 72, 24), std::string(50, ' ') + "Space f\x94r att \x86terg\x86");
  EXPECT_EQ(text.At(53, 24).attr, 8);
  // Cell (0, 2) is coefficient A of transform 2, in screen columns 6..14 of row 10. Values have
  // five decimals and are padded with blanks to nine cells.
  EXPECT_EQ(t.Cell(0, 2), "0.85000  ");
  EXPECT_EQ(t.Cell(2, 2), "-0.04000 ");
  EXPECT_EQ(t.Cell(6, 4), "1.00000  ");
  EXPECT_EQ(t.Cell(3, 1), "0.16000  ");
  EXPECT_EQ(text.At(10 * 2 + 14, 10).attr, kYellowOnBlue);
  EXPECT_NE(text.At(10 * 2 + 15, 10).attr, kYellowOnBlue);
  // The cursor cell (0, 0) is highlighted.
  for (int x = 6; x <= 14; ++x) EXPECT_EQ(text.At(x, 6).attr, kYellowOnRed);
  // Rows 15..23 hold nothing: transform 5 is never shown.
  for (int y = 15; y <= 23; ++y) EXPECT_EQ(test::TextAt(text, 3, 78, y), std::string(76, ' ')) << y;
}

// The cursor stops at columns 0 and 6 and rows 0 and 4 without wrapping. In the fourth case
// {enter} leaves it in place: right, right, down, up and left end at (1, 0).
TEST(IfsEditor, CursorStopsAtTheEdges) {
  struct Case {
    const char* keys;
    int c, r;
  } cases[] = {{"{right}{right}{right}{right}{right}{right}{right}{right}", 6, 0},
               {"{down}{down}{down}{down}{down}{down}", 0, 4},
               {"{up}{left}", 0, 0},
               {"MMPH{enter}K", 1, 0},
               {"{down}{right}{up}", 1, 0}};
  for (const auto& c : cases) {
    Editor t(c.keys, 7);
    t.Run();
    EXPECT_EQ(t.h.s.counter, c.c) << c.keys;
    EXPECT_EQ(t.h.s.auxCounter, c.r) << c.keys;
    EXPECT_EQ(t.text().At(10 * c.c + 6, 2 * c.r + 6).attr, kYellowOnRed) << c.keys;
    if (c.c != 0 || c.r != 0) {
      EXPECT_EQ(t.text().At(6, 6).attr, kYellowOnBlue) << c.keys;
    }
  }
}

TEST(IfsEditor, TypedEntriesInsideTheOpenInterval) {
  struct Case {
    const char* typed;
    bool stored;
    Ext value;
    const char* shown;
  } cases[] = {
      {"1.99999", true, 1.99999_x, "1.99999  "},
      {"2", false, 1, "1.00000  "},
      {"-2", false, 1, "1.00000  "},
      {"-1.5", true, -1.5_x, "-1.50000 "},
      {".", true, 0, "0.00000  "},
      {"-1.999999", true, -1.999999_x, "-2.00000 "},
      {"1.5x", false, 1, "1.00000  "},
      {"0.5 ", false, 1, "1.00000  "},
      {"2e0", false, 1, "1.00000  "},
      {"-.25e-1", true, -0.025_x, "-0.02500 "},
  };
  for (const auto& c : cases) {
    // Type 8 gets no preset in the editor, so the table stays as set here.
    Editor t(std::string("{right}") + c.typed + "{enter}{space}", 8);
    SetIfsValue(t.h.s, kIfsB, 0, 1.0_x);
    EXPECT_EQ(t.Run(), -1) << c.typed;
    EXPECT_EQ(t.h.s.ifs.cell[kIfsB][0], ToReal48(c.value)) << c.typed;
    // A stored value marks the type as customised by adding 100, so 8 becomes 108; a refused one
    // leaves it at 8.
    EXPECT_EQ(t.h.s.fractalType, c.stored ? 108 : 8) << c.typed;
    EXPECT_EQ(t.h.s.setupRedraw, 1);
    EXPECT_EQ(t.Cell(1, 0), c.shown) << c.typed;
    EXPECT_EQ(t.text().At(16, 6).attr, kYellowOnBlue);
  }
}

TEST(IfsEditor, EntryIsTypedInTheCellWindow) {
  Editor t("{down}-0.12", 7);
  t.Run();  // ends while the line is read
  EXPECT_EQ(t.Cell(0, 1), "-0.12    ");
  EXPECT_EQ(t.text().At(6, 8).attr, kYellowOnRed);
  // The window starts at column 6 and five characters have been typed, so the cursor waits at 11.
  EXPECT_EQ(t.text().CursorColumn(), 11);
  EXPECT_EQ(t.text().CursorRow(), 8);
}

TEST(IfsEditor, LeavingKeysAndTheCustomisedType) {
  for (const char* keys : {"0.1{enter} ", "0.1{enter}q", "0.1{enter}Q", "0.1{enter}{pgdn}"}) {
    Editor t(keys, 9);
    EXPECT_EQ(t.Run(), -1) << keys;
    EXPECT_EQ(t.h.s.fractalType, 109) << keys;
  }
  // Moving about without entering a value does not make the set a customised one.
  Editor unchanged("{right}{down}{space}", 7);
  unchanged.Run();
  EXPECT_EQ(unchanged.h.s.fractalType, 7);
  EXPECT_EQ(unchanged.h.s.setupRedraw, 1);

  // A customised type keeps its number and its table.
  Editor custom("0.3{enter}{space}", 107);
  // Type 7 would have its preset loaded on opening. That 1.25 survives shows that 107 skips this,
  // and storing 0.3 does not add another 100.
  SetIfsValue(custom.h.s, kIfsA, 3, 1.25_x);
  custom.Run();
  EXPECT_EQ(custom.h.s.fractalType, 107);
  EXPECT_EQ(custom.h.s.ifs.cell[kIfsA][3], ToReal48(1.25_x));
  EXPECT_EQ(custom.h.s.ifs.cell[kIfsA][0], ToReal48(0.3_x));
}

TEST(IfsEditor, OpeningLoadsTheEditorSets) {
  Editor leaf("", 10);
  // The editor puts its own set for type 10 over this one: A of transform 0 shows 0, where the
  // fractal chooser leaves 0.89.
  LoadIfsPreset(leaf.h.s, 10);
  leaf.Run();
  EXPECT_EQ(leaf.Cell(0, 0), "0.00000  ");
  EXPECT_EQ(leaf.Cell(0, 1), "0.69485  ");
  EXPECT_EQ(leaf.h.s.ifs.cell[kIfsF][5], ToReal48(3.2696_x));  // in use, not shown

  Editor tree("", 8);
  // Type 8 has no editor set, so the preset has to be loaded here for the window to show it.
  LoadIfsPreset(tree.h.s, 8);
  tree.Run();
  EXPECT_EQ(tree.Cell(1, 2), "-0.50000 ");
}

}  // namespace
}  // namespace velomi
