/*
 * Edits IFS table values in a text-screen grid, putting accepted entries straight into the program
 * state, so leaving with Space or Q keeps them. The cell helpers give screen positions to both the
 * drawing and the hit test, which keeps the two in step. The redraw flag set at the end makes the
 * setup screen start afresh.
 */
#include "setup/ifs_editor.h"

#include "core/texts.h"
#include "engines/ifs_table.h"
#include "platform/keys.h"
#include "setup/text_ui.h"

namespace velomi {

namespace {

using namespace ui;

constexpr int kShownRows = 5;  // transforms 0..4; transform 5 is neither shown nor edited

// Cells are 9 columns wide with one blank column between them: cell 0 covers 6 to 14, cell 1
// covers 16 to 24.
int CellFirst(int c) { return 10 * c + 6; }
int CellLast(int c) { return 10 * c + 14; }
int CellRow(int r) { return 2 * r + 6; }

void DrawCell(const ProgramState& s, Platform& io, int c, int r, int background) {
  ClearBox(io, CellFirst(c), CellRow(r), CellLast(c), CellRow(r), background);
  WriteAt(io, CellFirst(c), CellRow(r), FixedText(Store(IfsValue(s, c, r)), 5), kYellow, background,
          static_cast<std::size_t>(CellLast(c) - CellFirst(c) + 1));
}

bool StartsEntry(std::uint8_t key) { return key == '-' || key == '.' || (key >= '0' && key <= '9'); }

}  // namespace

// c and r are written only on a hit; column 15, a gap, gives false.
bool IfsEditorCellAt(int column, int row, int& c, int& r) {
  for (int k = 0; k < kShownRows; ++k) {
    if (row != CellRow(k)) continue;
    for (int j = 0; j < kIfsColumns; ++j) {
      if (column >= CellFirst(j) && column <= CellLast(j)) {
        c = j;
        r = k;
        return true;
      }
    }
  }
  return false;
}

void EditIfsCode(ProgramState& s, Platform& io) {
  const ActivityScope here(io, Activity::kIfsEditor);
  LoadEditorIfsPreset(s, s.fractalType);
  ClearBox(io, 3, 4, 78, 24, kBlack);
  WriteAt(io, 3, 24, Text(io).editorFooter, kDarkGrey, kBlack);
  WriteAt(io, 3, 5, Text(io).editorHeader, kYellow, kBlack);
  for (int r = 0; r < kShownRows; ++r)
    for (int c = 0; c < kIfsColumns; ++c) DrawCell(s, io, c, r, kBlue);

  // The cursor lives in counter (column) and auxCounter (row), the previous cell in cursorColumn
  // and cursorRow.
  s.counter = 0;
  s.auxCounter = 0;
  bool stored = false;
  std::uint8_t key = 0;
  do {
    DrawCell(s, io, s.counter, s.auxCounter, kRed);
    // Noted before the key can move the cursor, so that the cell being left is repainted blue
    // below.
    s.cursorColumn = s.counter;
    s.cursorRow = s.auxCounter;
    key = ReadKey(s, io);
    switch (key) {
      case key::kLeft:
        if (s.counter > 0) --s.counter;
        break;
      case key::kRight:
        if (s.counter < kIfsColumns - 1) ++s.counter;
        break;
      case key::kUp:
        if (s.auxCounter > 0) --s.auxCounter;
        break;
      case key::kDown:
        if (s.auxCounter < kShownRows - 1) ++s.auxCounter;
        break;
      default:
        if (StartsEntry(key)) {
          const int c = s.counter;
          const int r = s.auxCounter;
          ClearBox(io, CellFirst(c), CellRow(r), CellLast(c), CellRow(r), kRed);
          auto v = ParseReal(ReadEntry(io, CellFirst(c), CellLast(c), CellRow(r), key, kRed));
          // Both bounds are exclusive: 1.99 is stored, 2 is not. After a rejected entry the redraw
          // below the switch puts the old value back over the typed text.
          if (v && *v > -2.0_x && *v < 2.0_x) {
            SetIfsValue(s, c, r, *v);
            stored = true;
          }
        }
        break;
    }
    DrawCell(s, io, s.cursorColumn, s.cursorRow, kBlue);
  } while (key != key::kSpace && key != 'q' && key != 'Q');

  // Without a stored value a built-in type stays as it was.
  if (stored && IsBuiltInCode(s.fractalType)) s.fractalType = VariantOf(s.fractalType);
  s.setupRedraw = 1;
}

}  // namespace velomi
