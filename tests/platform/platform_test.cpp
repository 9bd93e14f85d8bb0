// The platform over a key script: line input, mode switching, program end and random numbers.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>

#include "support/harness.h"

namespace velomi {
namespace {

// Columns count from 1. The string keeps its blanks and is exactly `width` characters long, so an
// expected text must be padded to match.
std::string ScreenRow(const Platform& io, int row, int width) {
  std::string s;
  for (int x = 1; x <= width; ++x) s.push_back(static_cast<char>(io.text.At(x, row).ch));
  return s;
}

// The result is cut to 20 characters when the line ends, not while keys arrive: 22 letters and
// three backspaces leave 19, where cutting first would leave 17. The echo is not cut at 20, so the
// 25-letter case still shows its first 24 letters on the screen.
TEST(ReadLine, EchoesEditsAndCuts) {
  struct Case {
    const char* keys;
    const char* line;  // the result
    const char* echo;  // the first 24 cells of the screen row afterwards
  } cases[] = {
      {"abc{enter}", "abc", "abc"},
      {"ab{bs}c{enter}", "ac", "ac"},
      {"{bs}{bs}x{enter}", "x", "x"},
      {"-0.75{enter}", "-0.75", "-0.75"},
      {"a{left}b{del}{f1}{up}{enter}", "ab", "ab"},  // extended keys are not part of a line
      {"a{tab}{esc}{code:1}b{enter}", "ab", "ab"},   // nor control codes
      {"\xC3\xA4r{enter}", "\x84r", "\x84r"},        // code page 437 characters are
      {"{enter}", "", ""},
      {"abcdefghijklmnopqrstuvwxy{enter}", "abcdefghijklmnopqrst", "abcdefghijklmnopqrstuvwx"},
      {"abcdefghijklmnopqrstuv{bs}{bs}{bs}{enter}", "abcdefghijklmnopqrs", "abcdefghijklmnopqrs"},
  };
  for (const auto& c : cases) {
    // The extra z behind Enter shows where reading stops. Run gives -1 when the body returns by
    // itself, which tells a finished ReadLine from a run ended by the script.
    test::Harness h(std::string(c.keys) + "z");
    std::string line;
    EXPECT_EQ(h.Run([&](ProgramState&, Platform& io) { line = io.ReadLine(); }), -1) << c.keys;
    EXPECT_EQ(line, c.line) << c.keys;
    std::string echo = c.echo;
    // Padding with blanks also checks that erased characters are gone from the screen.
    echo.resize(24, ' ');
    EXPECT_EQ(ScreenRow(*h.io, 1, 24), echo) << c.keys;
    EXPECT_EQ(h.io->ReadKey(), 'z') << c.keys;  // Enter ends the line; later keys stay unread
  }
}

TEST(ReadLine, EchoesAtTheCursorInTheWindowColours) {
  // `{{` is one literal brace. Window column 3 is screen column 10 + 3 - 1 = 12, so the x lands on
  // 13 and the cursor on 14, both in screen columns. Background 1 and colour 14 give the attribute
  // 1 * 16 + 14 = 0x1E.
  test::Harness h("{{x{enter}");
  h.io->text.Window(10, 5, 30, 5);
  h.io->text.TextBackground(1);
  h.io->text.TextColor(14);
  h.io->text.GotoXY(3, 1);
  std::string line;
  h.Run([&](ProgramState&, Platform& io) { line = io.ReadLine(13); });
  EXPECT_EQ(line, "{x");
  EXPECT_EQ(h.io->text.At(12, 5).ch, '{');
  EXPECT_EQ(h.io->text.At(13, 5).ch, 'x');
  EXPECT_EQ(h.io->text.At(13, 5).attr, 0x1E);
  EXPECT_EQ(h.io->text.CursorColumn(), 14);
}

TEST(ReadLine, EndsTheRunWhenTheScriptIsUsedUp) {
  test::Harness h("ab");
  // Without Enter the read asks for a third key, and the run ends with code 0 instead of returning
  // -1.
  EXPECT_EQ(h.Run([](ProgramState&, Platform& io) { io.ReadLine(); }), 0);
}

TEST(Platform, GraphicsModeSwitching) {
  test::Harness h;
  EXPECT_FALSE(h.io->InGraphics());
  h.io->CloseGraph();  // never opened: nothing happens
  EXPECT_FALSE(h.io->InGraphics());
  h.io->InitGraph(4);
  EXPECT_TRUE(h.io->InGraphics());
  EXPECT_EQ(h.io->gfx.MaxX(), 1023);
  h.io->CloseGraph();
  EXPECT_FALSE(h.io->InGraphics());
  h.io->text.Write("x");
  h.io->TextMode();
  EXPECT_EQ(h.io->text.At(1, 1).ch, ' ');
  h.io->StopSound();
  EXPECT_EQ(h.io->StopSoundCount(), 1u);
}

TEST(Platform, ProgramEndAndRuntimeErrors) {
  test::Harness h;
  EXPECT_EQ(h.Run([](ProgramState&, Platform&) { EndProgram(0); }), 0);
  EXPECT_EQ(h.Run([](ProgramState&, Platform&) { EndProgram(3); }), 3);
  testing::internal::CaptureStderr();
  EXPECT_EQ(h.Run([](ProgramState&, Platform&) { RuntimeError(100); }), 100);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Runtime error 100\n");
}

TEST(Platform, RandomNumbersAreInRangeAndFollowTheSeed) {
  test::Harness a, b;
  // Both generators must be called in the same order, Random and then RandomInt, or the
  // comparisons would fall out of step.
  a.io->Seed(7);
  b.io->Seed(7);
  bool sawLow = false, sawHigh = false;
  int counts[16] = {};
  for (int i = 0; i < 4000; ++i) {
    const double r = a.io->Random();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    ASSERT_EQ(r, b.io->Random());
    sawLow |= r < 0.01;
    sawHigh |= r > 0.99;
    const int n = a.io->RandomInt(16);
    ASSERT_GE(n, 0);
    ASSERT_LT(n, 16);
    ASSERT_EQ(n, b.io->RandomInt(16));
    ++counts[n];
  }
  EXPECT_TRUE(sawLow && sawHigh);
  for (int c : counts) EXPECT_GT(c, 150);  // every value turns up (expected 250 each)
  // An empty range gives 0.
  EXPECT_EQ(a.io->RandomInt(0), 0);
}

}  // namespace
}  // namespace velomi
