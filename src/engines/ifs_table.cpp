/*
 * Fills and reads the table of coefficients that the chaos game draws from. A preset load empties
 * the whole table, then writes its rows cell by cell through the same setter that single edits
 * use, so each number is rounded to the 6-byte real on the way in. The last column holds running
 * sums of probability that end at 1, so the order of the rows matters.
 */
#include "engines/ifs_table.h"

namespace velomi {

namespace {

struct PresetRow {
  // Table row to fill, stated because sets start at row 0 or row 1.
  int row;
  Ext value[kIfsColumns];  // A, B, C, D, E, F, P
};

// Ormbunke: the chooser and the editor share this set.
constexpr PresetRow kFernPreset[] = {
    {1, {0.0_x, 0.0_x, 0.0_x, 0.16_x, 0.0_x, 0.0_x, 0.01_x}},
    {2, {0.85_x, 0.04_x, -0.04_x, 0.85_x, 0.0_x, 1.6_x, 0.86_x}},
    {3, {0.2_x, -0.26_x, 0.23_x, 0.22_x, 0.0_x, 1.6_x, 0.93_x}},
    {4, {-0.15_x, 0.28_x, 0.26_x, 0.24_x, 0.0_x, 0.44_x, 1.0_x}},
};

// Träd: chooser only.
constexpr PresetRow kTreePreset[] = {
    {1, {0.0_x, 0.0_x, 0.0_x, 0.5_x, 0.0_x, 0.0_x, 0.05_x}},
    {2, {0.02_x, -0.5_x, 0.42_x, 0.42_x, 0.0_x, 0.2_x, 0.45_x}},
    {3, {0.42_x, 0.42_x, -0.42_x, 0.42_x, 0.0_x, 0.2_x, 0.85_x}},
    {4, {0.12_x, 0.001_x, 0.0_x, 0.6_x, 0.0_x, 0.25_x, 1.0_x}},
};

// Drake: the chooser and the editor share this set.
constexpr PresetRow kDragonPreset[] = {
    {0, {0.824074_x, 0.281482_x, -0.212346_x, 0.864198_x, -1.88229_x, -0.110607_x, 0.787_x}},
    {1, {0.088272_x, 0.520988_x, -0.463889_x, 0.377778_x, 0.78536_x, 8.095795_x, 1.0_x}},
};

// Hagtornslöv as the chooser loads it (rows 0..4).
constexpr PresetRow kLeafChooserPreset[] = {
    {0, {0.89_x, -0.052_x, 0.075_x, 0.71_x, 0.35_x, 3.96_x, 0.5_x}},
    {1, {0.4_x, -0.3_x, 0.3_x, 0.4_x, 0.1_x, 3.03_x, 0.6_x}},
    {2, {0.39_x, 0.305_x, -0.3_x, 0.38_x, -1.05_x, 2.7_x, 0.8_x}},
    {3, {0.48_x, -0.014_x, 0.041_x, 0.5_x, 0.093_x, 1.51_x, 0.9_x}},
    {4, {0.0_x, 0.0_x, 0.058_x, -0.09_x, 0.03_x, 3.27_x, 1.0_x}},
};

// Hagtornslöv as the editor loads it (rows 1..5, a different picture).
constexpr PresetRow kLeafEditorPreset[] = {
    {1, {0.69485_x, -0.0498_x, 0.07452_x, 0.7108_x, 0.3494_x, 3.9675_x, 0.5_x}},
    {2, {0.3959_x, -0.298_x, 0.3162_x, 0.3955_x, 0.094_x, 3.0335_x, 0.6_x}},
    {3, {0.38805_x, 0.305_x, -0.30027_x, 0.3832_x, -1.0451_x, 2.7003_x, 0.8_x}},
    {4, {0.47647_x, -0.0143_x, 0.0414_x, 0.49695_x, 0.09298_x, 1.5091_x, 0.9_x}},
    {5, {0.0_x, 0.00009_x, 0.0581_x, -0.08986_x, 0.02847_x, 3.2696_x, 1.0_x}},
};

template <std::size_t N>
void StoreSet(ProgramState& s, const PresetRow (&rows)[N]) {
  // Must come first, since a set leaves some rows unwritten. With the chooser's leaf loaded before
  // the fern, row 0 would keep P = 0.5, and r = 0.005 would pick row 0 instead of row 1.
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

// A type without a set here leaves the table as it was, not cleared.
void LoadIfsPreset(ProgramState& s, i16 type) {
  switch (type) {
    case kFern: StoreSet(s, kFernPreset); break;
    case kTree: StoreSet(s, kTreePreset); break;
    case kDragon: StoreSet(s, kDragonPreset); break;
    case kHawthornLeaf: StoreSet(s, kLeafChooserPreset); break;
    default: break;
  }
}

// The tree has no case here, so asking for it keeps the current coefficients.
void LoadEditorIfsPreset(ProgramState& s, i16 type) {
  switch (type) {
    case kFern: StoreSet(s, kFernPreset); break;
    case kDragon: StoreSet(s, kDragonPreset); break;
    case kHawthornLeaf: StoreSet(s, kLeafEditorPreset); break;
    default: break;
  }
}

Ext IfsValue(const ProgramState& s, int column, int row) { return FromReal48(s.ifs.cell[column][row]); }

// Column comes before row, and neither is checked: both must lie inside the table.
void SetIfsValue(ProgramState& s, int column, int row, Ext value) { s.ifs.cell[column][row] = ToReal48(value); }

}  // namespace velomi
