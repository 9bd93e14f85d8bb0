// The explorer's view arithmetic: zoom about a pixel, pan by pixels, zoom into a box, the
// iteration limit that follows the step, the depth at which doubles stop telling pixels apart, and
// the history of the views the explorer came to rest on.
//
// A view is the program's own record of a picture (kind, left, top, step, size, limit, colourings,
// parameter, Julia constant): picture pixel (c, r) is scan position (c + 2, r + 2), exactly as
// `velomi render` draws it, so a resting picture can be compared with the render tool's.
#pragma once

#include <cstddef>
#include <vector>

#include "core/program_state.h"

namespace velomi::explore {

// How a view's iteration limit is chosen: by the program's rule (IterationLimitForStep) after every
// change of the step, or kept as the user set it.
enum class LimitMode : std::uint8_t { kAutomatic, kManual };

struct View {
  ProgramState state;
  LimitMode limit = LimitMode::kAutomatic;
};

// The default Mandelbrot view of the program with a picture of width x height: the plane width of
// the start view kept (as when the width is typed on the setup screen), its limit kept.
View StartView(int width, int height);

// Whether the view is a plane picture (escape-time or Newton), which the explorer navigates.
bool IsPlaneView(const ProgramState& s);

// The smallest step the explorer goes to at the view's place: below it neighbouring pixels of the
// picture would round to the same double (the deep-zoom engine's domain).
double SmallestStep(const ProgramState& s);

// What a change did.
enum class Change : std::uint8_t {
  kMoved,    // the view changed
  kTooDeep,  // the view changed but stopped at SmallestStep
  kNone,     // nothing changed (already at the limit, or a degenerate box)
};

// Zooms by `factor` (> 1 in, < 1 out) keeping the plane point under pixel (px, py) fixed (px, py
// in picture pixels, fractions allowed). The step is at most the start view's times 16.
Change ZoomAbout(View& v, double px, double py, double factor);
// Moves the picture by (dx, dy) pixels: the plane point that was under pixel (x, y) is then under
// (x + dx, y + dy).
Change Pan(View& v, double dx, double dy);
// Zooms so that the box (x1, y1)..(x2, y2) (picture pixels, either corner first) fills the picture:
// its centre becomes the picture's centre and its larger relative side the picture's.
Change ZoomIntoBox(View& v, double x1, double y1, double x2, double y2);
// A new picture size: the centre and the step kept (the window was resized).
void Resize(View& v, int width, int height);

// The plane point at the centre of the picture, in Ext precision, for the HUD.
void Centre(const ProgramState& s, long double& re, long double& im);
// The magnification against the program's start view (its step for a picture as wide as this one).
double Magnification(const ProgramState& s);

// The views the explorer came to rest on, with back and forward.
class History {
 public:
  // Records a rest point (nothing when it is the view shown now); forward entries are dropped.
  void Rest(const View& v);
  bool Back(View& v);
  bool Forward(View& v);
  std::size_t Size() const { return views_.size(); }
  std::size_t Index() const { return index_; }

 private:
  std::vector<View> views_;
  std::size_t index_ = 0;  // the entry shown, when views_ is not empty
};

// Whether two views give the same picture (the fields a plane pixel reads, and the size).
bool SamePicture(const ProgramState& a, const ProgramState& b);

}  // namespace velomi::explore
