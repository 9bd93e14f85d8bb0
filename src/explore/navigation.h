// The explorer's view arithmetic: zoom about a pixel, pan by pixels, zoom into a box, the
// iteration limit that follows the step, the depth at which doubles stop telling pixels apart, and
// the history of the views the explorer came to rest on.
//
// A view is the program's own record of a picture (kind, left, top, step, size, limit, colourings,
// parameter, Julia constant): picture pixel (c, r) is scan position (c + 2, r + 2), exactly as
// `velomi render` draws it, so a resting picture can be compared with the render tool's. Below the
// doubles' range (Mandelbrot, Julia and Dubbelhelix views) the plane is held as decimal text of any length and
// moved in MPFR, and the deep engine draws it, as `velomi render` draws such a view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/program_state.h"
#include "deep/deep_engine.h"
#include "deep/plane_moves.h"
#include "view/view.h"

namespace velomi::explore {

// How a view's iteration limit is chosen: by the program's rule (IterationLimitForStep) after every
// change of the step, or kept as the user set it.
enum class LimitMode : std::uint8_t { kAutomatic, kManual };

struct View {
  ProgramState state;
  LimitMode limit = LimitMode::kAutomatic;
  // Below the doubles' range: the plane as decimal text of any length, which the deep engine draws
  // (the state's left, top and step are then its nearest doubles), and the deep engine's iteration
  // limit (the state's is that limit as far as its 16-bit field holds it). Empty where the state's
  // doubles are the view.
  deep::Plane plane;
  std::int64_t deepLimit = 0;
  // The parameter (a Mandelbrot view's start, a Julia view's constant) as decimal text where it has
  // more digits than doubles hold: drawn and saved while the record's parameter is still its
  // nearest doubles (ParamTextsHold), so that a new parameter drops it. Empty otherwise.
  std::string paramRe, paramIm;
};

// Whether the deep engine draws the view (its plane, or its parameter, is beyond the doubles).
bool IsDeep(const View& v);
// Whether the view's parameter texts stand for its record's parameter.
bool ParamTextsHold(const View& v);
// The view as a view file holds it: the record's fields, the plane's texts when it is deep.
view::View TextsOf(const View& v);
// The deep engine's view of a deep view, as `velomi render` takes the same view from a file.
deep::DeepView DeepViewOf(const View& v);
// The view of a file (`source`, `state` its record as drawn): deep where velomi render would draw
// the file with the deep engine by itself (cli::DeepEngineDraws), else the record.
View ViewOfFile(const view::View& source, const ProgramState& state, const std::string& name);
// log10 of the plane width (width x step), for the HUD.
double Log10Width(const View& v);

// The default Mandelbrot view of the program with a picture of width x height: the plane width of
// the start view kept (as when the width is typed on the setup screen), its limit kept.
View StartView(int width, int height);

// Whether the view is a plane picture (escape-time or Newton), which the explorer navigates.
bool IsPlaneView(const ProgramState& s);

// The smallest step doubles tell apart at the view's place: below it neighbouring pixels of the
// picture would round to the same double. Mandelbrot, Julia and Dubbelhelix views go on below it as
// deep views; the other kinds stop there.
double SmallestStep(const ProgramState& s);

// What a change did.
enum class Change : std::uint8_t {
  kMoved,    // the view changed
  kTooDeep,  // the view stopped at SmallestStep (kinds the deep engine does not draw) or at the deep
             // engine's smallest step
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

// The iteration limit the view is drawn with (the deep engine's below the doubles' range), the
// highest the user may set there, and the limit set by hand or by the automatic rule (the
// program's in the doubles' range, the deep engine's AutomaticLimit below).
std::int64_t LimitOf(const View& v);
std::int64_t HighestLimit(const View& v);
void SetLimit(View& v, std::int64_t limit);
void SetAutomaticLimit(View& v);

// The plane point at the centre of the picture, in Ext precision, for the HUD.
void Centre(const ProgramState& s, long double& re, long double& im);
// The same as decimal texts with the digits the step needs (any depth).
void CentreTexts(const View& v, std::string& re, std::string& im);
// The magnification against the program's start view (its step for a picture as wide as this one).
double Magnification(const ProgramState& s);
// Its log10, at any depth.
double Log10Magnification(const View& v);

// The views the explorer came to rest on, with back and forward.
class History {
 public:
  // The most rest points kept (each holds a whole record, about 8 KB): past it the oldest goes, so
  // that a session of hours takes no more memory than one of minutes.
  static constexpr std::size_t kLongest = 500;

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
bool SamePicture(const View& a, const View& b);

}  // namespace velomi::explore
