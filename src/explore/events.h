// Event scripts for headless explorer runs: one event a line, `#` starts a comment.
//
//   wheel N X Y         N notches of the wheel at picture pixel (X, Y); N > 0 zooms in (-100..100, not 0)
//   drag X1 Y1 X2 Y2    a left drag from (X1, Y1) to (X2, Y2): the picture follows it
//   box X1 Y1 X2 Y2     a right drag: zooms into the box
//   key NAME            a key of the explorer's key table, by its script name (zoom-in, back, ...)
//   julia X Y           J and a click at (X, Y): the Julia set of that point becomes the picture
//   resize W H          the window's new size
//   drop FILE           a palette file dropped on the window (.map, .gpl or .pal)
//   wait                waits until the picture is exact, then writes it
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "explore/keys.h"
#include "platform/language.h"

namespace velomi::explore {

struct Event {
  enum class Type : std::uint8_t { kWheel, kDrag, kBox, kKey, kJulia, kResize, kDrop, kWait };
  Type type = Type::kWait;
  double a[4] = {0, 0, 0, 0};
  Action action = Action::kHome;  // kKey
  std::string file;               // kDrop
  int line = 0;
};

// The events of a script, or a ToolError "FILE:LINE: problem" (the text of `name` as given).
std::vector<Event> ParseEvents(std::string_view text, const std::string& name, Language language);

}  // namespace velomi::explore
