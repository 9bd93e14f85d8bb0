#include "colour/rotation.h"

#include <gtest/gtest.h>

#include <string>

#include "support/harness.h"

namespace velomi {
namespace {

using test::Harness;

// A palette in which every entry and every channel differs.
PaletteStore Distinct() {
  PaletteStore p;
  for (int i = 0; i < 256; ++i) {
    p.red[i] = static_cast<u8>(i);
    p.green[i] = static_cast<u8>(255 - i);
    p.blue[i] = static_cast<u8>((i * 7) % 256);
  }
  return p;
}

// The store after `steps` steps: colours 1..255 form one cycle, colour 0 stays.
PaletteStore Rotated(const PaletteStore& p, int steps) {
  PaletteStore r = p;
  for (int i = 1; i <= 255; ++i) {
    const int from = 1 + (i - 1 + steps) % 255;
    r.red[i] = p.red[from];
    r.green[i] = p.green[from];
    r.blue[i] = p.blue[from];
  }
  return r;
}

bool SameStore(const PaletteStore& a, const PaletteStore& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

std::string Polled(long polls, const std::string& key) { return "{poll:" + std::to_string(polls) + "}" + key; }

struct Rotation {
  int steps;
  std::uint64_t delay;
};

// Runs one rotation over a distinct palette and returns the steps it took and the pauses.
Rotation Rotate(Harness& h) {
  h.s.palette = Distinct();
  const std::uint64_t delayBefore = h.frontEnd->DelayTotal();
  const std::uint64_t retracesBefore = h.frontEnd->Retraces();
  EXPECT_EQ(h.Run(RotatePalette), -1);
  const int steps = static_cast<int>(h.frontEnd->Retraces() - retracesBefore);
  EXPECT_TRUE(SameStore(h.s.palette, Rotated(Distinct(), steps))) << steps << " steps";
  for (int i = 0; i < 256; ++i) {  // the registers show the store
    const DacEntry& d = h.io->gfx.Dac()[static_cast<std::size_t>(i)];
    EXPECT_TRUE(d.red == h.s.palette.red[i] && d.green == h.s.palette.green[i] && d.blue == h.s.palette.blue[i]) << i;
  }
  return {steps, h.frontEnd->DelayTotal() - delayBefore};
}

TEST(RotatePalette, StepsUntilLowerCaseQ) {
  const struct {
    std::string script;
    int steps;
  } cases[] = {
      {Polled(0, "q"), 1},                                       // q at once still leaves one step
      {Polled(254, "q"), 255},                                   // a whole cycle
      {Polled(0, "Q") + Polled(0, "q"), 2},                      // Q is read and does nothing
      {Polled(2, "x") + Polled(3, "{up}") + Polled(0, "q"), 9},  // an extended key is two reads
  };
  for (const auto& c : cases) {
    Harness h(c.script, 1000);
    h.s.lastKey = 'c';
    h.s.zoomAccepted = 1;
    const Rotation r = Rotate(h);
    EXPECT_EQ(r.steps, c.steps) << c.script;
    EXPECT_EQ(h.s.lastKey, 'q');
    EXPECT_EQ(h.s.zoomAccepted, 0);
  }
  // After a whole cycle every colour is back in its place.
  EXPECT_TRUE(SameStore(Rotated(Distinct(), 255), Distinct()));
}

TEST(RotatePalette, DigitsSetThePauseFromTheNextStep) {
  const struct {
    char key;
    int pause;
  } speeds[] = {{'1', 280}, {'2', 240}, {'3', 200}, {'4', 160}, {'5', 120}, {'6', 80},
                {'7', 40},  {'8', 20},  {'9', 10},  {'0', 0},   {'a', 180}, {'Q', 180}};
  for (const auto& sp : speeds) {
    // One step at the start speed, then two at the new one.
    Harness h(Polled(0, std::string(1, sp.key)) + Polled(1, "q"));
    const Rotation r = Rotate(h);
    EXPECT_EQ(r.steps, 3);
    EXPECT_EQ(r.delay, 180u + 2u * static_cast<unsigned>(sp.pause)) << sp.key;
  }
}

TEST(RotatePalette, EveryCallStartsAtTheStartSpeed) {
  Harness h(Polled(0, "9") + Polled(0, "q"));
  EXPECT_EQ(Rotate(h).delay, 180u + 10u);
  h.Keys(Polled(0, "q"));
  EXPECT_EQ(Rotate(h).delay, 180u);
}

TEST(RotatePalette, WaitsForOneRetracePerStep) {
  Harness h(Polled(9, "q"));
  const Rotation r = Rotate(h);
  EXPECT_EQ(r.steps, 10);
  EXPECT_EQ(h.frontEnd->Retraces(), 10u);
  EXPECT_EQ(h.frontEnd->KeyPressedTests(), 10u);  // the keyboard is looked at once a step
}

}  // namespace
}  // namespace velomi
