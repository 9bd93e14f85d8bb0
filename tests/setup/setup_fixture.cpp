/*
 * Fills a program state's catalogue for the setup tests and compares a real text screen with an
 * expected one. Coordinates start at 1, on 80 columns by 25 rows, and cell (x, y) is stored at (y
 * - 1) * 80 + (x - 1). A test paints an ExpectedScreen with Fill and Put, where later calls
 * overwrite earlier ones, and hands it to SameScreen.
 */
#include "setup/setup_fixture.h"

#include <sstream>

#include "support/expected_fields.h"

namespace velomi::test {

void FillBuiltInCatalogue(ProgramState& s) {
  // Titles run along the rows: k = 9 lands in column 1 of row 2, which leaves (2, 2) as the next
  // free cell.
  for (int k = 0; k < 10; ++k) s.catalogue[k % 4][k / 4].title = kBuiltInTitles[k];
  s.firstFreeColumn = 2;
  s.firstFreeRow = 2;
}

void AddSavedEntry(ProgramState& s, const std::string& title, const std::string& fileName) {
  CatalogueEntry& e = s.catalogue[s.firstFreeColumn][s.firstFreeRow];
  e.title = title;
  e.fileName = fileName;
  e.diskName = fileName;
  // After the built-in titles, two saved entries take (2, 2) and (3, 2), then the free cell wraps
  // to (0, 3).
  if (++s.firstFreeColumn == 4) {
    s.firstFreeColumn = 0;
    ++s.firstFreeRow;
  }
}

void ExpectedScreen::Fill(int x1, int y1, int x2, int y2, int attr) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) cells_[(y - 1) * 80 + (x - 1)] = {' ', static_cast<std::uint8_t>(attr)};
}

void ExpectedScreen::Put(int x, int y, std::string_view text, int attr) {
  for (char c : text) {
    cells_[(y - 1) * 80 + (x - 1)] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(attr)};
    ++x;
  }
}

::testing::AssertionResult SameScreen(const TextConsole& actual, const ExpectedScreen& expected) {
  std::ostringstream out;
  int differences = 0;
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      const auto& a = actual.At(x, y);
      const auto& e = expected.At(x, y);
      if (a.ch == e.ch && a.attr == e.attr) continue;
      // Differences past the twelfth are still counted, so the total in the message stays right.
      if (++differences <= 12)
        out << "\n  (" << x << "," << y << "): got '" << a.ch << "' attr " << int(a.attr) << ", expected '" << e.ch
            << "' attr " << int(e.attr);
    }
  }
  if (differences == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences << " cells differ:" << out.str();
}

std::string TextAt(const TextConsole& text, int x1, int x2, int y) {
  std::string t;
  for (int x = x1; x <= x2; ++x) t.push_back(static_cast<char>(text.At(x, y).ch));
  return t;
}

std::string ValueWindow(const TextConsole& text, int field) {
  std::string t = TextAt(text, 58, 74, 6 + 2 * field);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

}  // namespace velomi::test
