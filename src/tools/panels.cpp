#include "tools/panels.h"

#include <vector>

#include "colour/palette.h"
#include "colour/rotation.h"
#include "core/texts.h"
#include "platform/keys.h"

namespace velomi {

namespace {

using namespace panel_layout;

constexpr u8 kBackspace = 8;

// The colour numbers of a screen rectangle (corners included), read row by row, and put back.
class SavedArea {
 public:
  SavedArea(GraphicsSurface& gfx, int x1, int y1, int x2, int y2) : gfx_(gfx), x1_(x1), y1_(y1), x2_(x2), y2_(y2) {
    pixels_.reserve(static_cast<std::size_t>(x2 - x1 + 1) * static_cast<std::size_t>(y2 - y1 + 1));
    for (int y = y1_; y <= y2_; ++y)
      for (int x = x1_; x <= x2_; ++x) pixels_.push_back(gfx_.GetPixel(x, y));
  }
  void Restore() const {
    std::size_t i = 0;
    for (int y = y1_; y <= y2_; ++y)
      for (int x = x1_; x <= x2_; ++x) gfx_.PutPixel(x, y, pixels_[i++]);
  }

 private:
  GraphicsSurface& gfx_;
  int x1_, y1_, x2_, y2_;
  std::vector<u8> pixels_;
};

SavedArea Save(GraphicsSurface& gfx, const Rect& r) { return SavedArea(gfx, r.x1, r.y1, r.x2, r.y2); }

// A black box with a frame in colour 15; texts follow in colour 15.
void DrawBox(GraphicsSurface& gfx, const Rect& r) {
  gfx.SetFillStyle(0);
  gfx.Bar(r.x1, r.y1, r.x2, r.y2);
  gfx.SetColor(15);
  gfx.Rectangle(r.x1, r.y1, r.x2, r.y2);
}

void OutText(GraphicsSurface& gfx, const Point& at, std::string_view text) { gfx.OutTextXY(at.x, at.y, text); }

}  // namespace

bool IsNameCharacter(u8 key) {
  if (key == '.') return true;
  if (key >= '0' && key <= '9') return true;
  if (key >= 'A' && key <= 'Z') return true;
  if (key >= 'a' && key <= 'z') return true;
  switch (key) {
    case 0x84:  // a diaeresis
    case 0x86:  // a ring
    case 0x8E:  // A diaeresis
    case 0x8F:  // A ring
    case 0x94:  // o diaeresis
    case 0x99:  // O diaeresis
      return true;
    default: return false;
  }
}

std::string ComplexText(double re, double im) {
  std::string text = FixedText(re, 9, 20);
  if (im > 0) text += "+";
  text += FixedText(im, 9, 20);
  text += " i";
  return text;
}

// Each corner shows the imaginary coordinate that the picture's own row mapping gives it: y * step
// - top for the kinds whose rows grow downward (Dubbelhelix and Newton), top - y * step for every
// other type. The bottom-right corner is row `height`, as the real part is column `width`.
CornerImaginary CornerImaginaryParts(const ProgramState& s) {
  const Ext rows = X(s.height) * X(s.step);
  if (KindOf(s.fractalType).rowsGrowDown) return {Store(-X(s.top)), Store(rows - X(s.top))};
  return {s.top, Store(X(s.top) - rows)};
}

void ShowInfoPanel(ProgramState& s, Platform& io) {
  const ActivityScope here(io, Activity::kInfoPanel);
  GraphicsSurface& gfx = io.gfx;
  gfx.SetTextJustify(TextJustify::kLeft);
  SavedArea saved = Save(gfx, kInfoPanel);
  DrawBox(gfx, kInfoPanel);

  for (int i = 0; i <= 128; ++i) gfx.PutPixel(35 + i, 5, i);
  for (int i = 129; i <= 255; ++i) gfx.PutPixel(i - 94, 8, i);

  if (IsEscapeTimeType(s.fractalType))
    OutText(gfx, kInfoMaxIterations, Text(io).infoMaxIterations + std::to_string(s.maxIter));

  const CornerImaginary im = CornerImaginaryParts(s);
  const double rightRe = Store(X(s.width) * X(s.step) + X(s.left));
  OutText(gfx, kInfoTopLeftHeading, Text(io).infoTopLeft);
  gfx.SetTextJustify(TextJustify::kRight);
  OutText(gfx, kInfoTopLeftValue, ComplexText(s.left, im.topLeft));
  gfx.SetTextJustify(TextJustify::kLeft);
  OutText(gfx, kInfoBottomRightHeading, Text(io).infoBottomRight);
  gfx.SetTextJustify(TextJustify::kRight);
  OutText(gfx, kInfoBottomRightValue, ComplexText(rightRe, im.bottomRight));

  for (;;) {
    s.lastKey = io.ReadKey();
    s.resumeRender = 0;
    if (s.lastKey == 'c') {
      s.resumeRender = 1;
      RotatePalette(s, io);
    } else if (s.lastKey == 'q' || s.lastKey == ' ') {
      break;
    }
  }
  saved.Restore();
  gfx.SetTextJustify(TextJustify::kLeft);
}

void ShowHelpPanel(ProgramState& s, Platform& io) {
  const ActivityScope here(io, Activity::kHelpPanel);
  GraphicsSurface& gfx = io.gfx;
  SavedArea saved = Save(gfx, kHelpPanel);
  DrawBox(gfx, kHelpPanel);
  gfx.SetTextJustify(TextJustify::kLeft);
  for (int i = 0; i < 3; ++i) OutText(gfx, kHelpLines[i], Text(io).helpLines[i]);
  do {
    s.lastKey = io.ReadKey();
  } while (s.lastKey != 'q');
  saved.Restore();
}

void EnterName(ProgramState& s, Platform& io) {
  const ActivityScope here(io, Activity::kNameBox);
  GraphicsSurface& gfx = io.gfx;
  gfx.SetTextJustify(TextJustify::kLeft);
  SavedArea saved = Save(gfx, kNameBox);
  DrawBox(gfx, kNameBox);
  OutText(gfx, kNamePrompt, s.nameBoxSaveMode ? Text(io).saveAsPrompt : Text(io).paletteNamePrompt);

  int n = 0;
  s.enteredName.Clear();
  do {
    s.lastKey = io.ReadKey();
    if (n < kNameLimit && IsNameCharacter(s.lastKey)) {
      ++n;
      const char c = static_cast<char>(s.lastKey);
      gfx.SetColor(15);
      gfx.OutTextXY(8 * n + kNameOffset, kNamePrompt.y, std::string_view(&c, 1));
      s.enteredName.Push(c);
    } else if (s.lastKey == kBackspace && n > 0) {
      gfx.SetFillStyle(0);
      gfx.Bar(8 * n + kNameOffset, kNamePrompt.y, 8 * n + kNameOffset + 7, kNamePrompt.y + 8);
      --n;
      s.enteredName.Pop();
    }
  } while (s.lastKey != key::kEnter);

  if (!s.nameBoxSaveMode) LoadPaletteFile(s, io, s.enteredName.str());
  saved.Restore();
  s.nameBoxSaveMode = 0;
}

void ShowMessageBox(ProgramState& s, Platform& io, std::string_view message) {
  const ActivityScope here(io, Activity::kMessage);
  GraphicsSurface& gfx = io.gfx;
  gfx.SetTextJustify(TextJustify::kLeft);
  SavedArea saved = Save(gfx, kNameBox);
  DrawBox(gfx, kNameBox);
  OutText(gfx, kMessage, message);
  s.lastKey = io.ReadKey();
  // An extended key is one key: its scan code is read too, so that it does not act later.
  if (s.lastKey == key::kExtended) s.lastKey = io.ReadKey();
  saved.Restore();
}

}  // namespace velomi
