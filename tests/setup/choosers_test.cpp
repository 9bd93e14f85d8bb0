/*
 * Plays scripted keys into ChooseFractal and ChoosePalette and checks the program state, text
 * screen and files they leave. A Chooser sets up start defaults and the built-in catalogue; a test
 * then adjusts state or writes files before it calls Fractal() or Palette(). A script without a
 * leaving key ends the run while the chooser waits for more, so the cursor can be inspected with
 * the panel still open. Both grids have four columns, and gridLastRow with gridLastColumn gives
 * the last filled cell, a column of -1 meaning that this row is empty.
 */
#include "setup/choosers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engines/ifs_table.h"
#include "setup/setup_fixture.h"
#include "support/expected_fields.h"
#include "support/harness.h"

namespace velomi {
namespace {

// A text attribute is background * 16 + foreground, which is why the panel checks below use attr
// >> 4 to look at the background alone.
constexpr int kYellowOnRed = 4 * 16 + 14;
constexpr int kYellowOnBlue = 1 * 16 + 14;

// Members are built in declaration order and destroyed in reverse, so the folder exists before the
// harness and outlives it. The state in h.s carries over from one run to the next on the same
// object.
struct Chooser {
  explicit Chooser(const std::string& keys) : h(keys) {
    test::SetStartDefaults(h.s);
    test::FillBuiltInCatalogue(h.s);
  }
  int Fractal() { return h.Run(ChooseFractal); }
  int Palette() { return h.Run(ChoosePalette); }
  const TextConsole& text() const { return h.io->text; }
  test::TempFolder folder;
  test::Harness h;
};

// The fractal grid bar of cell (c, r): columns 19c + 3 .. 20c + 17 of row r + 8.
void ExpectFractalBar(const TextConsole& text, int c, int r, int attr) {
  // The bar grows by one cell per column: 3..17 is 15 cells for column 0, and 60..77 is 18 for
  // column 3.
  for (int x = 19 * c + 3; x <= 20 * c + 17; ++x)
    EXPECT_EQ(text.At(x, r + 8).attr, attr) << c << "," << r << " x " << x;
  // The cells on either side are tested against the red highlight only, so for a blue bar this
  // says nothing about its width.
  EXPECT_NE(text.At(20 * c + 18, r + 8).attr, kYellowOnRed) << "bar of " << c << "," << r << " too wide";
  EXPECT_NE(text.At(19 * c + 2, r + 8).attr, kYellowOnRed) << "bar of " << c << "," << r << " starts early";
}

// The ten built-in entries fill rows 0 and 1 and columns 0 and 1 of row 2. A move onto an empty
// cell or over an edge is ignored, so {down} from (2, 1) stays put. The letters H, K, M and P act
// as up, left, right and down: their character codes 72, 75, 77 and 80 equal the scan codes of
// those arrow keys.
TEST(FractalChooser, CursorRulesWithTheBuiltInEntries) {
  struct Case {
    int c, r;
    const char* keys;
    int toC, toR;
  } cases[] = {
      {1, 1, "{down}", 1, 2},
      {2, 1, "{down}", 2, 1},
      {3, 1, "{down}", 3, 1},
      {1, 2, "{right}", 1, 2},
      {0, 2, "{right}", 1, 2},
      {0, 0, "{up}", 0, 0},
      {0, 0, "{left}", 0, 0},
      {3, 0, "{right}", 3, 0},
      {3, 0, "{down}", 3, 1},
      {1, 2, "{up}", 1, 1},
      {0, 1, "{right}{right}{right}{right}", 3, 1},
      {0, 0, "PPPP", 0, 2},
      {0, 0, "MMK", 1, 0},
      {0, 0, "{down}{down}H", 0, 1},
  };
  for (const auto& c : cases) {
    Chooser t(c.keys);
    // The chooser opens on the remembered cell, so setting it here places the cursor before the
    // first key.
    t.h.s.rememberedColumn = static_cast<u8>(c.c);
    t.h.s.rememberedRow = static_cast<u8>(c.r);
    t.Fractal();  // ends waiting for the next key, with the cursor where the keys left it
    EXPECT_EQ(t.h.s.gridLastRow, 2);
    EXPECT_EQ(t.h.s.gridLastColumn, 1);
    EXPECT_EQ(t.h.s.chooserColumn, c.toC) << c.c << "," << c.r << " " << c.keys;
    EXPECT_EQ(t.h.s.chooserRow, c.toR) << c.c << "," << c.r << " " << c.keys;
    ExpectFractalBar(t.text(), c.toC, c.toR, kYellowOnRed);
    // The cell that was left must be blue again. When the cursor ends where it began, that cell is
    // still the red one.
    if (c.toC != c.c || c.toR != c.r) ExpectFractalBar(t.text(), c.c, c.r, kYellowOnBlue);
  }
}

TEST(FractalChooser, OpeningPanelAndGrid) {
  // With no keys the run stops at the first wait, which leaves the freshly opened panel to look
  // at.
  Chooser t("");
  test::AddSavedEntry(t.h.s, "En alldeles f\x94r l\x86ng", "1.fid");  // 20 characters, column 2: bar of 17
  test::AddSavedEntry(t.h.s, "Tjugo tecken i titel", "2.fid");        // column 3: bar of 18
  t.h.s.catalogue[0][0].title = "Mandelbrotmangden12";                // 19 characters in a bar of 15
  t.Fractal();
  // The panel's columns 2..78 are 77 in number, and the delays add up to 385.
  EXPECT_EQ(t.h.frontEnd->DelayTotal(), 77u * 5);
  const TextConsole& text = t.text();
  // Panel columns 2..78, rows 7..17 in blue over a black shadow of columns 3..79, rows 8..18.
  EXPECT_EQ(text.At(2, 7).attr >> 4, 1);
  EXPECT_EQ(text.At(78, 17).attr >> 4, 1);
  EXPECT_EQ(text.At(79, 18).attr >> 4, 0);
  EXPECT_EQ(text.At(3, 18).attr >> 4, 0);
  EXPECT_EQ(text.At(2, 18).attr >> 4, 0);
  // Titles at 3 + 19c of row 8 + r, cut to their bars.
  EXPECT_EQ(test::TextAt(text, 22, 36, 8), "Julia          ");
  EXPECT_EQ(test::TextAt(text, 3, 21, 8), "Mandelbrotmangd    ");
  // The text starts at 3 + 19 * 2 = 41 and keeps 17 characters; the other two cells up to column
  // 59 are the gap before the next title.
  EXPECT_EQ(test::TextAt(text, 41, 59, 10), "En alldeles f\x94r l  ");
  EXPECT_EQ(test::TextAt(text, 60, 78, 10), "Tjugo tecken i tit ");
  EXPECT_EQ(text.At(41, 10).attr, kYellowOnBlue);
  ExpectFractalBar(text, 0, 0, kYellowOnRed);
  // Ten built-in and two saved entries fill rows 0..2 exactly, so the last row moves on to 3 with
  // no column in it.
  EXPECT_EQ(t.h.s.gridLastRow, 3);
  EXPECT_EQ(t.h.s.gridLastColumn, -1);
}

TEST(FractalChooser, BarWidthsPerColumn) {
  for (int c = 0; c < 4; ++c) {
    Chooser t("");
    t.h.s.rememberedColumn = static_cast<u8>(c);
    t.Fractal();
    ExpectFractalBar(t.text(), c, 0, kYellowOnRed);
  }
}

TEST(FractalChooser, ChoosingJulia) {
  Chooser t("{right}{enter}");
  // Set to other values beforehand, so that the comparison with the Julia defaults does not start
  // from the state of a fresh program.
  t.h.s.maxIter = 1000;
  t.h.s.insideMethod = 2;
  t.h.s.outsideMethod = 3;
  EXPECT_EQ(t.Fractal(), -1);
  const ProgramState& s = t.h.s;
  test::ExpectFields(s, *t.h.io, test::kJuliaDefaults);
  EXPECT_EQ(s.rememberedRow, 0);
  EXPECT_EQ(s.chooserRow, 0);
}

// A cell's type is 4 * row + column + 1, so {down}{right} gives 6. Types 1 and 3 load their own
// parameters and view, while 4, 5 and 6 keep what was there. The step and maxIter are set in each
// case.
TEST(FractalChooser, TypeDefaultsOnConfirm) {
  struct Case {
    const char* keys;
    i16 type;
    double paramRe, paramIm, top;
  } cases[] = {
      {"{enter}", 1, 0, 0, 1.875},
      {"{right}{right} ", 3, 0.85, 0.6, 1.875},  // Space confirms too
      {"{right}{right}{right}{enter}", 4, 9, 9, 9},
      {"{down}{enter}", 5, 9, 9, 9},
      {"{down}{right}{enter}", 6, 9, 9, 9},
  };
  for (const auto& c : cases) {
    Chooser t(c.keys);
    // The 9s are markers: a field that still holds 9 afterwards was not touched by the choice.
    t.h.s.paramRe = 9;
    t.h.s.paramIm = 9;
    t.h.s.top = 9;
    t.h.s.left = -1.5;
    t.h.s.width = 400;
    EXPECT_EQ(t.Fractal(), -1) << c.keys;
    const ProgramState& s = t.h.s;
    EXPECT_EQ(s.fractalType, c.type);
    EXPECT_EQ(s.paramRe, c.paramRe) << c.keys;
    EXPECT_EQ(s.paramIm, c.paramIm) << c.keys;
    EXPECT_EQ(s.top, c.top) << c.keys;
    const double left = c.type <= 3 ? -2.5 : -1.5;
    EXPECT_EQ(s.left, left);
    // With a width of 400 the step is 5 / 400 = 0.0125 from left -2.5, and 4 / 400 = 0.01 from
    // left -1.5. The quotient is formed in the extended type and narrowed to double last, which an
    // exact comparison depends on.
    EXPECT_EQ(s.step, static_cast<double>((2.5_x - left) / 400)) << c.keys;
    EXPECT_EQ(s.maxIter, 69);
  }
}

TEST(FractalChooser, IfsEntriesLoadTheirPresets) {
  Chooser t("{down}{right}{right}{enter}");
  // A leftover value in a transform that the preset leaves at zero: loading has to clear it, not
  // just write the non-zero coefficients.
  SetIfsValue(t.h.s, kIfsA, 5, 1.5_x);
  t.Fractal();
  EXPECT_EQ(t.h.s.fractalType, 7);
  EXPECT_EQ(t.h.s.ifs.cell[kIfsA][2], ToReal48(0.85_x));
  EXPECT_EQ(t.h.s.ifs.cell[kIfsA][5], Real48{});

  // Two down and one right is cell (1, 2), so the type is 4 * 2 + 1 + 1 = 10.
  Chooser leaf("{down}{down}{right}{enter}");
  leaf.Fractal();
  EXPECT_EQ(leaf.h.s.fractalType, 10);
  EXPECT_EQ(leaf.h.s.ifs.cell[kIfsA][0], ToReal48(0.89_x));
}

// Q, q and PgDn all cancel; PgDn's scan code 81 is also the character code of capital Q. The
// return value is -1 for a confirmed choice too, so it is the state that tells the two apart.
TEST(FractalChooser, CancelRestoresTheRememberedCell) {
  // After a Julia pick the selection is (1, 0) while the remembered cell is (2, 0).
  for (const char* keys : {"{left}{down}q", "{right}Q", "{pgdn}"}) {
    Chooser t(keys);
    t.h.s.rememberedColumn = 2;
    t.h.s.chooserColumn = 1;
    t.h.s.fractalType = 2;
    // A copy taken after the fields above are set, so the comparisons show what the chooser itself
    // changed.
    const ProgramState before = t.h.s;
    EXPECT_EQ(t.Fractal(), -1) << keys;
    EXPECT_EQ(t.h.s.chooserColumn, 2);
    EXPECT_EQ(t.h.s.chooserRow, 0);
    EXPECT_EQ(t.h.s.rememberedColumn, 2);
    EXPECT_EQ(t.h.s.fractalType, 2);
    EXPECT_EQ(t.h.s.top, before.top);
    EXPECT_EQ(t.h.s.step, before.step);
    EXPECT_EQ(t.h.s.maxIter, before.maxIter);
    EXPECT_EQ(t.h.s.cRe, before.cRe);
  }
}

// The script presses {del} on the built-in cell (0, 0), then on the saved entry at (2, 2), and
// finally S on the one at (3, 2). S has character code 83, which is the scan code of Del.
TEST(FractalChooser, DeleteRemovesASavedEntrysFileOnly) {
  Chooser t("{del}{down}{down}{right}{right}{del}{right}S");
  test::AddSavedEntry(t.h.s, "Min vy", "1.fid");
  test::AddSavedEntry(t.h.s, "Annan vy", "2.fid");
  t.folder.Write("1.fid", "Min vy\r\n101\r\n");
  t.folder.Write("2.fid", "Annan vy\r\n101\r\n");
  t.folder.Write("Mandelbrot", "x");
  t.Fractal();
  EXPECT_FALSE(t.folder.Has("1.fid"));
  EXPECT_FALSE(t.folder.Has("2.fid"));  // a capital S deletes as well
  EXPECT_TRUE(t.folder.Has("Mandelbrot"));
  // Deleting leaves the catalogue alone: title and file name stay in the cell, so an entry can be
  // chosen after its file has gone.
  EXPECT_EQ(test::TextAt(t.text(), 41, 46, 10), "Min vy");  // still listed
  EXPECT_EQ(t.h.s.catalogue[2][2].title, "Min vy");
  EXPECT_EQ(t.h.s.catalogue[2][2].fileName, "1.fid");
}

TEST(FractalChooser, SavedEntryWhoseFileIsGoneEndsAsACancel) {
  // The cursor starts at (1, 0), goes down to (1, 2) and right to (2, 2), the last filled cell,
  // where the second {right} does nothing. Enter then picks the entry that {del} has just removed
  // from disk.
  Chooser t("{down}{down}{right}{right}{del}{enter}");
  test::AddSavedEntry(t.h.s, "Min vy", "1.fid");
  t.folder.Write("1.fid", "Min vy\r\n101\r\n-2.5\r\n");
  t.h.s.rememberedColumn = 1;
  t.h.s.chooserColumn = 1;
  t.h.s.fractalType = 2;
  t.h.s.maxIter = 400;
  EXPECT_EQ(t.Fractal(), -1);
  EXPECT_FALSE(t.folder.Has("1.fid"));
  EXPECT_EQ(t.h.s.fractalType, 2);
  EXPECT_EQ(t.h.s.maxIter, 400);
  // Neither the remembered cell nor the selection may follow the failed choice to (2, 2).
  EXPECT_EQ(t.h.s.rememberedColumn, 1);
  EXPECT_EQ(t.h.s.rememberedRow, 0);
  EXPECT_EQ(t.h.s.chooserColumn, 1);
  EXPECT_EQ(t.h.s.chooserRow, 0);
}

TEST(FractalChooser, EleventhRowIsShownAndReachable) {
  Chooser t("{down}{down}{down}{down}{down}{down}{down}{down}{down}{down}{down}{down}{right}{right}{right}{right}");
  // With the ten built-in entries these 34 make 44, exactly eleven rows. Entry i lands in column i
  // % 4 of row i / 4, so "Vy 43" is at (3, 10).
  for (int i = 10; i < 44; ++i) test::AddSavedEntry(t.h.s, "Vy " + std::to_string(i), std::to_string(i) + ".fid");
  EXPECT_EQ(t.h.s.firstFreeRow, 11);
  t.Fractal();
  EXPECT_EQ(t.h.s.gridLastRow, 11);
  EXPECT_EQ(t.h.s.gridLastColumn, -1);
  // Twelve downs and four rights are more than the grid has room for; the cursor stops at its last
  // cell.
  EXPECT_EQ(t.h.s.chooserRow, 10);
  EXPECT_EQ(t.h.s.chooserColumn, 3);
  // Row 10 stands on screen row 18; the panel grows by one row over its shadow.
  EXPECT_EQ(test::TextAt(t.text(), 3, 8, 18), "Vy 40 ");
  EXPECT_EQ(test::TextAt(t.text(), 60, 65, 18), "Vy 43 ");
  ExpectFractalBar(t.text(), 3, 10, kYellowOnRed);
  EXPECT_EQ(t.text().At(2, 18).attr >> 4, 1);
  EXPECT_EQ(t.text().At(79, 19).attr >> 4, 0);
  EXPECT_EQ(t.text().At(3, 19).attr >> 4, 0);
}

// Palette files named so that they list in this order.
void WritePalettes(const test::TempFolder& folder, int count) {
  for (int i = 0; i < count; ++i) folder.Write("p" + std::to_string(i) + ".pal", std::string(768, '\0'));
}

// Nine names fill rows 0 and 1 and one cell of row 2, so from (1, 1) {down} has nowhere to go. The
// palette cursor is kept in counter (column) and auxCounter (row), not in the fractal chooser's
// fields.
TEST(PaletteChooser, CursorRulesWithNinePalettes) {
  struct Case {
    const char* keys;
    int c, r;
  } cases[] = {{"{down}", 0, 1},
               {"{down}{down}", 0, 2},
               {"{right}{down}", 1, 1},
               {"{right}{down}{down}", 1, 1},
               {"{down}{down}{right}", 0, 2},
               {"{right}{right}{right}{right}", 3, 0},
               {"{down}{down}{down}", 0, 2}};
  for (const auto& c : cases) {
    Chooser t(c.keys);
    WritePalettes(t.folder, 9);
    t.Palette();
    EXPECT_EQ(t.h.s.gridLastRow, 2);
    EXPECT_EQ(t.h.s.gridLastColumn, 0);
    EXPECT_EQ(t.h.s.counter, c.c) << c.keys;
    EXPECT_EQ(t.h.s.auxCounter, c.r) << c.keys;
    // Palette bars are 13 cells wide in each column: column 1 covers 28..40, and 41 already
    // belongs to the next.
    for (int x = 15 + 13 * c.c; x <= 27 + 13 * c.c; ++x) EXPECT_EQ(t.text().At(x, 8 + c.r).attr, kYellowOnRed);
    EXPECT_NE(t.text().At(28 + 13 * c.c, 8 + c.r).attr, kYellowOnRed);
  }
}

TEST(PaletteChooser, PanelListingAndConfirm) {
  Chooser t("{right}{enter}");
  t.folder.Write("a.pal", "x");
  t.folder.Write("averylongname.pal", "x");  // 17 characters: listed as 13
  t.folder.Write("b.txt", "x");
  t.Palette();
  EXPECT_EQ(t.h.frontEnd->DelayTotal(), 52u * 10);
  const TextConsole& text = t.text();
  EXPECT_EQ(text.At(14, 7).attr >> 4, 1);
  EXPECT_EQ(text.At(66, 17).attr >> 4, 1);
  EXPECT_EQ(text.At(67, 18).attr >> 4, 0);
  EXPECT_EQ(text.At(15, 18).attr >> 4, 0);
  EXPECT_EQ(test::TextAt(text, 15, 27, 8), "a.pal        ");
  // Fourteen cells are read, one more than the bar, to show that the long name does not run into
  // column 2.
  EXPECT_EQ(test::TextAt(text, 28, 41, 8), "averylongname ");
  EXPECT_EQ(t.h.s.paletteList[1][0].name, "averylongname");
  // The listed name has lost its extension, so the full one must be found again from the 13
  // characters that were kept.
  EXPECT_EQ(t.h.s.paletteName, "averylongname.pal");  // the whole name found on disk
  EXPECT_EQ(PaletteFileToOpen(t.h.s), "averylongname.pal");
}

TEST(PaletteChooser, CancelKeepsTheName) {
  Chooser t("{right}q");
  t.folder.Write("a.pal", "x");
  t.folder.Write("b.pal", "x");
  EXPECT_EQ(t.Palette(), -1);
  EXPECT_EQ(t.h.s.paletteName, "VELOMI.PAL");
  // The list is filled when the chooser opens, so it holds both files even though the choice was
  // cancelled.
  EXPECT_EQ(t.h.s.paletteList[1][0].name, "b.pal");
}

TEST(PaletteChooser, ListingIsReadAtEachOpening) {
  Chooser t("q");
  t.folder.Write("a.pal", "x");
  t.Palette();
  EXPECT_EQ(t.h.s.gridLastColumn, 0);
  t.folder.Write("b.pal", "x");
  // New keys for the same harness: the palette list from the first opening is still in the state
  // when the chooser runs again.
  t.h.Keys("{right} ");
  t.Palette();
  EXPECT_EQ(t.h.s.gridLastColumn, 1);
  EXPECT_EQ(t.h.s.paletteName, "b.pal");

  // With no palette left, the first cell keeps what the last listing put there.
  std::filesystem::remove(t.folder.path() / "a.pal");
  std::filesystem::remove(t.folder.path() / "b.pal");
  // The arrows have no filled cell to go to, so Enter acts on cell (0, 0), whose name is left over
  // from the earlier openings.
  t.h.Keys("{right}{down}{enter}");
  t.Palette();
  EXPECT_EQ(t.h.s.gridLastRow, 0);
  EXPECT_EQ(t.h.s.gridLastColumn, -1);
  EXPECT_EQ(t.h.s.paletteName, "a.pal");
  EXPECT_EQ(test::TextAt(t.text(), 15, 66, 9), std::string(52, ' '));
}

// Enter replaces the starting name VELOMI.PAL even when there is nothing to choose, because the
// first cell still holds an empty name.
TEST(PaletteChooser, NoPaletteEverListedGivesAnEmptyName) {
  Chooser t("{enter}");
  t.Palette();
  EXPECT_EQ(t.h.s.paletteName, "");
}

TEST(PaletteChooser, ElevenRowsAtMost) {
  Chooser t("");
  // Three more than the 4 * 11 = 44 cells of the grid.
  WritePalettes(t.folder, 47);
  std::string downs;
  for (int i = 0; i < 12; ++i) downs += "{down}";
  t.h.Keys(downs + "{right}{right}{right}{right}");
  t.Palette();
  // Row 11 with column -1 is also what exactly 44 names would give; the surplus is not visible in
  // these two fields.
  EXPECT_EQ(t.h.s.gridLastRow, 11);
  EXPECT_EQ(t.h.s.gridLastColumn, -1);
  EXPECT_EQ(t.h.s.auxCounter, 10);
  EXPECT_EQ(t.h.s.counter, 3);
  // The forty-fifth name and later are not listed anywhere.
  std::set<std::string> listed;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 11; ++r) listed.insert(t.h.s.paletteList[c][r].name.str());
  // A set drops duplicates, so 44 means that each cell holds a different name.
  EXPECT_EQ(listed.size(), 44u);
  const TextConsole& text = t.text();
  EXPECT_EQ(text.At(15, 18).ch, 'p');  // row 10 on screen row 18
  // The names all begin with p, so a p below screen row 18 would be a twelfth row drawn outside
  // the grid.
  for (int y = 19; y <= 25; ++y)
    for (int x = 15; x <= 67; ++x) EXPECT_NE(text.At(x, y).ch, 'p') << x << "," << y;
  EXPECT_EQ(text.At(14, 18).attr >> 4, 1);
  EXPECT_EQ(text.At(67, 19).attr >> 4, 0);
}

}  // namespace
}  // namespace velomi
