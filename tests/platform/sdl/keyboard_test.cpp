// The PC key codes, through SDL's event queue into the window front end.
#include <string>
#include <vector>

#include "sdl_test_support.h"

namespace velomi::sdl::test {
namespace {

std::string Bytes(std::initializer_list<int> codes) {
  std::string out;
  for (int c : codes) out.push_back(static_cast<char>(c));
  return out;
}

struct KeyCase {
  const char* name;
  SDL_Keycode key;
  std::uint16_t modifiers;
  std::string expected;
};

TEST(WindowKeyboard, KeyPressesGiveTheirPcCodes) {
  const std::vector<KeyCase> cases = {
      {"Enter", SDLK_RETURN, KMOD_NONE, Bytes({13})},
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, Bytes({13})},
      {"Backspace", SDLK_BACKSPACE, KMOD_NONE, Bytes({8})},
      {"Tab", SDLK_TAB, KMOD_NONE, Bytes({9})},
      {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, Bytes({0, 15})},
      {"Esc", SDLK_ESCAPE, KMOD_NONE, Bytes({27})},
      {"Ctrl+A", SDLK_a, KMOD_LCTRL, Bytes({1})},
      {"Ctrl+C", SDLK_c, KMOD_RCTRL, Bytes({3})},
      {"Ctrl+Z", SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, Bytes({26})},
      {"Alt+A", SDLK_a, KMOD_LALT, Bytes({0, 30})},
      {"Alt+X", SDLK_x, KMOD_LALT, Bytes({0, 45})},
      {"Alt+M", SDLK_m, KMOD_RALT, Bytes({0, 50})},
      {"Up", SDLK_UP, KMOD_NONE, Bytes({0, 72})},
      {"Down", SDLK_DOWN, KMOD_NONE, Bytes({0, 80})},
      {"Left", SDLK_LEFT, KMOD_NONE, Bytes({0, 75})},
      {"Right", SDLK_RIGHT, KMOD_NONE, Bytes({0, 77})},
      {"Home", SDLK_HOME, KMOD_NONE, Bytes({0, 71})},
      {"End", SDLK_END, KMOD_NONE, Bytes({0, 79})},
      {"PgUp", SDLK_PAGEUP, KMOD_NONE, Bytes({0, 73})},
      {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, Bytes({0, 81})},
      {"Ins", SDLK_INSERT, KMOD_NONE, Bytes({0, 82})},
      {"Del", SDLK_DELETE, KMOD_NONE, Bytes({0, 83})},
      {"Shift+Up keeps its code", SDLK_UP, KMOD_LSHIFT, Bytes({0, 72})},
      {"Ctrl+Left", SDLK_LEFT, KMOD_LCTRL, Bytes({0, 115})},
      {"Ctrl+Right", SDLK_RIGHT, KMOD_LCTRL, Bytes({0, 116})},
      {"Ctrl+PgUp", SDLK_PAGEUP, KMOD_LCTRL, Bytes({0, 132})},
      {"Ctrl+Home", SDLK_HOME, KMOD_LCTRL, Bytes({0, 119})},
      {"Alt+Up", SDLK_UP, KMOD_LALT, Bytes({0, 152})},
      {"Alt+Del", SDLK_DELETE, KMOD_LALT, Bytes({0, 163})},
      {"keypad 8, Num Lock off", SDLK_KP_8, KMOD_NONE, Bytes({0, 72})},
      {"keypad 3, Num Lock off", SDLK_KP_3, KMOD_NONE, Bytes({0, 81})},
      {"keypad 8, Num Lock on (its digit comes as text)", SDLK_KP_8, KMOD_NUM, ""},
      {"F1", SDLK_F1, KMOD_NONE, Bytes({0, 59})},
      {"F10", SDLK_F10, KMOD_NONE, Bytes({0, 68})},
      {"F11", SDLK_F11, KMOD_NONE, Bytes({0, 133})},
      {"F12", SDLK_F12, KMOD_NONE, Bytes({0, 134})},
      {"Shift+F1", SDLK_F1, KMOD_RSHIFT, Bytes({0, 84})},
      {"Shift+F12", SDLK_F12, KMOD_LSHIFT, Bytes({0, 136})},
      {"Ctrl+F1", SDLK_F1, KMOD_LCTRL, Bytes({0, 94})},
      {"Ctrl+F10", SDLK_F10, KMOD_LCTRL, Bytes({0, 103})},
      {"Alt+F1", SDLK_F1, KMOD_LALT, Bytes({0, 104})},
      {"Alt+F11", SDLK_F11, KMOD_LALT, Bytes({0, 139})},
      {"a plain letter comes as text only", SDLK_a, KMOD_NONE, ""},
      {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, ""},
      {"PrintScreen is the window's own", SDLK_PRINTSCREEN, KMOD_NONE, ""},
      {"Alt+Enter is the window's own", SDLK_RETURN, KMOD_LALT, ""},
  };
  TempFolder folder;  // PrintScreen writes there
  Window w;
  for (const KeyCase& c : cases) {
    Window::KeyDown(c.key, c.modifiers);
    EXPECT_EQ(w.ReadUpTo('~'), c.expected) << c.name;
  }
}

TEST(WindowKeyboard, TypedTextGivesCodePage437Bytes) {
  Window w;
  Window::Text("\xC3\xA4");  // ä
  EXPECT_EQ(w.ReadUpTo('~'), Bytes({132}));
  Window::Text("\xC3\xA5\xC3\xA4\xC3\xB6\xC3\x85\xC3\x84\xC3\x96");  // åäöÅÄÖ
  EXPECT_EQ(w.ReadUpTo('~'), Bytes({134, 132, 148, 143, 142, 153}));
  Window::Text(
      "a\xE2\x82\xAC"
      "B 1");  // "a€B 1": the euro sign has no byte
  EXPECT_EQ(w.ReadUpTo('~'), "aB 1");
  Window::Text("\xE2\x98\xBA");  // ☺ is the glyph of byte 1, which is a control code as a key
  EXPECT_EQ(w.ReadUpTo('~'), "");
}

TEST(WindowKeyboard, TextOfAnAltOrCtrlCombinationIsNotTypedToo) {
  Window w;
  Window::KeyDown(SDLK_x, KMOD_LALT);
  Window::Text("x");
  Window::KeyUp(SDLK_x, KMOD_LALT);
  Window::KeyDown(SDLK_x, KMOD_NONE);  // a later plain x is typed again
  Window::Text("x");
  EXPECT_EQ(w.ReadUpTo('~'), Bytes({0, 45, 'x'}));
}

TEST(WindowKeyboard, ShiftStateIsLive) {
  Window w;
  Window::KeyDown(SDLK_LSHIFT, KMOD_LSHIFT);
  Window::KeyDown(SDLK_UP, KMOD_LSHIFT);
  EXPECT_EQ(w.frontEnd->ReadKey(), 0);
  EXPECT_EQ(w.frontEnd->ReadKey(), 72);
  EXPECT_TRUE(w.io->ShiftHeld());  // while handling the arrow
  Window::KeyUp(SDLK_UP, KMOD_LSHIFT);
  Window::KeyUp(SDLK_LSHIFT, KMOD_NONE);
  EXPECT_FALSE(w.io->ShiftHeld());
  Window::KeyDown(SDLK_RSHIFT, KMOD_RSHIFT);
  EXPECT_TRUE(w.io->ShiftHeld());
}

TEST(WindowKeyboard, AnExtendedKeyIsPendingBetweenItsTwoBytes) {
  Window w;
  Window::KeyDown(SDLK_F12);
  EXPECT_EQ(w.frontEnd->ReadKey(), 0);
  EXPECT_TRUE(w.frontEnd->KeyPressed());
  EXPECT_EQ(w.frontEnd->ReadKey(), 134);
}

TEST(WindowKeyboard, KeyPressedSeesAPushedKeyWithoutWaiting) {
  Window w;
  Window::Text("k");
  bool seen = false;
  for (int i = 0; i < 200 && !seen; ++i) {
    seen = w.frontEnd->KeyPressed();
    if (!seen) SDL_Delay(1);
  }
  ASSERT_TRUE(seen);
  EXPECT_EQ(w.frontEnd->ReadKey(), 'k');
}

// Key tests made in bulk stop before a test that looks at the events, so a pushed key is still seen
// within the usual number of tests, and never while a key or a scan code waits.
TEST(WindowKeyboard, BulkKeyTestsStopBeforeTheEventsAreLookedAt) {
  Window w;
  Window::Text("k");
  bool seen = false;
  for (int i = 0; i < 200 && !seen; ++i) {
    const std::uint64_t made = w.frontEnd->MissKeyTests(1u << 30);
    EXPECT_LT(made, 4096u);  // the longest stride between two looks at the clock
    seen = w.frontEnd->KeyPressed();
    if (!seen) SDL_Delay(1);
  }
  ASSERT_TRUE(seen);
  EXPECT_EQ(w.frontEnd->MissKeyTests(100), 0u);
  EXPECT_EQ(w.frontEnd->ReadKey(), 'k');
  Window::KeyDown(SDLK_F12);
  w.frontEnd->Delay(0);  // takes in every waiting event
  EXPECT_EQ(w.frontEnd->MissKeyTests(100), 0u);
  EXPECT_EQ(w.frontEnd->ReadKey(), 0);
  EXPECT_EQ(w.frontEnd->MissKeyTests(100), 0u);  // the scan code waits
  EXPECT_EQ(w.frontEnd->ReadKey(), 134);
}

TEST(WindowKeyboard, KeyBufferHoldsFifteenKeysLikeThePc) {
  Window w;
  for (int i = 0; i < 13; ++i) Window::Text("a");
  Window::KeyDown(SDLK_F1);  // an extended key takes one place
  Window::Text("b");         // the fifteenth
  Window::Text("c");         // no room: dropped
  w.frontEnd->Delay(0);      // takes in every waiting event
  std::string read;
  while (w.frontEnd->KeyPressed()) read.push_back(static_cast<char>(w.frontEnd->ReadKey()));
  EXPECT_EQ(read, std::string(13, 'a') + Bytes({0, 59}) + "b");
  Window::Text("d");  // room again
  EXPECT_EQ(w.ReadUpTo('~'), "d");
}

}  // namespace
}  // namespace velomi::sdl::test
