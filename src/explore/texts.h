// The explorer's texts, one table per language.
#pragma once

#include <string>

#include "platform/language.h"

namespace velomi::explore {

struct ExploreTexts {
  const char* tooDeep;       // the zoom stopped where doubles end (or where the deep engine does)
  const char* nowDeep;       // the zoom went below the doubles' range: the deep engine draws
  const char* written;       // {0}: a file written
  const char* notWritten;    // {0}: a file that could not be written
  const char* noPalettes;    // no palette file in the folder
  const char* noPalette;     // a dropped file that is no palette
  const char* paletteShown;  // {0}: the palette's name
  const char* notPlane;      // a zoom or move on an attractor or IFS picture
  const char *kind, *centre, *magnification, *limit, *automatic, *manual, *inside, *outside, *palette, *progress, *rate,
      *exact, *refining, *depth, *engine, *exactEngine, *deepEngine, *help, *keys, *gestures, *closeHelp, *cycling,
      *palettes;
  // Event scripts.
  const char* unknownEvent;  // {0}: the word
  const char* badNumbers;    // {0}: the event
  const char* unknownKey;    // {0}: the name
  const char* outOfPicture;  // {0}: the event
  const char* cannotRead;    // {0}: the file
  const char* needsEvents;   // --headless without --events
  const char* notAFolder;    // {0}: the --out folder
  const char* usage;
  const char* noWindow;  // no window could be opened
};

const ExploreTexts& Texts(Language language);

// `pattern` with {0} replaced by `arg`.
std::string Fill(const char* pattern, const std::string& arg);

}  // namespace velomi::explore
