// The window's pointer and host keys: SDL events become gestures for the host above the window,
// and the keys the host answers arrive in order, with the Shift state it gave them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gesture.h"
#include "sdl_test_support.h"

namespace velomi::sdl {
namespace {

// Records the gestures and answers each with one key: 'a', 'b', ... (an arrow with Shift for a move).
struct RecordingHost : GestureHost {
  std::vector<Gesture> seen;
  std::vector<GestureKey> Translate(const Gesture& g) override {
    seen.push_back(g);
    if (g.kind == Gesture::Kind::kMove) return {GestureKey{{0, 77}, true}};
    return {GestureKey{{static_cast<std::uint8_t>('a' + seen.size() - 1)}, false}};
  }
  std::string StatusLine() override { return "status"; }
  void FileWritten(const std::string&) override {}
};

void Button(Uint32 type, Uint8 button, int x, int y, Uint8 clicks = 1) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void Motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void Wheel(int notches) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = notches;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

struct MouseWindow : test::Window {
  RecordingHost host;
  MouseWindow() {
    frontEnd->SetHost(&host);
    io->InitGraph(2);  // 640 x 480 in the 640 x 480 window: window pixels are screen pixels
  }
  // Reads the keys the gestures so far gave.
  std::string Keys(std::size_t n) {
    std::string out;
    while (out.size() < n) out.push_back(static_cast<char>(frontEnd->ReadKey()));
    return out;
  }
};

TEST(WindowMouse, PressesReleasesAndTheWheelBecomeGestures) {
  MouseWindow w;
  using K = Gesture::Kind;
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100);
  Motion(102, 101);  // within three pixels: still a click
  Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 101, 101);
  EXPECT_EQ(w.Keys(1), "a");
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100);
  Motion(110, 100);
  Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 300, 250);
  EXPECT_EQ(w.Keys(1), "b");
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 7, 8, 2);
  Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 7, 8, 2);
  EXPECT_EQ(w.Keys(1), "c");
  Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 5, 6);
  EXPECT_EQ(w.Keys(1), "d");
  Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1, 5, 6);
  EXPECT_EQ(w.Keys(1), "e");
  Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X2, 5, 6);
  EXPECT_EQ(w.Keys(1), "f");
  Wheel(-2);
  EXPECT_EQ(w.Keys(1), "g");
  test::Window::KeyDown(SDLK_s, KMOD_LCTRL);
  EXPECT_EQ(w.Keys(1), "h");
  test::Window::KeyDown(SDLK_LEFT, KMOD_LALT);
  EXPECT_EQ(w.Keys(1), "i");
  test::Window::KeyDown(SDLK_RIGHT, KMOD_LALT);
  EXPECT_EQ(w.Keys(1), "j");

  const std::vector<Gesture> expected = {{K::kClick, 101, 101},
                                         {K::kDrag, 100, 100, 300, 250},
                                         {K::kDoubleClick, 7, 8},
                                         {K::kRightClick, 5, 6},
                                         {K::kBack, 5, 6},
                                         {K::kForward, 5, 6},
                                         {K::kWheel, 0, 0, 0, 0, -2},
                                         {K::kSave},
                                         {K::kBack},
                                         {K::kForward}};
  ASSERT_EQ(w.host.seen.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Gesture& g = w.host.seen[i];
    EXPECT_EQ(g.kind, expected[i].kind) << i;
    if (g.kind == K::kWheel) {
      EXPECT_EQ(g.amount, -2);  // at the pointer, wherever SDL has it
    } else if (g.kind != K::kSave && g.kind != K::kBack && g.kind != K::kForward) {
      EXPECT_EQ(g, expected[i]) << i;
    }
  }
}

TEST(WindowMouse, AGestureWhileKeysWaitIsDroppedAndMovesWaitTheirTurn) {
  MouseWindow w;
  // Two clicks at once: the second comes while the first one's key waits.
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10);
  Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10);
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 20, 20);
  Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 20, 20);
  Motion(30, 40);
  Motion(31, 41);
  EXPECT_EQ(w.Keys(1), "a");
  EXPECT_EQ(w.host.seen.size(), 1u);
  // The last of the moves is reported when the key has been read: Right with Shift held.
  EXPECT_EQ(w.Keys(2), std::string("\0\x4D", 2));
  EXPECT_TRUE(w.frontEnd->ShiftHeld());
  ASSERT_EQ(w.host.seen.size(), 2u);
  EXPECT_EQ(w.host.seen[1], (Gesture{Gesture::Kind::kMove, 31, 41}));
  // A typed key after the host's keys has the keyboard's Shift state again.
  test::Window::KeyDown(SDLK_RETURN);
  EXPECT_EQ(w.Keys(1), "\r");
  EXPECT_FALSE(w.frontEnd->ShiftHeld());
}

}  // namespace
}  // namespace velomi::sdl
