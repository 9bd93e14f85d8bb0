// Zoom boxes.
#pragma once

#include <string>

#include "core/arith.h"
#include "core/program_state.h"
#include "platform/platform.h"

namespace velomi {

// The box's keys: z and u widen and narrow the inset by 1, Z by kZoomInsetBigStep, U by
// kZoomUnzoomBigStep; an arrow moves the box by 1 pixel, Shift+arrow by kZoomMoveBigStep.
inline constexpr i16 kZoomInsetBigStep = 24;
inline constexpr i16 kZoomUnzoomBigStep = 8;
inline constexpr i16 kZoomMoveBigStep = 12;

// The screen column (and row) of a plane picture's first pixel before the view's offset.
inline constexpr int kPictureOrigin = 2;

// The box as the keys shape it: insets from the sides of the picture and the displacement.
struct ZoomBox {
  i16 inset = 0;
  i16 verticalInset = 0;
  i16 dx = 0;
  i16 dy = 0;
};

// The four frame lines of a box in screen coordinates.
struct ZoomFrame {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

// The screen position of the top left pixel of the picture a box frames.
struct ScreenCorner {
  int x = 0;
  int y = 0;
};
ScreenCorner PlanePictureCorner(const ProgramState& s);
// An IFS picture stands in the middle of a screen whose last column and row are maxX, maxY.
ScreenCorner IfsPictureCorner(const ProgramState& s, int maxX, int maxY);

// The frame the plane box draws, and the IFS box's on a screen whose last column and row are maxX,
// maxY.
ZoomFrame PlaneZoomFrame(const ProgramState& s, const ZoomBox& b);
ZoomFrame IfsZoomFrame(const ProgramState& s, const ZoomBox& b, int maxX, int maxY);

// The zoom box of the plane pictures.
void ChoosePlaneZoom(ProgramState& s, Platform& io);
// The zoom box of the IFS pictures.
void ChooseIfsZoom(ProgramState& s, Platform& io);

// The vertical inset that goes with an inset: inset divided by the picture's aspect ratio, rounded.
// The plane box holds the aspect ratio as a 6-byte real, the IFS box as a double.
i16 PlaneVerticalInset(i16 inset, i16 width, i16 height);
i16 IfsVerticalInset(i16 inset, i16 width, i16 height);

}  // namespace velomi
