/*
 * Checks the IFS coefficient presets that LoadIfsPreset and LoadEditorIfsPreset write into the
 * table of a ProgramState, and the way single cells are stored. Values go in through SetIfsValue,
 * are held as six-byte Real48 numbers and come back widened through IfsValue. Expected decimals
 * are therefore passed through ToReal48 before being compared with a raw cell.
 */
#include "engines/ifs_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/real48.h"
#include "support/ext_model.h"

namespace velomi {
namespace {

bool RowIsZero(const ProgramState& s, int row) {
  for (int c = 0; c < kIfsColumns; ++c) {
    if (s.ifs.cell[c][row] != Real48{}) return false;
  }
  return true;
}

// Gives each cell a nonzero value, so a row that a preset fails to clear shows up in RowIsZero.
void FillWithOnes(ProgramState& s) {
  for (int c = 0; c < kIfsColumns; ++c)
    for (int r = 0; r < kIfsRows; ++r) SetIfsValue(s, c, r, 1.0_x);
}

TEST(IfsTable, PresetsClearTheRowsTheyDoNotList) {
  // Both row bounds are inclusive. Type 10 depends on the loader: rows 0 to 4 from the chooser, 1
  // to 5 from the editor.
  struct Case {
    bool editor;
    i16 type;
    int firstRow, lastRow;
  } cases[] = {{false, 7, 1, 4}, {false, 8, 1, 4}, {false, 9, 0, 1}, {false, 10, 0, 4},
               {true, 7, 1, 4},  {true, 9, 0, 1},  {true, 10, 1, 5}};
  for (const auto& c : cases) {
    ProgramState s;
    FillWithOnes(s);
    if (c.editor) {
      LoadEditorIfsPreset(s, c.type);
    } else {
      LoadIfsPreset(s, c.type);
    }
    for (int r = 0; r < kIfsRows; ++r) {
      bool inUse = r >= c.firstRow && r <= c.lastRow;
      EXPECT_EQ(RowIsZero(s, r), !inUse) << "type " << c.type << " editor " << c.editor << " row " << r;
    }
    // The last row in use closes the cumulative shares at 1.
    EXPECT_EQ(IfsValue(s, kIfsP, c.lastRow), 1.0_x) << c.type;
  }
}

TEST(IfsTable, FernSharesAndCoefficients) {
  ProgramState s;
  LoadIfsPreset(s, 7);
  // Running totals, not separate shares: the four rows get 0.01, 0.85, 0.07 and 0.07.
  const Ext p[] = {0.01_x, 0.86_x, 0.93_x, 1.0_x};
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(s.ifs.cell[kIfsP][r], ToReal48(p[r - 1])) << r;
  EXPECT_EQ(s.ifs.cell[kIfsD][1], ToReal48(0.16_x));
  EXPECT_EQ(s.ifs.cell[kIfsF][4], ToReal48(0.44_x));
  EXPECT_EQ(s.ifs.cell[kIfsB][3], ToReal48(-0.26_x));
  // Bytes as the table keeps them.
  const Real48 a85{{0x80, 0x9A, 0x99, 0x99, 0x99, 0x59}};
  // The first byte is the exponent, with 0x81 for 1.0: 0.04 is 1.28 * 2^-5, hence 0x7C. The top
  // bit of the last byte is the sign.
  const Real48 cMinus04{{0x7C, 0x71, 0x3D, 0x0A, 0xD7, 0xA3}};
  EXPECT_EQ(s.ifs.cell[kIfsA][2], a85);
  EXPECT_EQ(s.ifs.cell[kIfsC][2], cMinus04);
  char text[32];
  std::snprintf(text, sizeof text, "%.14Lf", test::ToLongDouble(IfsValue(s, kIfsA, 2)));
  EXPECT_EQ(std::string(text), "0.85000000000036");
  // The shorter Real48 mantissa leaves an error of about 3.6e-13, so the widened cell differs from
  // the double 0.85.
  EXPECT_NE(IfsValue(s, kIfsA, 2), static_cast<Ext>(0.85));
}

TEST(IfsTable, PresetsThatDoNotApplyLeaveTheTableAlone) {
  ProgramState s;
  LoadIfsPreset(s, 9);
  // Type 9 uses only rows 0 and 1, so this mark in row 5 would be lost if a later call cleared the
  // table. It has to follow the load, which zeroes that row.
  SetIfsValue(s, kIfsE, 5, -1.5_x);
  const IfsTable before = s.ifs;
  for (i16 type : {i16{8}, i16{1}, i16{107}, i16{110}}) {
    LoadEditorIfsPreset(s, type);
    EXPECT_EQ(s.ifs.cell, before.cell) << "editor " << type;
  }
  for (i16 type : {i16{107}, i16{108}, i16{0}, i16{11}}) {
    LoadIfsPreset(s, type);
    EXPECT_EQ(s.ifs.cell, before.cell) << "chooser " << type;
  }
  EXPECT_EQ(IfsValue(s, kIfsE, 5), -1.5_x);
}

TEST(IfsTable, LeafChooserSetIsReplacedByTheEditorSet) {
  ProgramState s;
  LoadIfsPreset(s, 10);
  EXPECT_EQ(s.ifs.cell[kIfsA][0], ToReal48(0.89_x));
  LoadEditorIfsPreset(s, 10);
  // The chooser set had filled row 0, which the editor set does not use.
  EXPECT_TRUE(RowIsZero(s, 0));
  EXPECT_EQ(s.ifs.cell[kIfsA][1], ToReal48(0.69485_x));
  EXPECT_EQ(s.ifs.cell[kIfsB][5], ToReal48(0.00009_x));
  EXPECT_EQ(s.ifs.cell[kIfsF][5], ToReal48(3.2696_x));
}

TEST(IfsTable, DragonAndTreeCells) {
  ProgramState s;
  LoadIfsPreset(s, 9);
  EXPECT_EQ(s.ifs.cell[kIfsF][1], ToReal48(8.095795_x));
  EXPECT_EQ(s.ifs.cell[kIfsE][0], ToReal48(-1.88229_x));
  LoadIfsPreset(s, 8);
  EXPECT_EQ(s.ifs.cell[kIfsB][4], ToReal48(0.001_x));
  EXPECT_EQ(s.ifs.cell[kIfsC][3], ToReal48(-0.42_x));
}

TEST(IfsTable, CellsRoundTripThroughTheSixByteReal) {
  ProgramState s;
  SetIfsValue(s, kIfsA, 0, 1.0_x);
  EXPECT_EQ(s.ifs.cell[kIfsA][0], (Real48{{0x81, 0, 0, 0, 0, 0}}));
  SetIfsValue(s, kIfsA, 0, 0.0_x);
  // Zero is stored as all zero bytes, which RowIsZero relies on.
  EXPECT_EQ(s.ifs.cell[kIfsA][0], Real48{});
  EXPECT_EQ(IfsValue(s, kIfsA, 0), 0.0_x);
  SetIfsValue(s, kIfsP, 5, -1.5_x);
  EXPECT_EQ(IfsValue(s, kIfsP, 5), -1.5_x);
}

}  // namespace
}  // namespace velomi
