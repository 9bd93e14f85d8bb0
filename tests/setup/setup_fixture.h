// Shared test support for the setup screen, the choosers and the IFS code editor.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "core/program_state.h"
#include "platform/console.h"

namespace velomi::test {

// CP437 bytes of the texts the tests look for.
namespace cp {
inline constexpr char kHoejd[] = "H\x94jd";
inline constexpr char kAendraIfs[] =
    "\x8E"
    "ndra IFS-kod";
inline constexpr char kEnfaergad[] = "Enf\x84rgad";
inline constexpr char kVaerde[] = "V\x84rde";
}  // namespace cp

// Stores the ten built-in titles; the first free cell is (2, 2).
void FillBuiltInCatalogue(ProgramState& s);
// Lists a saved entry in the first free cell and advances it.
void AddSavedEntry(ProgramState& s, const std::string& title, const std::string& fileName);

// An expected text screen, built from positions and colours.
class ExpectedScreen {
 public:
  static int Attr(int background, int foreground) { return background * 16 + foreground; }
  void Fill(int x1, int y1, int x2, int y2, int attr);
  void Put(int x, int y, std::string_view text, int attr);
  const TextConsole::Cell& At(int x, int y) const { return cells_[(y - 1) * 80 + (x - 1)]; }

 private:
  std::array<TextConsole::Cell, 80 * 25> cells_{};
};

// Compares every cell (character and attribute); the failure lists the first differences.
::testing::AssertionResult SameScreen(const TextConsole& actual, const ExpectedScreen& expected);

// The characters of columns x1..x2 of row y.
std::string TextAt(const TextConsole& text, int x1, int x2, int y);
// The text of a setup value window (columns 58..74 of row 6 + 2 x field), trailing blanks removed.
std::string ValueWindow(const TextConsole& text, int field);

}  // namespace velomi::test
