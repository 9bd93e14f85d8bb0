// Moves of a plane held as decimal text of any length, in MPFR: the navigation of a front end that
// goes deeper than doubles (zoom about a pixel, pan, zoom into a box, resize), the offset between
// two planes for moving a picture into another, and the texts a front end shows.
//
// Picture pixel (c, r) shows the plane point (left + (c + 2) step, top - (r + 2) step), as the deep
// engine and the program place it (pixel positions may be fractions).
#pragma once

#include <string>

namespace velomi::deep {

struct Plane {
  std::string left, top, step;
};

// The exact value of a double as a plane text.
Plane PlaneOfDoubles(double left, double top, double step);

// The plane whose pixel (toX, toY) shows the point that pixel (fromX, fromY) of `p` shows, with the
// step multiplied by `scale`: left and top to a ten-billionth of the new step, the step to 20
// significant digits. Throws DeepViewError for texts that are no decimal numbers.
Plane MovedPlane(const Plane& p, double fromX, double fromY, double toX, double toY, double scale);

// Where plane `to` lies in pixels of plane `from`: picture pixel (c, r) of `to` shows the point of
// pixel (dx + (c + 2) ratio - 2, dy + (r + 2) ratio - 2) of `from` (ratio = to.step / from.step).
// Infinite offsets when the planes lie too far apart for doubles.
struct PlaneOffset {
  double dx = 0, dy = 0, ratio = 1;
};
PlaneOffset OffsetBetween(const Plane& from, const Plane& to);

// The plane point of pixel (px, py) as decimal texts with as many digits as place it to a
// thousandth of the step.
void PointTexts(const Plane& p, double px, double py, std::string& re, std::string& im);

// log10 of the plane's step (finite for any positive step, however small).
double Log10Step(const Plane& p);

}  // namespace velomi::deep
