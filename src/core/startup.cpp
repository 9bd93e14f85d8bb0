#include "core/startup.h"

#include <vector>

#include "colour/rotation.h"
#include "core/graphics_start.h"
#include "engines/attractor.h"
#include "engines/escape_time.h"
#include "engines/ifs_render.h"
#include "engines/newton.h"
#include "platform/files.h"
#include "setup/setup_screen.h"
#include "storage/definition_file.h"
#include "storage/save_counter.h"
#include "tools/julia_picker.h"
#include "tools/panels.h"
#include "tools/zoom.h"

namespace velomi {

void SetStartValues(ProgramState& s) {
  s.zRe = 0;
  s.zIm = 0.5;
  s.pass = 0;
  s.width = 640;
  s.height = 480;
  s.outsideMethod = 1;
  s.insideMethod = 1;
  s.fractalType = kMandelbrot;
  s.left = -2.5;
  s.top = 1.875;
  s.cRe = -0.5;
  s.cIm = 0.3;
}

void StartUp(ProgramState& s, Platform& io) {
  s.saveCounter = ReadSaveCounter();
  SetStartValues(s);
  BuildCatalogue(s, io);

  SetPaletteName(s, "VELOMI.PAL");
  s.rememberedColumn = 0;
  s.rememberedRow = 0;

  s.step = Store((2.5_x - X(s.left)) / X(s.width));
  // The start view's step (5 / 640) asks for 69, far below the rule's hold at 1000.
  s.maxIter = IterationLimitForStep(s.step);

  io.CloseGraph();
  io.TextMode();
  io.text.ClrScr();
  SetUpAndStartGraphics(s, io);

  // Only before the first picture: the built-in kinds span the plane up to the right edge 2.5.
  if (IsBuiltInCode(s.fractalType) && s.width != 0) s.step = Store((2.5_x - X(s.left)) / X(s.width));

  RunViewLoop(s, io, ProgramTools());
}

void BuildCatalogue(ProgramState& s, Platform& io) {
  (void)io;
  for (int k = 0; k < kBuiltInKinds; ++k) s.catalogue[k % kGridColumns][k / kGridColumns].title = Kinds()[k].title;

  // Saved views from cell (2, 2) on, in reading order: counter is the column, auxCounter the row.
  s.counter = 2;
  s.auxCounter = 2;
  for (const std::string& name : files::FindFiles("*.fid")) {
    if (s.auxCounter >= kGridRows) break;  // the grid is full
    // Only the title is read: the first line's first characters, whatever the file's size. A file
    // that cannot be opened or read is not listed.
    std::vector<std::string> lines;
    const files::Status read = files::ReadLines(name, lines, {1, decltype(s.enteredName)::kCapacity});
    if (read != files::Status::kOk && read != files::Status::kLineTooLong) continue;
    s.enteredName = lines.empty() ? std::string() : lines.front();
    CatalogueEntry& cell = s.catalogue[s.counter][s.auxCounter];
    cell.title = s.enteredName;
    cell.fileName = name;
    cell.diskName = name;
    if (s.counter == 3) {
      s.counter = 0;
      ++s.auxCounter;
    } else {
      ++s.counter;
    }
  }
  s.firstFreeColumn = s.counter;
  s.firstFreeRow = s.auxCounter;
}

const ToolTable& ProgramTools() {
  static const ToolTable tools = [] {
    ToolTable t;
    t.planeZoom = ChoosePlaneZoom;
    t.ifsZoom = ChooseIfsZoom;
    t.rotate = RotatePalette;
    t.enterName = EnterName;
    t.toSetup = ReturnToSetup;
    t.pickJulia = PickJuliaConstant;
    t.info = ShowInfoPanel;
    t.help = ShowHelpPanel;
    t.save = SaveFractalDefinition;
    return t;
  }();
  return tools;
}

void DrawCurrentPicture(ProgramState& s, Platform& io, const ToolTable& tools) {
  const ActivityScope here(io, Activity::kDrawing);
  switch (KindOf(s.fractalType).renderer) {
    case Renderer::kEscapeTime: DrawEscapeTime(s, io, tools); break;
    case Renderer::kAttractor: RenderAttractor(s, io, tools); break;
    case Renderer::kNewton: RenderNewton(s, io, tools); break;
    case Renderer::kIfs: RenderIfs(s, io, tools); break;
    case Renderer::kNone: break;  // 103, 104, 106 and codes without a kind draw nothing
  }
}

void RunViewLoop(ProgramState& s, Platform& io, const ToolTable& tools) {
  const ActivityScope here(io, Activity::kViewKeys);
  for (;;) {
    DrawCurrentPicture(s, io, tools);
    if (s.quitToSetup) {  // the renderer ran the setup screen: draw the new settings at once
      s.quitToSetup = 0;
      continue;
    }
    for (;;) {
      s.lastKey = io.ReadKey();
      switch (s.lastKey) {
        case 'z':
        case 'Z': tools.planeZoom(s, io); break;
        case 'c':
        case 'C': tools.rotate(s, io); break;
        case 'l':
        case 'L': tools.enterName(s, io); break;
        case 'o':
        case 'O':
        case 'q':
        case 'Q': tools.toSetup(s, io); break;
        case 'j':
        case 'J':
          if (KindOf(s.fractalType).juliaPickable) tools.pickJulia(s, io);
          break;
        case 'i':
        case 'I':
          s.infoShown = 1;
          tools.info(s, io);
          break;
        case 'h':
        case 'H': tools.help(s, io); break;
        default: break;
      }
      // The key that ended the action (a tool may have read more) decides: w or Space redraws.
      if (s.lastKey == 'w' || s.lastKey == ' ') break;
    }
  }
}

void SetUpAndStartGraphics(ProgramState& s, Platform& io) {
  const i16 widthAtEntry = RunSetupScreen(s, io);
  StartGraphics(s, io, widthAtEntry);
}

void ReturnToSetup(ProgramState& s, Platform& io) {
  io.CloseGraph();
  io.TextMode();
  io.text.ClrScr();
  SetUpAndStartGraphics(s, io);
}

}  // namespace velomi
