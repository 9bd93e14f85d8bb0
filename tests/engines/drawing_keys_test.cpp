// The key handling the attractor and IFS renderers share: one key code is consumed while drawing;
// a second one waiting ends the renderer and is left for the view loop.
#include <gtest/gtest.h>

#include <string>

#include "engines/attractor.h"
#include "engines/ifs_render.h"
#include "support/harness.h"

namespace velomi {
namespace {

TEST(DrawingKeys, RenderersConsumeOneCodeAndHandAWaitingOneToTheViewLoop) {
  const struct Renderer {
    const char* name;
    void (*render)(ProgramState&, Platform&, const ToolTable&);
    i16 type;
    i16 ProgramState::*count;  // the count a returning renderer leaves at 1
  } renderers[] = {
      {"attractor", RenderAttractor, 3, &ProgramState::counter},
      {"IFS", RenderIfs, 9, &ProgramState::auxCounter},
  };
  const struct Case {
    const char* script;
    int result;   // -1: the renderer returned; 0: it kept drawing until the script ran out
    int lastKey;  // as left by the renderer, or -1
    int nextKey;  // the key the view loop then reads, or -1
    Flag quit;
  } cases[] = {
      {"{poll:0}{up}", -1, 0, 72, 0},           // the arrow's code 72 is left waiting
      {"{poll:0}{left}", -1, 0, 75, 0},         // and 75
      {"{poll:0}x{poll:0}y", -1, 'x', 'y', 0},  // a second key waiting after the first
      {"{poll:0}x", 0, 'x', -1, 0},             // a single key is swallowed; drawing goes on
      {"{poll:0}q{space}", -1, -1, -1, 1},
      {"{poll:0}Q{space}", -1, -1, -1, 1},
      {"{poll:0}O{space}", -1, -1, -1, 1},
  };
  for (const Renderer& r : renderers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(r.name) + " " + c.script);
      test::Harness h(c.script, 10);
      test::SetStartDefaults(h.s);
      h.s.fractalType = r.type;
      h.io->InitGraph(2);
      EXPECT_EQ(h.Run(r.render), c.result);
      if (c.lastKey >= 0) {
        EXPECT_EQ(h.s.lastKey, c.lastKey);
      }
      EXPECT_EQ(h.s.quitToSetup, c.quit);
      if (c.result == -1 && !c.quit) {  // the setup screen uses the count for its own work
        EXPECT_EQ(h.s.*r.count, 1);
      }
      if (c.nextKey >= 0) {
        EXPECT_EQ(h.io->ReadKey(), c.nextKey);
      }
    }
  }
}

}  // namespace
}  // namespace velomi
