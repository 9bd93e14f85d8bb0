// The tools the escape-time renderer calls from its key table.
//
// The table holds the program's own tools. It can be replaced as a whole, so that the renderer's
// flag protocol (restarts, continuing, stopping) can be driven by tools of a test's own making.
#pragma once

#include <functional>

#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

struct EscapeTimeTools {
  using Tool = std::function<void(ProgramState&, Platform&)>;
  Tool zoom;       // z, Z
  Tool rotate;     // c, C
  Tool loadName;   // l, L: the name entry box in palette mode
  Tool toSetup;    // o, O, q, Q
  Tool pickJulia;  // j, J
  Tool info;       // i, I
  Tool help;       // h, H
  Tool save;       // s, S
};

// The program's own tools.
EscapeTimeTools DefaultEscapeTimeTools();

// The table in use.
EscapeTimeTools& EscapeTimeToolTable();

}  // namespace velomi
