#include "engines/ifs_table.h"

namespace velomi {

namespace {

struct PresetRow {
  int row;
  Ext value[kIfsColumns];  // A, B, C, D, E, F, P
};

// Ormbunke: the chooser and the editor share this set.
constexpr PresetRow kFernPreset[] = {
    {1, {0.0L, 0.0L, 0.0L, 0.16L, 0.0L, 0.0L, 0.01L}},
    {2, {0.85L, 0.04L, -0.04L, 0.85L, 0.0L, 1.6L, 0.86L}},
    {3, {0.2L, -0.26L, 0.23L, 0.22L, 0.0L, 1.6L, 0.93L}},
    {4, {-0.15L, 0.28L, 0.26L, 0.24L, 0.0L, 0.44L, 1.0L}},
};

// Träd: chooser only.
constexpr PresetRow kTreePreset[] = {
    {1, {0.0L, 0.0L, 0.0L, 0.5L, 0.0L, 0.0L, 0.05L}},
    {2, {0.02L, -0.5L, 0.42L, 0.42L, 0.0L, 0.2L, 0.45L}},
    {3, {0.42L, 0.42L, -0.42L, 0.42L, 0.0L, 0.2L, 0.85L}},
    {4, {0.12L, 0.001L, 0.0L, 0.6L, 0.0L, 0.25L, 1.0L}},
};

// Drake: the chooser and the editor share this set.
constexpr PresetRow kDragonPreset[] = {
    {0, {0.824074L, 0.281482L, -0.212346L, 0.864198L, -1.88229L, -0.110607L, 0.787L}},
    {1, {0.088272L, 0.520988L, -0.463889L, 0.377778L, 0.78536L, 8.095795L, 1.0L}},
};

// Hagtornslöv as the chooser loads it (rows 0..4).
constexpr PresetRow kLeafChooserPreset[] = {
    {0, {0.89L, -0.052L, 0.075L, 0.71L, 0.35L, 3.96L, 0.5L}}, {1, {0.4L, -0.3L, 0.3L, 0.4L, 0.1L, 3.03L, 0.6L}},
    {2, {0.39L, 0.305L, -0.3L, 0.38L, -1.05L, 2.7L, 0.8L}},   {3, {0.48L, -0.014L, 0.041L, 0.5L, 0.093L, 1.51L, 0.9L}},
    {4, {0.0L, 0.0L, 0.058L, -0.09L, 0.03L, 3.27L, 1.0L}},
};

// Hagtornslöv as the editor loads it (rows 1..5, a different picture).
constexpr PresetRow kLeafEditorPreset[] = {
    {1, {0.69485L, -0.0498L, 0.07452L, 0.7108L, 0.3494L, 3.9675L, 0.5L}},
    {2, {0.3959L, -0.298L, 0.3162L, 0.3955L, 0.094L, 3.0335L, 0.6L}},
    {3, {0.38805L, 0.305L, -0.30027L, 0.3832L, -1.0451L, 2.7003L, 0.8L}},
    {4, {0.47647L, -0.0143L, 0.0414L, 0.49695L, 0.09298L, 1.5091L, 0.9L}},
    {5, {0.0L, 0.00009L, 0.0581L, -0.08986L, 0.02847L, 3.2696L, 1.0L}},
};

template <std::size_t N>
void StoreSet(ProgramState& s, const PresetRow (&rows)[N]) {
  ClearIfsTable(s);
  for (const PresetRow& r : rows) {
    for (int c = 0; c < kIfsColumns; ++c) SetIfsValue(s, c, r.row, r.value[c]);
  }
}

}  // namespace

void ClearIfsTable(ProgramState& s) {
  for (auto& column : s.ifs.cell) {
    for (Real48& cell : column) cell = Real48{};
  }
}

void LoadIfsPreset(ProgramState& s, i16 type) {
  switch (type) {
    case kFern: StoreSet(s, kFernPreset); break;
    case kTree: StoreSet(s, kTreePreset); break;
    case kDragon: StoreSet(s, kDragonPreset); break;
    case kHawthornLeaf: StoreSet(s, kLeafChooserPreset); break;
    default: break;
  }
}

void LoadEditorIfsPreset(ProgramState& s, i16 type) {
  switch (type) {
    case kFern: StoreSet(s, kFernPreset); break;
    case kDragon: StoreSet(s, kDragonPreset); break;
    case kHawthornLeaf: StoreSet(s, kLeafEditorPreset); break;
    default: break;
  }
}

Ext IfsValue(const ProgramState& s, int column, int row) { return FromReal48(s.ifs.cell[column][row]); }

void SetIfsValue(ProgramState& s, int column, int row, Ext value) { s.ifs.cell[column][row] = ToReal48(value); }

}  // namespace velomi
