// The one record through which every part of the program works.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/fixed_string.h"
#include "core/kinds.h"
#include "core/real48.h"

namespace velomi {

using i16 = std::int16_t;
using u8 = std::uint8_t;
using Flag = std::uint8_t;  // holds 0 or 1

constexpr int kGridColumns = 4;
constexpr int kGridRows = 11;

struct CatalogueEntry {
  FixedString<20> title;
  FixedString<13> fileName;  // as listed; empty for the built-in kinds
  std::string diskName;      // the full name found on disk, used to open or delete the file
};

struct PaletteCell {
  FixedString<13> name;  // as listed
  std::string diskName;  // the full name found on disk
};

struct PaletteStore {
  std::array<u8, 256> red{};
  std::array<u8, 256> green{};
  std::array<u8, 256> blue{};
};

// Columns a..g (A, B, C, D, E, F, P) by rows 0..5.
constexpr int kIfsColumns = 7;
constexpr int kIfsRows = 6;
enum IfsColumn { kIfsA = 0, kIfsB, kIfsC, kIfsD, kIfsE, kIfsF, kIfsP };
struct IfsTable {
  std::array<std::array<Real48, kIfsRows>, kIfsColumns> cell{};  // cell[column][row]
};

struct ProgramState {
  // Picture, region and iteration.
  i16 width = 0;
  i16 height = 0;
  double left = 0;
  double top = 0;
  double step = 0;
  i16 maxIter = 0;
  i16 fractalType = 0;
  i16 offsetX = 0;
  i16 offsetY = 0;
  i16 ifsScale = 0;
  i16 scanX = 0;
  i16 scanY = 0;
  i16 pass = 0;
  double paramRe = 0;
  double paramIm = 0;
  double savedParamRe = 0;
  double savedParamIm = 0;
  double zRe = 0;
  double zIm = 0;
  double prevRe = 0;
  double prevIm = 0;
  double prevY = 0;
  double cRe = 0;
  double cIm = 0;
  u8 insideMethod = 0;
  u8 outsideMethod = 0;
  FixedString<20> paletteName;
  // Set together with paletteName when the name comes from a directory listing: the full name on
  // disk, so that a long file name is opened whole. Cleared whenever paletteName is set otherwise.
  std::string paletteDiskName;

  // Keyboard and control flags.
  u8 lastKey = 0;
  Flag zoomAccepted = 0;
  Flag juliaPicked = 0;
  Flag quitToSetup = 0;
  Flag resumeRender = 0;
  Flag infoShown = 0;
  Flag nameBoxSaveMode = 0;
  Flag setupRedraw = 0;

  // Catalogue, chooser and save counter. Indexed [column][row].
  std::array<std::array<CatalogueEntry, kGridRows>, kGridColumns> catalogue{};
  i16 firstFreeColumn = 0;
  i16 firstFreeRow = 0;
  i16 chooserColumn = 0;
  i16 chooserRow = 0;
  u8 rememberedColumn = 0;
  u8 rememberedRow = 0;
  i16 saveCounter = 0;
  std::array<std::array<PaletteCell, kGridRows>, kGridColumns> paletteList{};

  PaletteStore palette;
  IfsTable ifs;
  FixedString<20> enteredName;
  FixedString<20> textBuffer;
  FixedString<20> textBuffer2;

  // Shared working fields.
  i16 counter = 0;
  i16 auxCounter = 0;
  i16 gridLastRow = 0;
  i16 gridLastColumn = 0;
  i16 cursorColumn = 0;
  i16 cursorRow = 0;
  u8 lastField = 0;
};

// Sets paletteName from a typed or stored text (no disk name).
inline void SetPaletteName(ProgramState& s, std::string_view name) {
  s.paletteName = name;
  s.paletteDiskName.clear();
}

// Sets paletteName from a name found on disk; the full name is kept for opening.
inline void SetPaletteNameFromDisk(ProgramState& s, const std::string& diskName) {
  s.paletteName = diskName;
  s.paletteDiskName = diskName;
}

// The name to open for the current palette: the full disk name when paletteName came from it.
inline std::string PaletteFileToOpen(const ProgramState& s) {
  if (!s.paletteDiskName.empty() && s.paletteDiskName.compare(0, s.paletteName.size(), s.paletteName.str()) == 0)
    return s.paletteDiskName;
  return s.paletteName.str();
}

}  // namespace velomi
