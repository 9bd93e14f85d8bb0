// The renderers with pixels computed ahead, by the scan alone (one render thread) and on several
// threads, against the per-pixel reference renderers: the same screen, the same state, the same
// keys read and polls made, after complete pictures and after keys, restarts, picks and program
// ends at chosen pixels (inside the small first chunks, at the ends of chunks, which are the ends of
// the runs the scan puts without writing the fields).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/startup.h"
#include "engines/escape_time.h"
#include "engines/newton.h"
#include "engines/parallel_state_diff.h"
#include "engines/pixel_engine.h"
#include "engines/render_threads.h"
#include "support/harness.h"

namespace velomi {
namespace {

using Setup = std::function<void(ProgramState&)>;
using Renderer = void (*)(ProgramState&, Platform&, const ToolTable&);

struct Outcome {
  int exit = 0;
  std::vector<std::uint8_t> screen;
  ProgramState s;
  std::uint64_t stopSounds = 0;
  std::uint64_t keysRead = 0;
  std::uint64_t keyTests = 0;
  std::uint64_t jobs = 0;  // work ahead started by the engines
};

// The per-pixel reference renderers instead of a thread count.
constexpr int kReference = 0;

// Sets the render thread count (or the reference) for one run, then puts back the count every test
// is pinned to.
struct ThreadSetting {
  explicit ThreadSetting(int threads) {
    SetPerPixelReference(threads == kReference);
    SetRenderThreads(threads);
  }
  ~ThreadSetting() {
    SetPerPixelReference(false);
    SetRenderThreads(test::kTestThreads);
  }
};

Outcome RunWith(int threads, Renderer renderer, const Setup& setup, const std::string& script, long patience,
                const ToolTable& tools) {
  ThreadSetting setting(threads);
  const std::uint64_t jobsBefore = EngineJobsStarted();
  test::Harness h(script, patience);
  h.tools = tools;
  test::SetStartDefaults(h.s);
  setup(h.s);
  h.io->InitGraph(2);
  Outcome o;
  o.exit = h.Run(renderer);
  o.screen = h.io->gfx.Pixels();
  o.s = h.s;
  o.stopSounds = h.io->StopSoundCount();
  o.keysRead = h.frontEnd->KeysRead();
  o.keyTests = h.frontEnd->KeyPressedTests();
  o.jobs = EngineJobsStarted() - jobsBefore;
  return o;
}

std::size_t DifferentPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return SIZE_MAX;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// Runs the per-pixel reference renderer, the engine on one, two and eight threads, and compares
// everything observable. Returns the reference outcome for further checks.
Outcome ExpectSameRuns(Renderer renderer, const Setup& setup, const std::string& script = "",
                       long patience = ScriptedFrontEnd::kDefaultPatience, const ToolTable& tools = ProgramTools()) {
  const Outcome seq = RunWith(kReference, renderer, setup, script, patience, tools);
  // The reference computes every pixel itself.
  EXPECT_EQ(seq.jobs, 0u);
  // Two threads have the smallest ring (8 chunks), where chunks the scan computed itself most often
  // hold up the slots of later ones.
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const Outcome par = RunWith(threads, renderer, setup, script, patience, tools);
    EXPECT_EQ(seq.exit, par.exit);
    EXPECT_EQ(DifferentPixels(seq.screen, par.screen), 0u);
    EXPECT_EQ(test::StateDiff::Of(seq.s, par.s), "");
    EXPECT_EQ(seq.stopSounds, par.stopSounds);
    EXPECT_EQ(seq.keysRead, par.keysRead);
    EXPECT_EQ(seq.keyTests, par.keyTests);
    if (seq.keyTests > 0) {
      EXPECT_GT(par.jobs, 0u);
    }
  }
  return seq;
}

void View(ProgramState& s, i16 type, i16 width, i16 height, double left, double top, double step, i16 maxIter,
          u8 inside, u8 outside) {
  s.fractalType = type;
  s.width = width;
  s.height = height;
  s.left = left;
  s.top = top;
  s.step = step;
  s.maxIter = maxIter;
  s.insideMethod = inside;
  s.outsideMethod = outside;
}

struct PictureCase {
  const char* name;
  Setup setup;
};

// Every escape-time type, every inside and outside method (and unknown ones), a deep zoom, limits
// that make the count wrap, and picture sizes at and below 2 and negative.
const std::vector<PictureCase>& EscapePictures() {
  static const std::vector<PictureCase> cases = {
      {"mandelbrot", [](ProgramState& s) { View(s, 1, 160, 120, -2.5, 1.875, 0.03125, 69, 1, 1); }},
      {"mandelbrot 101 with a start value",
       [](ProgramState& s) {
         View(s, 101, 150, 110, -2.2, 1.4, 0.025, 80, 2, 3);
         s.paramRe = 0.1;
         s.paramIm = -0.05;
       }},
      {"julia",
       [](ProgramState& s) {
         View(s, 2, 130, 100, -2, 1.5, 0.03, 90, 3, 4);
         s.paramRe = -0.5;
         s.paramIm = 0.3;
         s.cRe = 0.7;  // not used before a pick
       }},
      {"julia 102 after a pick",
       [](ProgramState& s) {
         View(s, 102, 120, 90, -1.8, 1.3, 0.03, 120, 0, 2);
         s.juliaPicked = 1;
         s.cRe = -0.12;
         s.cIm = 0.75;
       }},
      {"dubbelhelix", [](ProgramState& s) { View(s, 5, 140, 100, -1, 1.2, 0.02, 60, 1, 1); }},
      {"dubbelhelix 105", [](ProgramState& s) { View(s, 105, 120, 90, -0.5, 1.0, 0.02, 100, 2, 7); }},
      {"deep zoom", [](ProgramState& s) { View(s, 1, 96, 72, -0.7436447860, 0.1318252536, 2e-8, 1000, 3, 3); }},
      {"methods 3 and 1", [](ProgramState& s) { View(s, 1, 100, 80, -2.5, 1.875, 0.04, 50, 3, 1); }},
      {"count wraps round", [](ProgramState& s) { View(s, 1, 6, 4, -2.5, 1.875, 0.5, -3, 1, 1); }},
      {"one pixel", [](ProgramState& s) { View(s, 1, 1, 1, -2.5, 1.875, 0.5, 69, 1, 1); }},
      {"two by two", [](ProgramState& s) { View(s, 2, 2, 2, -2.5, 1.875, 0.5, 69, 1, 3); }},
      {"odd and negative sizes", [](ProgramState& s) { View(s, 1, 37, -4, -2.5, 1.875, 0.05, 69, 1, 1); }},
      {"zero size", [](ProgramState& s) { View(s, 5, 0, 0, -2.5, 1.875, 0.05, 69, 1, 1); }},
  };
  return cases;
}

TEST(ParallelEscapeTime, PicturesEqualTheSequentialOnes) {
  for (const PictureCase& c : EscapePictures()) {
    SCOPED_TRACE(c.name);
    const Outcome seq = ExpectSameRuns(DrawEscapeTime, c.setup);
    EXPECT_EQ(seq.stopSounds, 1u);
  }
}

TEST(ParallelEscapeTime, FullSizeDefaultPictureEqualsTheSequentialOne) {
  const Outcome seq = ExpectSameRuns(DrawEscapeTime, [](ProgramState&) {});
  EXPECT_EQ(seq.s.pass, 4);
}

// 160 x 120: four passes of 4800 pixels; chunks of 2, 4, 8, ... 1024 pixels from the start of the
// work ahead (scan pixels 0-1, 2-5, 6-13, ..., 510-1021, 1022-2045, 2046-3069, ...).
void Standard(ProgramState& s) { View(s, 1, 160, 120, -2.5, 1.875, 0.03125, 69, 3, 3); }

// Pixels at which keys are tested: inside and at both ends of the first chunks, of full chunks, of
// passes, and the last pixel.
const std::vector<int>& KeyPixels() {
  static const std::vector<int> pixels = {0,    1,    2,    3,    5,    6,     7,     13,   14,   29,
                                          30,   61,   62,   500,  1021, 1022,  1023,  1024, 1025, 2045,
                                          2046, 2047, 4799, 4800, 9999, 14400, 17000, 19199};
  return pixels;
}

TEST(ParallelEscapeTime, StateAfterAKeyAtAnyPixelEqualsTheSequentialOne) {
  for (int n : KeyPixels()) {
    SCOPED_TRACE(n);
    // An unlisted key stops the drawing.
    ExpectSameRuns(DrawEscapeTime, Standard, "{poll:" + std::to_string(n) + "}x");
  }
}

TEST(ParallelEscapeTime, ProgramEndWhileDrawingLeavesTheSameState) {
  for (long patience : {0L, 1L, 3L, 6L, 13L, 1022L, 1024L, 7000L}) {
    SCOPED_TRACE(patience);
    const Outcome seq = ExpectSameRuns(DrawEscapeTime, Standard, "", patience);
    EXPECT_EQ(seq.exit, 0);
  }
}

TEST(ParallelEscapeTime, ContinuingAfterKeysGoesOnFromTheSamePixel) {
  // With the info panel flag set the first unlisted key only clears it; the drawing goes on.
  ExpectSameRuns(
      DrawEscapeTime,
      [](ProgramState& s) {
        Standard(s);
        s.infoShown = 1;
      },
      "{poll:100}x{poll:3000}x");
}

TEST(ParallelEscapeTime, RestartsAndPicksWhileDrawingEqualTheSequentialOnes) {
  const std::vector<std::string> scripts = {
      "{poll:600}zZ{enter}{poll:3000}x{poll:2000}x",        // a zoom accepted while drawing
      "{poll:600}zZ{enter}{poll:10}zZ{enter}{poll:5000}x",  // two nested restarts
      "{poll:700}j{space}{poll:1500}x{poll:100}x",          // a Julia pick
      "{poll:900}j{space}{poll:800}zZ{enter}{poll:300}x",   // a pick, then a zoom in the Julia picture
      "{poll:1200}z{esc}{poll:1200}x",                      // a zoom box left without a change
      // Restarts within the first small chunks of the pictures they start.
      "{poll:600}zZ{enter}{poll:1}zZ{enter}{poll:0}zZ{enter}{poll:6}zZ{enter}{poll:13}x",
      "{poll:2}j{space}{poll:5}j{space}{poll:1}x{poll:2}x",
  };
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    const Outcome seq = ExpectSameRuns(DrawEscapeTime, Standard, script, 20000);
    // The tools did their part: a zoom changes the region, a pick the type.
    EXPECT_TRUE(script.find("{enter}") == std::string::npos || seq.s.step != 0.03125);
    EXPECT_TRUE(script.find('j') == std::string::npos || seq.s.fractalType == 2);
  }
}

