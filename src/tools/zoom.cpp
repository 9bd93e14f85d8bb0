#include "tools/zoom.h"

#include <cstdint>
#include <vector>

#include "core/real48.h"
#include "platform/keys.h"

namespace velomi {
namespace {

using Box = ZoomBox;
using Frame = ZoomFrame;

// The colours under the four frame lines. Each list is sized to its line, so that a frame of any
// size or position is kept and restored whole, whatever part of it the screen shows.
class KeptFrame {
 public:
  void Keep(const GraphicsSurface& gfx, const Frame& f) {
    const std::size_t across = Length(f.left, f.right);
    const std::size_t down = Length(f.top, f.bottom);
    top_.assign(across, 0);
    bottom_.assign(across, 0);
    right_.assign(down, 0);
    left_.assign(down, 0);
    for (std::size_t i = 0; i < across; ++i) {
      const int x = f.left + static_cast<int>(i);
      top_[i] = gfx.GetPixel(x, f.top);
      bottom_[i] = gfx.GetPixel(x, f.bottom);
    }
    for (std::size_t i = 0; i < down; ++i) {
      const int y = f.top + static_cast<int>(i);
      right_[i] = gfx.GetPixel(f.right, y);
      left_[i] = gfx.GetPixel(f.left, y);
    }
  }

  // Writes the kept colours back: the top and bottom lines first, then the right and left lines.
  void Restore(GraphicsSurface& gfx, const Frame& f) const {
    for (std::size_t i = 0; i < top_.size(); ++i) {
      const int x = f.left + static_cast<int>(i);
      gfx.PutPixel(x, f.top, top_[i]);
      gfx.PutPixel(x, f.bottom, bottom_[i]);
    }
    for (std::size_t i = 0; i < right_.size(); ++i) {
      const int y = f.top + static_cast<int>(i);
      gfx.PutPixel(f.right, y, right_[i]);
      gfx.PutPixel(f.left, y, left_[i]);
    }
  }

 private:
  static std::size_t Length(int from, int to) { return to < from ? 0 : static_cast<std::size_t>(to - from) + 1; }

