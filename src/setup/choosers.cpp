#include "setup/choosers.h"

#include <algorithm>

#include "core/kinds.h"
#include "core/texts.h"
#include "engines/ifs_table.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "setup/text_ui.h"
#include "storage/definition_file.h"

namespace velomi {

namespace {

using namespace ui;

// A grid of up to 4 x 11 cells; rows 0..9 stand on screen rows 8..17 of the panel, and an eleventh
// row (row 10) on screen row 18, for which the panel grows by one row.
constexpr int kFirstScreenRow = 8;

int ScreenRow(int row) { return kFirstScreenRow + row; }

// The grid bounds after `count` entries listed row by row.
void SetGridBounds(ProgramState& s, int count) {
  s.gridLastRow = static_cast<i16>(count / kGridColumns);
  s.gridLastColumn = static_cast<i16>(count % kGridColumns - 1);
}

// Moves the cursor (c, r) by one of the arrow codes; nothing wraps.
void MoveCursor(const ProgramState& s, std::uint8_t key, i16& c, i16& r) {
  switch (key) {
    case key::kUp:
      if (r > 0) --r;
      break;
    case key::kLeft:
      if (c > 0) --c;
      break;
    case key::kRight:
      if (r < s.gridLastRow && c < 3) {
        ++c;
      } else if (r == s.gridLastRow && c < s.gridLastColumn) {
        ++c;
      }
      break;
    case key::kDown:
      if (r == s.gridLastRow - 1 && c <= s.gridLastColumn) {
        ++r;
      } else if (r < s.gridLastRow - 1) {
        ++r;
      }
      break;
    default: break;
  }
}

bool EndsChooser(std::uint8_t key) { return key == key::kEnter || key == key::kSpace || key == 'q' || key == 'Q'; }
bool Confirms(std::uint8_t key) { return key == key::kEnter || key == key::kSpace; }

bool InGrid(int c, int r) { return c >= 0 && c < kGridColumns && r >= 0 && r < kGridRows; }

// The growing window of the opening: `frames` steps, the height growing by one row every
// `rowEvery` steps, with a pause after each.
void OpeningAnimation(Platform& io, int frames, int rowEvery, int pause) {
  for (int i = 1; i <= frames; ++i) {
    ClearBox(io, 40 - i / 2, 12 - i / rowEvery, 40 + i / 2, 12 + i / rowEvery, kBlue);
    io.Delay(pause);
  }
}

// The panel over its shadow; one row taller when the grid uses its eleventh row.
void Panel(Platform& io, int x1, int x2, bool eleventhRow) {
  const int bottom = eleventhRow ? 18 : 17;
  ClearBox(io, x1 + 1, 8, x2 + 1, bottom + 1, kBlack);
  ClearBox(io, x1, 7, x2, bottom, kBlue);
}

std::size_t FractalBarWidth(int c) { return static_cast<std::size_t>(FractalBarLast(c) - FractalBarFirst(c) + 1); }

void DrawFractalCell(const ProgramState& s, Platform& io, int c, int r, int background) {
  if (!InGrid(c, r)) return;
  ClearBox(io, FractalBarFirst(c), ScreenRow(r), FractalBarLast(c), ScreenRow(r), background);
  WriteAt(io, FractalBarFirst(c), ScreenRow(r), ShownTitle(s, io, c, r), kYellow, background, FractalBarWidth(c));
}

// Palette grid: 13 columns a cell from column 15.
int PaletteBarFirst(int c) { return 15 + 13 * c; }
int PaletteBarLast(int c) { return 27 + 13 * c; }

void DrawPaletteCell(const ProgramState& s, Platform& io, int c, int r, int background) {
  if (!InGrid(c, r)) return;
  ClearBox(io, PaletteBarFirst(c), ScreenRow(r), PaletteBarLast(c), ScreenRow(r), background);
  WriteAt(io, PaletteBarFirst(c), ScreenRow(r), s.paletteList[c][r].name.str(), kYellow, background, 13);
}

bool CellAt(int column, int row, int (*first)(int), int (*last)(int), int& c, int& r) {
  if (row < ScreenRow(0) || row > ScreenRow(kGridRows - 1)) return false;
  for (int k = 0; k < kGridColumns; ++k) {
    if (column >= first(k) && column <= last(k)) {
      c = k;
      r = row - ScreenRow(0);
      return true;
    }
  }
  return false;
}

bool IsSavedEntry(int c, int r) { return r >= 3 || (r == 2 && c >= 2); }

void ApplyTypeDefaults(ProgramState& s) {
  const Kind& kind = KindOf(s.fractalType);
  switch (kind.defaults) {
    case ChooserDefaults::kView:
      s.paramRe = kind.paramRe;
      s.paramIm = kind.paramIm;
      s.left = kind.left;
      s.top = kind.top;
      if (kind.constantFromParameter) {
        s.cRe = kind.paramRe;
        s.cIm = kind.paramIm;
      }
      break;
    case ChooserDefaults::kIfsPreset: LoadIfsPreset(s, s.fractalType); break;
    case ChooserDefaults::kNone: break;
  }
  if (IsBuiltInCode(s.fractalType)) {
    if (s.width != 0) s.step = Store((2.5_x - X(s.left)) / X(s.width));  // width 0 (a loaded file) keeps it
    s.outsideMethod = 1;
    s.insideMethod = 1;
    s.maxIter = 69;
  }
}

// Confirms the cursor cell. A saved entry whose file cannot be read loads nothing and ends the
// chooser as a cancel does.
void ConfirmFractal(ProgramState& s, Platform& io) {
  const int c = s.chooserColumn;
  const int r = s.chooserRow;
  if (IsSavedEntry(c, r)) {
    if (!InGrid(c, r) || !LoadFractalDefinition(s, io, CatalogueFileName(s.catalogue[c][r]))) return;
  } else {
    s.fractalType = static_cast<i16>(BuiltInCodeOfCell(c, r));
  }
  s.rememberedColumn = static_cast<u8>(c);
  s.rememberedRow = static_cast<u8>(r);
  ApplyTypeDefaults(s);
}

}  // namespace

std::string CatalogueFileName(const CatalogueEntry& entry) {
  return entry.diskName.empty() ? entry.fileName.str() : entry.diskName;
}

std::string ShownTitle(const ProgramState& s, const Platform& io, int column, int row) {
  if (!InGrid(column, row)) return {};
  const std::string stored = s.catalogue[column][row].title.str();
  const int index = BuiltInCodeOfCell(column, row) - 1;
  if (index < kBuiltInKinds && stored == Kinds()[index].title) return Text(io).builtInTitles[index];
  return stored;
}

bool FractalChooserCellAt(int column, int row, int& c, int& r) {
  return CellAt(column, row, FractalBarFirst, FractalBarLast, c, r);
}

bool PaletteChooserCellAt(int column, int row, int& c, int& r) {
  return CellAt(column, row, PaletteBarFirst, PaletteBarLast, c, r);
}

void StepChooserCursor(const ProgramState& s, std::uint8_t key, i16& c, i16& r) { MoveCursor(s, key, c, r); }

void ChooseFractal(ProgramState& s, Platform& io) {
  const ActivityScope here(io, Activity::kFractalChooser);
  const int listed = std::clamp(s.firstFreeRow * kGridColumns + s.firstFreeColumn, 0, kGridColumns * kGridRows);
  OpeningAnimation(io, 77, 15, 5);
  Panel(io, 2, 78, listed > 10 * kGridColumns);
  for (int i = 0; i < listed; ++i) {
    const int c = i % kGridColumns;
    const int r = i / kGridColumns;
    WriteAt(io, FractalBarFirst(c), ScreenRow(r), ShownTitle(s, io, c, r), kYellow, kBlue, FractalBarWidth(c));
  }
  // Rows before the first free cell are full; the row of the first free cell holds the rest.
  SetGridBounds(s, listed);

  s.chooserColumn = s.rememberedColumn;
  s.chooserRow = s.rememberedRow;
  std::uint8_t key = 0;
  do {
    DrawFractalCell(s, io, s.chooserColumn, s.chooserRow, kRed);
    s.cursorColumn = s.chooserColumn;
    s.cursorRow = s.chooserRow;
    key = ReadKey(s, io);
    if (key == key::kDelete) {
      if (InGrid(s.chooserColumn, s.chooserRow)) {
        const CatalogueEntry& entry = s.catalogue[s.chooserColumn][s.chooserRow];
        if (!entry.fileName.empty()) files::Remove(CatalogueFileName(entry));
      }
    } else {
      MoveCursor(s, key, s.chooserColumn, s.chooserRow);
    }
    DrawFractalCell(s, io, s.cursorColumn, s.cursorRow, kBlue);
  } while (!EndsChooser(key));

  if (Confirms(key)) ConfirmFractal(s, io);
  s.chooserColumn = s.rememberedColumn;
  s.chooserRow = s.rememberedRow;
}

void ChoosePalette(ProgramState& s, Platform& io) {
  const ActivityScope here(io, Activity::kPaletteChooser);
  OpeningAnimation(io, 52, 10, 10);
  std::vector<std::string> found = files::FindFiles("*.pal");
  const int listed = static_cast<int>(std::min<std::size_t>(found.size(), kGridColumns * kGridRows));
  Panel(io, 14, 66, listed > 10 * kGridColumns);
  for (int i = 0; i < listed; ++i) {
    const int c = i % kGridColumns;
    const int r = i / kGridColumns;
    PaletteCell& cell = s.paletteList[c][r];
    cell.name = found[static_cast<std::size_t>(i)];
    cell.diskName = found[static_cast<std::size_t>(i)];
    WriteAt(io, PaletteBarFirst(c), ScreenRow(r), cell.name.str(), kYellow, kBlue, 13);
  }
  SetGridBounds(s, listed);

  // The cursor lives in counter (column) and auxCounter (row).
  s.counter = 0;
  s.auxCounter = 0;
  std::uint8_t key = 0;
  do {
    DrawPaletteCell(s, io, s.counter, s.auxCounter, kRed);
    s.cursorColumn = s.counter;
    s.cursorRow = s.auxCounter;
    key = ReadKey(s, io);
    MoveCursor(s, key, s.counter, s.auxCounter);
    DrawPaletteCell(s, io, s.cursorColumn, s.cursorRow, kBlue);
  } while (!EndsChooser(key));

  if (Confirms(key)) {
    const PaletteCell& cell = s.paletteList[s.counter][s.auxCounter];
    if (cell.diskName.empty()) {
      SetPaletteName(s, cell.name.str());
    } else {
      SetPaletteNameFromDisk(s, cell.diskName);
    }
  }
}

}  // namespace velomi
