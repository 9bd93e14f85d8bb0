// Where the program is: which screen or modal tool owns the keyboard now. The program marks it
// (ActivityScope) and never reads it back; it exists for a host layer above the front end, which
// reads it to turn a gesture into the keys that act here, and to say where the user is. Marking
// changes nothing the program does.
#pragma once

#include <cstdint>
#include <vector>

namespace velomi {

enum class Activity : std::uint8_t {
  kStart,           // before the setup screen first shows
  kSetup,           // the setup screen
  kFractalChooser,  // the fractal chooser
  kPaletteChooser,  // the palette chooser
  kIfsEditor,       // the IFS code editor
  kDrawing,         // a renderer is drawing (it polls the keyboard between pixels or points)
  kViewKeys,        // the picture has ended; the graphics view waits for a key
  kPlaneZoom,       // the zoom box of the plane pictures
  kIfsZoom,         // the zoom box of the IFS pictures
  kJuliaPicker,     // the Julia picker
  kInfoPanel,       // the info panel
  kHelpPanel,       // the help panel
  kNameBox,         // the name entry box
  kRotation,        // colour cycling
  kMessage,         // a message box waiting for a key
};

// One activity and what it shows: the zoom box's frame (x1, y1)-(x2, y2) in screen pixels, the
// Julia picker's cross at (x1, y1), the speed of colour cycling in `value`.
struct ActivityMark {
  Activity activity = Activity::kStart;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int value = 0;
  std::uint64_t serial = 0;  // a new number for every activity entered
};

// The stack of activities, innermost last.
class ActivityStack {
 public:
  const ActivityMark& Current() const { return marks_.empty() ? kNone : marks_.back(); }
  // The activity below the innermost one (kStart when there is none).
  const ActivityMark& Outer() const { return marks_.size() < 2 ? kNone : marks_[marks_.size() - 2]; }
  void Push(Activity a) {
    ActivityMark m;
    m.activity = a;
    m.serial = ++serial_;
    marks_.push_back(m);
  }
  void Pop() {
    if (!marks_.empty()) marks_.pop_back();
  }
  void Mark(int x1, int y1, int x2, int y2) {
    if (marks_.empty()) return;
    ActivityMark& m = marks_.back();
    m.x1 = x1, m.y1 = y1, m.x2 = x2, m.y2 = y2;
  }
  void Value(int v) {
    if (!marks_.empty()) marks_.back().value = v;
  }

 private:
  static constexpr ActivityMark kNone{};
  std::vector<ActivityMark> marks_;
  std::uint64_t serial_ = 0;
};

}  // namespace velomi