// Tools of the test's own making that change the view without a restart: the pixels after them
// must follow the new view, as the sequential renderer's do.
TEST(ParallelEscapeTime, ViewChangedByAToolWithoutRestartIsFollowed) {
  ToolTable tools = ProgramTools();
  tools.rotate = [](ProgramState& s, Platform&) {
    s.step *= 0.75;
    s.maxIter = static_cast<i16>(s.maxIter + 7);
    s.outsideMethod = 1;
  };
  ExpectSameRuns(DrawEscapeTime, Standard, "{poll:1500}c{poll:2100}c{poll:30}c{poll:4000}x",
                 ScriptedFrontEnd::kDefaultPatience, tools);
}

TEST(ParallelEscapeTime, LeavingForTheSetupScreenEqualsTheSequentialRun) {
  // The setup screen changes the picture; the renderer returns (or restarts once for a pending
  // Julia pick, which the restart test runs before the setup test).
  ToolTable tools = ProgramTools();
  tools.toSetup = [](ProgramState& s, Platform&) {
    s.fractalType = 2;
    s.width = 90;
    s.height = 70;
    s.step = 0.05;
  };
  ExpectSameRuns(DrawEscapeTime, Standard, "{poll:2500}o", ScriptedFrontEnd::kDefaultPatience, tools);
  ExpectSameRuns(
      DrawEscapeTime,
      [](ProgramState& s) {
        Standard(s);
        s.juliaPicked = 1;
      },
      "{poll:2500}o{poll:1000}x", 20000, tools);
}

