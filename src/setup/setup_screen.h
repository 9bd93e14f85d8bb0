// The setup screen.
#pragma once

#include <cstddef>
#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// Where the screen's texts stand (columns and rows counted from 1).
namespace setup_layout {
constexpr int kBannerColumn = 42, kBannerRow = 25;
constexpr std::size_t kBannerRoom = 37;
constexpr int kTitleBarColumn = 3, kTitleBarRow = 3;
constexpr int kFooterColumn = 4, kHelpFooterRow = 23, kQuitFooterRow = 24;
constexpr int kLabelColumn = 7;
// The value window of each field: columns kValueFirst..kValueLast of the field's row.
constexpr int kValueFirst = 58;
constexpr int kValueLast = 74;
constexpr std::size_t kValueRoom = kValueLast - kValueFirst + 1;
constexpr int kHintColumn = 52, kHintRow = 23;
// The main area, cleared to black: columns 3..78, rows 2..24.
constexpr int kMainLastColumn = 78;
constexpr int FieldRow(int field) { return 6 + 2 * field; }
}  // namespace setup_layout

// Shows the setup screen until Space or Q (ends the program). Returns after Space, with the picture
// width the screen was last started with: the caller's graphics start keeps the plane width over
// a changed number of pixels from it.
i16 RunSetupScreen(ProgramState& s, Platform& io);

// The field under a text-screen cell (column, row, from 1) of the setup screen: its index, and
// whether the cell is in its value window; false when no field of 0..lastField is there.
bool SetupFieldAt(const ProgramState& s, int column, int row, int& field, bool& onValue);

}  // namespace velomi
