// Test support for the window front end: a window on SDL's dummy video driver and events pushed
// through SDL's own queue.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/window_front_end.h"

namespace velomi::sdl::test {

struct Window {
  explicit Window(WindowOptions options = WindowOptions{1, false, {}}) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    std::string error;
    frontEnd = WindowFrontEnd::Open(options, error);
    if (!frontEnd) ADD_FAILURE() << error;
    io = std::make_unique<Platform>(*frontEnd, 1);
  }

  static void KeyDown(SDL_Keycode key, std::uint16_t modifiers = KMOD_NONE, bool down = true) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = modifiers;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
  static void KeyUp(SDL_Keycode key, std::uint16_t modifiers = KMOD_NONE) { KeyDown(key, modifiers, false); }
  static void Text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
  static void Quit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  // The key bytes read up to a sentinel character typed (key press and its text) after the events
  // under test.
  std::string ReadUpTo(char sentinel) {
    KeyDown(SDLK_BACKQUOTE);
    Text(std::string(1, sentinel).c_str());
    std::string bytes;
    for (int i = 0; i < 16; ++i) {
      const char key = static_cast<char>(frontEnd->ReadKey());
      if (key == sentinel) return bytes;
      bytes.push_back(key);
    }
    ADD_FAILURE() << "sentinel never arrived";
    return bytes;
  }

  std::unique_ptr<WindowFrontEnd> frontEnd;
  std::unique_ptr<Platform> io;
};

// A fresh temporary working folder for the life of the object.
class TempFolder {
 public:
  TempFolder() : previous_(std::filesystem::current_path()) {
    char pattern[] = "/tmp/velomi-sdl-XXXXXX";
    path_ = mkdtemp(pattern);
    std::filesystem::current_path(path_);
  }
  ~TempFolder() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

}  // namespace velomi::sdl::test