void NewtonView(ProgramState& s, i16 width, i16 height, double left, double top, double step) {
  s.fractalType = 6;
  s.width = width;
  s.height = height;
  s.left = left;
  s.top = top;
  s.step = step;
}

TEST(ParallelNewton, PicturesEqualTheSequentialOnes) {
  const std::vector<PictureCase> cases = {
      {"default region", [](ProgramState& s) { NewtonView(s, 200, 150, -2.5, 1.875, 0.025); }},
      {"near the origin", [](ProgramState& s) { NewtonView(s, 64, 48, -0.1, 0.075, 0.003125); }},
      {"small sizes", [](ProgramState& s) { NewtonView(s, 3, 1, -2.5, 1.875, 0.5); }},
      {"negative size", [](ProgramState& s) { NewtonView(s, -7, 9, -2.5, 1.875, 0.3); }},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameRuns(RenderNewton, c.setup);
  }
}

void NewtonStandard(ProgramState& s) { NewtonView(s, 160, 120, -2.5, 1.875, 0.03125); }

TEST(ParallelNewton, KeysRestartsAndProgramEndsEqualTheSequentialRuns) {
  for (long patience : {0L, 1L, 2L, 5L, 6L, 14L, 1021L, 1022L, 1023L, 1024L, 2046L, 6000L, 17000L}) {
    SCOPED_TRACE(patience);
    ExpectSameRuns(RenderNewton, NewtonStandard, "", patience);
  }
  const std::vector<std::string> scripts = {
      "{poll:500}x{poll:2000}q",                        // a key that is swallowed, then leaving
      "{poll:800}zZ{enter}{poll:3000}i{esc}{poll:5}q",  // a zoom restart, the info panel
      "{poll:1100}zZ{enter}{poll:10}zZ{enter}",         // two restarts, then the program ends
      "{poll:3}zZ{enter}{poll:1}zZ{enter}{poll:0}x{poll:13}zZ{enter}{poll:2}q",  // in the first chunks
  };
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    ExpectSameRuns(RenderNewton, NewtonStandard, script, 30000);
  }
}

}  // namespace
}  // namespace velomi