  std::vector<std::uint8_t> top_, bottom_, left_, right_;
};

// Reads one key into lastKey; an extended key gives its second code.
void ReadBoxKey(ProgramState& s, Platform& io) {
  s.lastKey = io.ReadKey();
  if (s.lastKey == key::kExtended) s.lastKey = io.ReadKey();
}

// Applies a key to the box. Returns true for the accepting keys, Enter and Space.
bool ApplyKey(Box& b, std::uint8_t key, i16 width, Platform& io) {
  const int inside = width - 2 * b.inset;
  switch (key) {
    case 'z':
      if (inside > 2) b.inset = Low16(b.inset + 1);
      break;
    case 'Z':
      if (inside > 2 * kZoomInsetBigStep) b.inset = Low16(b.inset + kZoomInsetBigStep);
      break;
    case 'u':
      if (b.inset > 0) b.inset = Low16(b.inset - 1);
      break;
    case 'U':
      if (b.inset > kZoomUnzoomBigStep - 1) b.inset = Low16(b.inset - kZoomUnzoomBigStep);
      break;
    case key::kLeft: b.dx = Low16(b.dx - (io.ShiftHeld() ? kZoomMoveBigStep : 1)); break;
    case key::kRight: b.dx = Low16(b.dx + (io.ShiftHeld() ? kZoomMoveBigStep : 1)); break;
    case key::kUp: b.dy = Low16(b.dy - (io.ShiftHeld() ? kZoomMoveBigStep : 1)); break;
    case key::kDown: b.dy = Low16(b.dy + (io.ShiftHeld() ? kZoomMoveBigStep : 1)); break;
    case key::kEnter:
    case key::kSpace: return true;
    default: break;
  }
  return false;
}

bool Moved(const Box& b) { return b.inset != 0 || b.dx != 0 || b.dy != 0; }

// Aspect ratio of the picture; a size below one pixel counts as square.
Ext AspectOf(i16 width, i16 height) {
  if (width < 1 || height < 1) return 1.0_x;
  return static_cast<Ext>(width) / static_cast<Ext>(height);
}

Real48 PlaneAspect(i16 width, i16 height) { return ToReal48(AspectOf(width, height)); }
double IfsAspect(i16 width, i16 height) { return Store(AspectOf(width, height)); }

i16 VerticalInsetFor(i16 inset, Ext aspect) { return Round16(static_cast<Ext>(inset) / aspect); }

void DrawFrame(GraphicsSurface& gfx, const Frame& f) { gfx.Rectangle(f.left, f.top, f.right, f.bottom); }

void AcceptPlane(ProgramState& s, const Box& b) {
  const Ext step = X(s.step);
  s.left = Store((static_cast<Ext>(b.dx) * step + X(s.left)) + static_cast<Ext>(b.inset) * step);
  s.top = Store((X(s.top) - static_cast<Ext>(b.dy) * step) - static_cast<Ext>(b.verticalInset) * step);
  // A picture of width 0 (only a hand-made definition file gives one) keeps its step.
  if (s.width != 0)
    s.step = Store((static_cast<Ext>(s.width - b.inset) * step - static_cast<Ext>(b.inset) * step) /
                   static_cast<Ext>(s.width));
  if (Moved(b)) {
    s.pass = 0;
    s.zoomAccepted = 1;
  }
}

// The new scale in pixels per unit. A product beyond the 16-bit range is held at the largest
// value, so that the scale never wraps round to zero or below.
i16 ScaledIfs(i16 scale, i16 width, i16 boxWidth) {
  if (boxWidth == 0) return scale;
  const auto r = NearestChecked(static_cast<Ext>(scale) * (static_cast<Ext>(width) / static_cast<Ext>(boxWidth)));
  if (!r) return scale > 0 ? INT16_MAX : scale;
  if (*r > INT16_MAX) return INT16_MAX;
  if (*r < INT16_MIN) return INT16_MIN;
  return static_cast<i16>(*r);
}

void AcceptIfs(ProgramState& s, const Box& b, i16 boxWidth) {
  s.offsetX = Low16(s.offsetX - b.dx);
  s.offsetY = Low16(s.offsetY - b.dy - b.verticalInset);
  s.ifsScale = ScaledIfs(s.ifsScale, s.width, boxWidth);
  if (Moved(b)) {
    s.pass = 0;
    s.zoomAccepted = 1;
  }
}

}  // namespace

ScreenCorner PlanePictureCorner(const ProgramState& s) {
  return {kPictureOrigin - s.offsetX, kPictureOrigin - s.offsetY};
}

ScreenCorner IfsPictureCorner(const ProgramState& s, int maxX, int maxY) {
  return {maxX / 2 - s.width / 2, maxY / 2 - s.height / 2};
}

ZoomFrame PlaneZoomFrame(const ProgramState& s, const ZoomBox& b) {
  // The frame lines stand one pixel outside the picture when the box is as it opens.
  const ScreenCorner c = PlanePictureCorner(s);
  Frame f;
  f.left = c.x - 1 + b.inset + b.dx;
  f.right = c.x + s.width - b.inset + b.dx;
  f.top = c.y - 1 + b.verticalInset + b.dy;
  f.bottom = c.y + s.height - b.verticalInset + b.dy;
  return f;
}

ZoomFrame IfsZoomFrame(const ProgramState& s, const ZoomBox& b, int maxX, int maxY) {
  const ScreenCorner c = IfsPictureCorner(s, maxX, maxY);
  const int rx = maxX / 2 + s.width / 2, by = maxY / 2 + s.height / 2;
  Frame f;
  f.left = c.x + b.inset + 1 + b.dx;
  f.right = rx - b.inset + 1 + b.dx;
  f.top = c.y + b.verticalInset + 1 + b.dy;
  f.bottom = by - b.verticalInset + 1 + b.dy;
  return f;
}

i16 PlaneVerticalInset(i16 inset, i16 width, i16 height) {
  return VerticalInsetFor(inset, FromReal48(PlaneAspect(width, height)));
}

i16 IfsVerticalInset(i16 inset, i16 width, i16 height) { return VerticalInsetFor(inset, X(IfsAspect(width, height))); }

void ChoosePlaneZoom(ProgramState& s, Platform& io) {
  const ActivityScope here(io, Activity::kPlaneZoom);
  s.zoomAccepted = 0;
  const Real48 aspect = PlaneAspect(s.width, s.height);
  Box box;
  KeptFrame kept;
  for (;;) {
    io.gfx.SetColor(150);
    const Frame drawn = PlaneZoomFrame(s, box);
    kept.Keep(io.gfx, drawn);
    io.activities.Mark(drawn.left, drawn.top, drawn.right, drawn.bottom);
    DrawFrame(io.gfx, drawn);
    ReadBoxKey(s, io);
    if (ApplyKey(box, s.lastKey, s.width, io)) AcceptPlane(s, box);
    box.verticalInset = VerticalInsetFor(box.inset, FromReal48(aspect));
    kept.Restore(io.gfx, drawn);
    if (s.lastKey == ' ' || s.zoomAccepted || s.lastKey == 'Q' || s.lastKey == 'q') return;
  }
}

void ChooseIfsZoom(ProgramState& s, Platform& io) {
  const ActivityScope here(io, Activity::kIfsZoom);
  s.zoomAccepted = 0;
  io.gfx.SetColor(15);
  const double aspect = IfsAspect(s.width, s.height);
  const int maxX = io.gfx.MaxX(), maxY = io.gfx.MaxY();
  i16 boxWidth = s.width;
  Box box;
  KeptFrame kept;
  for (;;) {
    const Frame drawn = IfsZoomFrame(s, box, maxX, maxY);
    kept.Keep(io.gfx, drawn);
    io.activities.Mark(drawn.left, drawn.top, drawn.right, drawn.bottom);
    DrawFrame(io.gfx, drawn);
    ReadBoxKey(s, io);
    if (ApplyKey(box, s.lastKey, s.width, io)) AcceptIfs(s, box, boxWidth);
    box.verticalInset = VerticalInsetFor(box.inset, X(aspect));
    boxWidth = Low16(s.width - 2 * box.inset);
    kept.Restore(io.gfx, drawn);
    if (s.lastKey == ' ' || s.zoomAccepted) return;
  }
}

}  // namespace velomi
