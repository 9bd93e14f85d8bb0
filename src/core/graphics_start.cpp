#include "core/graphics_start.h"

#include "colour/palette.h"

namespace velomi {

namespace {

// The mode a width needs; widths beyond the largest mode take the largest, and widths of 0 or
// less the smallest.
i16 WidthMode(int width) {
  if (width <= 320) return 0;
  if (width <= 640) return 2;
  if (width <= 800) return 3;
  return 4;
}

i16 HeightMode(int height) {
  if (height <= 200) return 0;
  if (height <= 480) return 2;
  if (height <= 600) return 3;
  return 4;
}

}  // namespace

void StartGraphics(ProgramState& s, Platform& io, i16 widthAtEntry) {
  s.gridLastRow = WidthMode(s.width);
  s.cursorColumn = HeightMode(s.height);
  if (s.cursorColumn > s.gridLastRow) s.gridLastRow = s.cursorColumn;
  OpenGraphics(s, io, s.gridLastRow);

  LoadPaletteFile(s, io, PaletteFileToOpen(s));

  if (IsBuiltInCode(s.fractalType)) s.fractalType = Low16(BuiltInCodeOfCell(s.chooserColumn, s.chooserRow));
  s.pass = 0;

  s.offsetX = Low16(s.width / 2 - io.gfx.MaxX() / 2);
  s.offsetY = Low16(s.height / 2 - io.gfx.MaxY() / 2);

  // Keep the plane width of the picture over its new number of pixels (a width of 0 keeps step).
  if (widthAtEntry != s.width && s.width != 0) s.step = Store(X(widthAtEntry) * X(s.step) / X(s.width));
}

void OpenGraphics(ProgramState& s, Platform& io, i16 mode) {
  (void)s;
  io.InitGraph(mode);
}

}  // namespace velomi
