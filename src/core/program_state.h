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

// The catalogue and the palette list: 4 columns x 11 rows, indexed [column][row].
using CatalogueGrid = std::array<std::array<CatalogueEntry, kGridRows>, kGridColumns>;
using PaletteGrid = std::array<std::array<PaletteCell, kGridRows>, kGridColumns>;

// Every field of ProgramState, in declaration order, as X(type, name). The record is declared from
// this list, and the state dump and the tests' comparison of two states walk it (ForEachField), so
// a field added here is declared, dumped and compared at once. Every field starts at zero (empty).
// clang-format off
#define VELOMI_PROGRAM_STATE_FIELDS(X)                                                              \
  /* Picture, region and iteration. */                                                             \
  X(i16, width)                                                                                     \
  X(i16, height)                                                                                    \
  X(double, left)                                                                                   \
  X(double, top)                                                                                    \
  X(double, step)                                                                                   \
  X(i16, maxIter)                                                                                   \
  X(i16, fractalType)                                                                               \
  X(i16, offsetX)                                                                                   \
  X(i16, offsetY)                                                                                   \
  X(i16, ifsScale)                                                                                  \
  X(i16, scanX)                                                                                     \
  X(i16, scanY)                                                                                     \
  X(i16, pass)                                                                                      \
  X(double, paramRe)                                                                                \
  X(double, paramIm)                                                                                \
  X(double, savedParamRe)                                                                           \
  X(double, savedParamIm)                                                                           \
  X(double, zRe)                                                                                    \
  X(double, zIm)                                                                                    \
  X(double, prevRe)                                                                                 \
  X(double, prevIm)                                                                                 \
  X(double, prevY)                                                                                  \
  X(double, cRe)                                                                                    \
  X(double, cIm)                                                                                    \
  X(u8, insideMethod)                                                                               \
  X(u8, outsideMethod)                                                                              \
  X(FixedString<20>, paletteName)                                                                   \
  /* Set together with paletteName when the name comes from a directory listing: the full name on   \
     disk, so that a long file name is opened whole. Cleared whenever paletteName is set otherwise. */\
  X(std::string, paletteDiskName)                                                                   \
  /* Keyboard and control flags. */                                                                 \
  X(u8, lastKey)                                                                                    \
  X(Flag, zoomAccepted)                                                                             \
  X(Flag, juliaPicked)                                                                              \
  X(Flag, quitToSetup)                                                                              \
  X(Flag, resumeRender)                                                                             \
  X(Flag, infoShown)                                                                                \
  X(Flag, nameBoxSaveMode)                                                                          \
  X(Flag, setupRedraw)                                                                              \
  /* Catalogue, chooser and save counter. */                                                        \
  X(CatalogueGrid, catalogue)                                                                       \
  X(i16, firstFreeColumn)                                                                           \
  X(i16, firstFreeRow)                                                                              \
  X(i16, chooserColumn)                                                                             \
  X(i16, chooserRow)                                                                                \
  X(u8, rememberedColumn)                                                                           \
  X(u8, rememberedRow)                                                                              \
  X(i16, saveCounter)                                                                               \
  X(PaletteGrid, paletteList)                                                                       \
  X(PaletteStore, palette)                                                                          \
  X(IfsTable, ifs)                                                                                  \
  X(FixedString<20>, enteredName)                                                                   \
  X(FixedString<20>, textBuffer)                                                                    \
  X(FixedString<20>, textBuffer2)                                                                   \
  /* Shared working fields. */                                                                      \
  X(i16, counter)                                                                                   \
  X(i16, auxCounter)                                                                                \
  X(i16, gridLastRow)                                                                               \
  X(i16, gridLastColumn)                                                                            \
  X(i16, cursorColumn)                                                                              \
  X(i16, cursorRow)                                                                                 \
  X(u8, lastField)
// clang-format on

struct ProgramState {
#define VELOMI_DECLARE_FIELD(type, name) type name{};
  VELOMI_PROGRAM_STATE_FIELDS(VELOMI_DECLARE_FIELD)
#undef VELOMI_DECLARE_FIELD
};

// Calls visit(name, field) for every field of `s` in declaration order.
template <class State, class Visit>
void ForEachField(State& s, Visit&& visit) {
#define VELOMI_VISIT_FIELD(type, name) visit(#name, s.name);
  VELOMI_PROGRAM_STATE_FIELDS(VELOMI_VISIT_FIELD)
#undef VELOMI_VISIT_FIELD
}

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
