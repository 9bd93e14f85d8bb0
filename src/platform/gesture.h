// Gestures: what a front end reports of the pointer and of the host's own keys (Ctrl+S, Alt+Left,
// Alt+Right), in emulated-screen coordinates (pixels of the graphics screen; in text mode the 640 x
// 400 pixels of the 80 x 25 cells, 8 x 16 each). A host layer above the front end turns a gesture
// into the key bytes a user would type; the program never sees a gesture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velomi {

struct Gesture {
  enum class Kind : std::uint8_t {
    kClick,        // press and release without movement, left button
    kRightClick,   // right button
    kDoubleClick,  // the second click of a double click (the first came as a click); it acts only
                   // where that click was made, or alone when no click came before
    kMove,         // the pointer moved to (x, y)
    kDrag,         // left button pressed at (x, y), released at (x2, y2)
    kWheel,        // `amount` notches at (x, y): positive away from the user
    kSave,         // Ctrl+S
    kBack,         // Alt+Left, the mouse's back button
    kForward,      // Alt+Right, the mouse's forward button
    kPan,          // middle button (or Shift and the left button) pressed at (x, y), released at (x2, y2)
    kPoster,       // Ctrl+P: a poster of the shown view
    kCycleGif,     // Ctrl+G: a colour-cycling GIF of the shown view
  };
  Kind kind = Kind::kClick;
  int x = 0, y = 0, x2 = 0, y2 = 0;
  int amount = 0;
  bool operator==(const Gesture&) const = default;
};

// One key byte sequence with the Shift state it is read with.
struct GestureKey {
  std::vector<std::uint8_t> bytes;  // one byte, or 0 and a scan code
  bool shift = false;
  bool operator==(const GestureKey&) const = default;
};

// What a front end asks of the host layer above it.
class GestureHost {
 public:
  virtual ~GestureHost() = default;
  // The keys a gesture stands for now (none: the gesture does nothing). Called when the gesture
  // happens; the front end delivers the keys next, in order, as typed keys.
  virtual std::vector<GestureKey> Translate(const Gesture& g) = 0;
  // The status line (UTF-8), or "" when there is none.
  virtual std::string StatusLine() = 0;
  // The front end wrote a file of its own (a screenshot).
  virtual void FileWritten(const std::string& name) = 0;
  // The frame (x1, y1)-(x2, y2) in screen pixels that a left drag from (x, y) to (x2, y2) would
  // zoom to if it ended now, for the front end to draw over the picture while the button is held;
  // false when the drag would do nothing.
  virtual bool DragFrame(const Gesture& drag, int& x1, int& y1, int& x2, int& y2) {
    (void)drag, (void)x1, (void)y1, (void)x2, (void)y2;
    return false;
  }
};

}  // namespace velomi
