// Ctrl+P and Ctrl+G in the window: a poster of the shown view (a PNG at the display's resolution,
// or at --poster WxH) and a colour-cycling GIF of it, drawn by the picture tools' engine on a
// thread of their own while the program runs on. Each is written under a temporary name and
// renamed to the next free name (velomi-poster-0001.png, velomi-cycle-0001.gif, ...; a name that is
// taken is never replaced), so it is there whole or not at all. A headless run (with --poster)
// writes them in place instead, before the next key, so that its strip says the same on every
// replay.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/program_state.h"
#include "platform/language.h"

namespace velomi::cli {

class WindowExports {
 public:
  // `background`: on a thread of their own (the window's); else written before Start returns.
  WindowExports(Language language, int posterWidth, int posterHeight, bool background = true)
      : language_(language), posterWidth_(posterWidth), posterHeight_(posterHeight), background_(background) {}
  ~WindowExports();  // waits for an export that is running
  WindowExports(const WindowExports&) = delete;
  WindowExports& operator=(const WindowExports&) = delete;

  // Starts writing the view of `s` (a copy of it is taken) as a poster, or as a GIF; returns what
  // the strip says at once (the file it writes, or that one is still being written).
  std::string Start(bool gif, const ProgramState& s);
  // What the strip should say about the export since the last call (its progress, the file
  // written, or why it failed); none when nothing changed.
  std::optional<std::string> News();

 private:
  void Run(bool gif, ProgramState s, std::string name);
  void Tell(std::string text);

  Language language_;
  int posterWidth_, posterHeight_;
  bool background_;
  std::thread worker_;
  std::atomic<bool> busy_{false};
  std::mutex mutex_;
  std::string news_, current_;
  bool fresh_ = false;
  int nextPoster_ = 1, nextGif_ = 1;  // the numbers to try first
};

}  // namespace velomi::cli
