#include "engines/ifs_render.h"

#include "engines/attractor.h"
#include "engines/drawing_keys.h"
#include "engines/ifs_table.h"

namespace velomi {

void SetIfsPlacement(ProgramState& s, const Platform& io) {
  const Ext maxX = io.gfx.MaxX();
  const Ext maxY = io.gfx.MaxY();
  switch (s.fractalType) {
    case kFern:
    case VariantOf(kFern):
      s.ifsScale = 35;
      s.offsetX = 280;
      s.offsetY = 450;
      break;
    case kTree:
    case VariantOf(kTree):
      s.ifsScale = Round16(Ext(s.width) * 0.53125_x);
      s.offsetX = Round16(maxX * 0.4375_x);
      s.offsetY = Round16(maxY * 0.625_x);
      break;
    case kDragon:
    case VariantOf(kDragon):
      s.ifsScale = Round16(Ext(s.width) * 0.0525_x);
      s.offsetX = Round16(maxX * 0.4375_x);
      s.offsetY = Round16(maxY * 0.895833_x);
      break;
    case kHawthornLeaf:
    case VariantOf(kHawthornLeaf):
      s.ifsScale = 20;
      s.offsetX = 280;
      s.offsetY = 480;
      break;
    default: break;
  }
}

i16 ChooseIfsRow(const ProgramState& s, double r, i16 previous) {
  const Ext rx = X(r);
  i16 row = previous;
  Ext below = 0;  // P of the row before; 0 before row 0
  for (int n = 0; n < kIfsRows; ++n) {
    const Ext p = IfsValue(s, kIfsP, n);
    if (below < rx && p > rx) row = static_cast<i16>(n);
    below = p;
  }
  return row;
}

namespace {

// One move of the game and its plot test.
void MoveAndPlot(ProgramState& s, Platform& io) {
  s.cursorRow = ChooseIfsRow(s, io.Random(), s.cursorRow);
  const int row = s.cursorRow;
  // A row left behind by other work that lies outside the table (possible only while no row has
  // been chosen yet) moves nothing: the point stays where it is and is not plotted.
  const bool inTable = row >= 0 && row < kIfsRows;
  if (inTable) {
    const Ext x = X(s.zRe);
    const Ext y = X(s.zIm);
    s.prevRe = s.zRe;
    s.prevIm = s.zIm;
    s.zRe = Store((IfsValue(s, kIfsA, row) * x + IfsValue(s, kIfsB, row) * y) + IfsValue(s, kIfsE, row));
    s.zIm = Store((IfsValue(s, kIfsC, row) * x + IfsValue(s, kIfsD, row) * y) + IfsValue(s, kIfsF, row));
  }
  s.auxCounter = Low16(s.auxCounter + 1);
  if (inTable && (s.auxCounter > 10 || s.auxCounter < 0)) {
    // A point too far out for any screen position is not plotted; the game goes on from it.
    const auto column = PlotCoordinate(Ext(s.offsetX) + Ext(s.ifsScale) * X(s.zRe));
    const auto screenRow = PlotCoordinate(Ext(s.offsetY) - Ext(s.ifsScale) * X(s.zIm));
    if (column && screenRow) io.gfx.PutPixel(*column, *screenRow, 20 * row + 10);
  }
}

}  // namespace

void RenderIfs(ProgramState& s, Platform& io, const ToolTable& tools) {
  // Each pass of the outer loop is one picture; an accepted zoom starts it again in place.
  for (;;) {
    io.gfx.ClearDevice();
    if (s.zoomAccepted) {
      s.zoomAccepted = 0;  // keep the placement the zoom set
    } else {
      SetIfsPlacement(s, io);
    }
    s.auxCounter = 0;
    bool restart = false;
    while (!restart) {
      MoveAndPlot(s, io);
      if (io.KeyPressed()) {
        s.lastKey = io.ReadKey();
        HandleDrawingKey(s, io, tools, tools.ifsZoom);
        if (s.quitToSetup) return;
        if (s.zoomAccepted) {
          restart = true;
          continue;
        }
      }
      // A key still waiting (a second key, or the second code of an extended key) is the view loop's.
      if (io.KeyPressed()) return;
    }
  }
}

}  // namespace velomi
