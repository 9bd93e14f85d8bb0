#include "engines/ifs_table.h"

namespace velomi {

void ClearIfsTable(ProgramState& s) { (void)s; }

void LoadIfsPreset(ProgramState& s, i16 type) {
  (void)s;
  (void)type;
}

void LoadEditorIfsPreset(ProgramState& s, i16 type) {
  (void)s;
  (void)type;
}

Ext IfsValue(const ProgramState& s, int column, int row) {
  (void)s;
  (void)column;
  (void)row;
  return 0;
}

void SetIfsValue(ProgramState& s, int column, int row, Ext value) {
  (void)s;
  (void)column;
  (void)row;
  (void)value;
}

}  // namespace velomi
