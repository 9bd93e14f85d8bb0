// Every text the program shows, one table per language (code page 437). The program's own texts are
// the Swedish ones; the English table gives each text in the same place and no longer than the room
// it has there (tests/core/texts_test.cpp checks both). Code reads the table of the run through
// `Text(io)` and writes no text of its own.
//
// Only what is shown is translated. Data keeps the Swedish program's texts in every language: the
// catalogue holds the built-in kinds' own titles (core/kinds.h) and a title typed by the user stays
// as typed; only where a built-in cell is shown does its title come from `Text(io)` (ShownTitle).
#pragma once

#include <functional>
#include <string_view>

#include "platform/language.h"
#include "platform/platform.h"

namespace velomi {

// The texts of the layers of src/host/ (the status strip and whatever else a host layer shows
// beside the program's screen), in the same form: a member here, its Swedish and English text in
// texts.cpp and a line in ForEachText.
struct HostTexts {};

struct Texts {
  // Setup screen (text mode; columns and rows counted from 1).
  const char* banner;           // column 42 of row 25, at most 37 characters
  const char* titleBar;         // column 3 of row 3, the 76 columns of the main area
  const char* helpFooter;       // column 4 of row 23
  const char* quitFooter;       // column 4 of row 24
  const char* fieldLabels[9];   // column 7 of row 6 + 2 x field, before the value window
  const char* changeIfsCode;    // field 4's value for the IFS types, in the value window
  const char* insidePlain[3];   // insideMethod 1..3, written into a cleared value window
  const char* insidePadded[3];  // the same, blank-padded to one length, written over a label
  const char* outsidePlain[4];  // outsideMethod 1..4
  const char* outsidePadded[4];
  // Hints at column 52 of row 23, written over one another without clearing: each is long enough
  // to cover what any other leaves visible. Characters 27 and 26 are the left and right arrows.
  const char* hintEnter;
  const char* hintArrowsShort;
  const char* hintArrowsLong;
  const char* hintNone;

  // The built-in kinds' titles as shown (chooser grid and field 0), type k at index k - 1; the
  // Swedish ones are the catalogue's own.
  const char* builtInTitles[10];

  // IFS code editor.
  const char* editorHeader;  // column 3 of row 5, each letter over its grid column
  const char* editorFooter;  // column 3 of row 24

  // Overlay panels (graphics, 8 x 8 font).
  const char* infoMaxIterations;  // followed by the number
  const char* infoTopLeft;
  const char* infoBottomRight;
  const char* helpLines[3];
  const char* saveAsPrompt;
  const char* paletteNamePrompt;
  const char* saveFailed;  // the box after a save that could not be written

  HostTexts host;
};

// The table of a language; `OwnTexts()` is the Swedish program's own.
const Texts& TextsFor(Language language);
inline const Texts& OwnTexts() { return TextsFor(Language::kSwedish); }

// The texts of the run.
inline const Texts& Text(const Platform& io) { return TextsFor(io.language()); }

// Every text of a table with a name for it ("fieldLabels[4]"), for the checks that hold for all.
void ForEachText(const Texts& texts, const std::function<void(std::string_view name, std::string_view text)>& visit);

}  // namespace velomi
