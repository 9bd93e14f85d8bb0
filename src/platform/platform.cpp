/*
 * Switches screen modes, edits an input line, draws random numbers and ends the program by
 * exception. A mode change alters the surface or console first and tells the front end afterwards,
 * so that it finds the new state.
 */
#include "platform/platform.h"

#include <cstdio>

#include "platform/keys.h"

namespace velomi {

void EndProgram(int code) { throw ProgramExit{code}; }

void RuntimeError(int code) {
  std::fprintf(stderr, "Runtime error %d\n", code);
  std::fflush(stderr);
  throw ProgramExit{code};
}

Platform::Platform(FrontEnd& frontEnd, std::uint64_t seed) : frontEnd_(frontEnd), rng_(seed) {
  text.TextMode();
  frontEnd_.Attach(*this);
}

void Platform::InitGraph(int mode) {
  gfx.Initialise(mode);
  frontEnd_.ModeChanged();
}

void Platform::CloseGraph() {
  if (!gfx.IsOpen()) return;
  gfx.Close();
  frontEnd_.ModeChanged();
}

void Platform::TextMode() {
  text.TextMode();
  frontEnd_.ModeChanged();
}

std::string Platform::ReadLine(std::size_t capacity) {
  constexpr std::size_t kLineLimit = 126;  // the console's own line buffer
  std::string line;
  for (;;) {
    std::uint8_t key = ReadKey();
    if (key == key::kEnter) break;
    if (key == key::kExtended) {  // an extended key: its scan code is not part of a line
      // Left unread, a scan code of 75 would be typed as the letter K.
      ReadKey();
      continue;
    }
    if (key == key::kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        text.BackspaceEcho();
      }
      continue;
    }
    if (key < 32 || line.size() >= kLineLimit) continue;
    line.push_back(static_cast<char>(key));
    text.WriteChar(key);
  }
  // Cut only after Enter, so characters beyond capacity are still echoed and can be erased.
  if (line.size() > capacity) line.resize(capacity);
  return line;
}

// The top 53 bits fill a double exactly; the largest result is 1 - 2^-53, so RandomInt stays below
// n.
double Platform::Random() { return static_cast<double>(rng_() >> 11) * 0x1.0p-53; }

int Platform::RandomInt(int n) {
  if (n <= 0) return 0;
  return static_cast<int>(Random() * n);
}

}  // namespace velomi
