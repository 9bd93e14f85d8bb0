// The path of a film through its keyframes.
//
// A keyframe is a view (view::View: its numbers as decimal text of any length). Between two keyframes the plane width
// of the frame changes by the same factor from frame to frame (a constant zoom speed), and the centre moves in
// proportion to the change of width: c = a + (b - a) * (w - wa) / (wb - wa). So the centre of the
// next keyframe keeps its direction from the frame's centre and closes in on it as the width
// closes in on its width, and the point the zoom is heading for never leaves the frame. A pan
// between two views of the same width moves the centre evenly. The film starts and ends gently:
// the speed rises over its first second and falls over its last (at most a quarter of the film
// each); keyframes with times are reached at those times. All arithmetic on the plane is MPFR, at
// a precision that covers the deepest keyframe; the frame's view is then written as the view lines
// a picture of it carries.
#pragma once

#include <mpfr.h>

#include <string>
#include <vector>

#include "view/view.h"

namespace velomi::movie {

// An MPFR number of a given precision (RAII).
class Real {
 public:
  explicit Real(mpfr_prec_t precision);
  Real(const Real& other);
  Real& operator=(const Real& other);
  ~Real();
  mpfr_ptr get() { return value_; }
  mpfr_srcptr get() const { return value_; }
  double ToDouble() const;

 private:
  mpfr_t value_;
};

// Where a picture stands in the plane: the centre of its region and the region's width.
struct Place {
  Real x, y, width;
  explicit Place(mpfr_prec_t precision) : x(precision), y(precision), width(precision) {}
};

// How the iteration limit of a frame is chosen: the program's rule after a zoom (from the frame's
// step), or the limit of the keyframe the frame belongs to.
enum class LimitRule { kAuto, kKeys };

// Where frame k stands between the keyframes.
struct FrameSpot {
  int segment = 0;    // between keyframe `segment` and the next
  double along = 0;   // 0 .. 1, the eased fraction of that segment
  int fieldsKey = 0;  // the keyframe whose type, colouring, palette (and limit) the frame shows
};

// The eased position of film time u (0..1) along a film of 0..1: the speed rises linearly over
// the first `ease` of the time, stays even, and falls over the last `ease` (0 <= ease <= 0.5).
double EasedFraction(double u, double ease);

class FilmPath {
 public:
  // `keys`: at least two views of plane kinds. `times`: the film time of each keyframe, rising
  // (empty: evenly spaced). `frames`: the film's frame count (at least 2); `easeFrames`: the frames
  // of each gentle end.
  FilmPath(std::vector<view::View> keys, std::vector<double> times, int frames, double easeFrames);

  int Frames() const { return frames_; }
  int Keys() const { return static_cast<int>(keys_.size()); }
  mpfr_prec_t Precision() const { return precision_; }

  FrameSpot SpotOf(int frame) const;
  // The place of keyframe i, and of frame k.
  const Place& KeyPlace(int i) const { return places_[static_cast<std::size_t>(i)]; }
  Place PlaceOf(int frame) const;
  // Frame k's view at the film's size, its numbers to the path's precision (a picture of it
  // carries it whole, and velomi render reads it back so).
  view::View FrameView(int frame, int width, int height, LimitRule limit) const;
  // The 13 lines of a .fid of frame k's view (its numbers to 18 decimals).
  std::vector<std::string> FrameLines(int frame, int width, int height, LimitRule limit) const;

 private:
  std::vector<view::View> keys_;
  std::vector<double> times_;
  std::vector<Place> places_;
  int frames_;
  double ease_;
  mpfr_prec_t precision_;
};

// The program's iteration limit after a zoom to `step` (IterationLimitForStep): nearest(0.07 / step
// + 60), at most 1000.
int AutomaticLimit(double step);

}  // namespace velomi::movie
