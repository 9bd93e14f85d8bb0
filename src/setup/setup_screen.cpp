#include "setup/setup_screen.h"

#include <cmath>
#include <optional>

#include "core/texts.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "setup/choosers.h"
#include "setup/ifs_editor.h"
#include "setup/text_ui.h"

namespace velomi {

namespace {

using namespace ui;
using namespace setup_layout;

std::string MethodLabel(u8 value, const char* const* labels, int count) {
  if (value < 1 || value > count) return {};
  return labels[value - 1];
}

// The plane form (colouring methods, parameter, iteration limit) or the short one.
bool HasPlaneFields(const ProgramState& s) { return KindOf(s.fractalType).fields == SetupFields::kPlane; }

// The text a field shows; `padded` picks the fixed-length method labels. Field 5 of a kind with the
// short form shows nothing.
std::string FieldValue(const ProgramState& s, const Platform& io, int field, bool padded) {
  const bool planeFields = HasPlaneFields(s);
  const Texts& text = Text(io);
  switch (field) {
    case 0:
      if (s.chooserColumn < 0 || s.chooserColumn >= kGridColumns || s.chooserRow < 0 || s.chooserRow >= kGridRows)
        return {};
      return ShownTitle(s, io, s.chooserColumn, s.chooserRow);
    case 1: return std::to_string(s.width);
    case 2: return std::to_string(s.height);
    case 3: return s.paletteName.str();
    case 4:
      if (!planeFields) return text.changeIfsCode;
      return MethodLabel(s.insideMethod, padded ? text.insidePadded : text.insidePlain, 3);
    case 5:
      if (!planeFields) return {};
      return MethodLabel(s.outsideMethod, padded ? text.outsidePadded : text.outsidePlain, 4);
    case 6: return FixedText(s.paramRe, 12);
    case 7: return FixedText(s.paramIm, 12);
    case 8: return std::to_string(s.maxIter);
    default: return {};
  }
}

void ClearValueWindow(Platform& io, int field) {
  ClearBox(io, kValueFirst, FieldRow(field), kValueLast, FieldRow(field), kBlue);
}

// Values never reach past the value window.
void WriteValue(const ProgramState& s, Platform& io, int field, bool padded) {
  WriteAt(io, kValueFirst, FieldRow(field), FieldValue(s, io, field, padded), kYellow, kBlue, kValueRoom);
}

void ShowFreshValue(const ProgramState& s, Platform& io, int field) {
  ClearValueWindow(io, field);
  WriteValue(s, io, field, false);
}

// The hint of the current field; field 5 of a kind with the short form leaves the
// earlier hint standing.
void WriteHint(const ProgramState& s, Platform& io, int field) {
  const bool planeFields = HasPlaneFields(s);
  const Texts& text = Text(io);
  const char* hint = nullptr;
  switch (field) {
    case 0:
    case 3: hint = text.hintEnter; break;
    case 1:
    case 2: hint = text.hintArrowsShort; break;
    case 4: hint = planeFields ? text.hintArrowsLong : text.hintEnter; break;
    case 5: hint = planeFields ? text.hintArrowsLong : nullptr; break;
    case 6:
    case 7: hint = text.hintNone; break;
    case 8: hint = text.hintArrowsLong; break;
    default: break;
  }
  if (hint) WriteAt(io, kHintColumn, kHintRow, hint, kDarkGrey, kBlack);
}

u8 LastFieldFor(const ProgramState& s) {
  const std::int8_t last = KindOf(s.fractalType).lastField;
  return last == kKeepLastField ? s.lastField : static_cast<u8>(last);
}

// One start of the screen: the parameter copies, the whole form drawn, field 0 current.
void StartScreen(ProgramState& s, Platform& io) {
  if (IsVariantCode(s.fractalType)) {
    s.paramRe = s.savedParamRe;
    s.paramIm = s.savedParamIm;
  }
  if (s.fractalType == kJulia) {
    s.paramRe = s.cRe;
    s.paramIm = s.cIm;
  }
  const Texts& text = Text(io);
  ClearBox(io, 1, 1, 80, 25, kRed);
  WriteAt(io, kBannerColumn, kBannerRow, text.banner, kYellow, kRed, kBannerRoom);
  ClearBox(io, 3, 2, 78, 24, kBlack);
  WriteAt(io, kTitleBarColumn, kTitleBarRow, text.titleBar, kYellow, kRed);
  WriteAt(io, kFooterColumn, kHelpFooterRow, text.helpFooter, kDarkGrey, kBlack);
  WriteAt(io, kFooterColumn, kQuitFooterRow, text.quitFooter, kDarkGrey, kBlack);
  const int labelled = HasPlaneFields(s) ? 8 : 3;
  for (int field = 0; field <= labelled; ++field)
    WriteAt(io, kLabelColumn, FieldRow(field), text.fieldLabels[field], kYellow, kBlack);
  s.lastField = LastFieldFor(s);
  for (int field = s.lastField; field >= 0; --field) ShowFreshValue(s, io, field);
  s.counter = 0;
}

[[noreturn]] void Quit(Platform& io) {
  io.text.TextBackground(kBlack);
  io.text.TextColor(io.RandomInt(16));
  io.text.Window(1, 1, 80, 25);
  io.text.ClrScr();
  EndProgram(0);
}

// Left (-1) or Right (+1) on the current field.
void Adjust(ProgramState& s, Platform& io, int field, int direction) {
  auto wrap = [direction](int value, int top) {
    if (direction < 0) return value <= 1 ? top : value - 1;
    return value >= top ? 1 : value + 1;
  };
  switch (field) {
    case 1: s.width = static_cast<i16>(wrap(s.width, 1024)); break;
    case 2: s.height = static_cast<i16>(wrap(s.height, 768)); break;
    case 4: s.insideMethod = static_cast<u8>(wrap(s.insideMethod, 3)); break;
    case 5: s.outsideMethod = static_cast<u8>(wrap(s.outsideMethod, 4)); break;
    case 8: s.maxIter = static_cast<i16>(wrap(s.maxIter, 32000)); break;
    default: return;
  }
  ShowFreshValue(s, io, field);
}

bool IsDigit(std::uint8_t key) { return key >= '0' && key <= '9'; }

std::string LineEntry(Platform& io, int field, std::uint8_t firstKey) {
  ClearValueWindow(io, field);
  std::string text = ReadEntry(io, kValueFirst, kValueLast, FieldRow(field), firstKey, kBlue);
  // The typed text is wiped so that the next pass shows the field's value alone.
  ClearValueWindow(io, field);
  return text;
}

std::optional<i16> IntegerEntry(Platform& io, int field, std::uint8_t firstKey, int top) {
  auto v = ParseInteger(LineEntry(io, field, firstKey));
  if (!v || *v < 1 || *v > top) return std::nullopt;
  return static_cast<i16>(*v);
}

std::optional<double> RealEntry(Platform& io, int field, std::uint8_t firstKey) {
  auto v = ParseReal(LineEntry(io, field, firstKey));
  if (!v) return std::nullopt;
  double stored = Store(*v);
  if (!std::isfinite(stored)) return std::nullopt;  // beyond the range of the field
  return stored;
}

void TypedEntry(ProgramState& s, Platform& io, int field, std::uint8_t key) {
  const bool planeFields = HasPlaneFields(s);
  switch (field) {
    case 1:
      if (IsDigit(key))
        if (auto v = IntegerEntry(io, field, key, 1024)) s.width = *v;
      break;
    case 2:
      if (IsDigit(key))
        if (auto v = IntegerEntry(io, field, key, 768)) s.height = *v;
      break;
    case 3: {
      std::string name = LineEntry(io, field, key);
      if (!files::FindFiles(name).empty()) SetPaletteName(s, name);
      break;
    }
    case 4:
      if (planeFields && key >= '1' && key <= '3') {
        ClearValueWindow(io, field);
        WriteAt(io, kValueFirst, FieldRow(field), std::string(1, static_cast<char>(key)), kYellow, kBlue);
        s.insideMethod = static_cast<u8>(key - '0');
      }
      break;
    case 5:
      if (planeFields && key >= '1' && key <= '4') {
        ClearValueWindow(io, field);
        WriteAt(io, kValueFirst, FieldRow(field), std::string(1, static_cast<char>(key)), kYellow, kBlue);
        s.outsideMethod = static_cast<u8>(key - '0');
      }
      break;
    case 6:
    case 7:
      if (key == '-' || key == '.' || IsDigit(key)) {
        if (auto v = RealEntry(io, field, key)) (field == 6 ? s.paramRe : s.paramIm) = *v;
      }
      break;
    case 8:
      if (IsDigit(key))
        if (auto v = IntegerEntry(io, field, key, 32000)) s.maxIter = *v;
      break;
    default: break;
  }
}

}  // namespace

bool SetupFieldAt(const ProgramState& s, int column, int row, int& field, bool& onValue) {
  for (int f = 0; f <= s.lastField; ++f) {
    if (row != FieldRow(f) || column < kLabelColumn || column > kValueLast) continue;
    field = f;
    onValue = column >= kValueFirst;
    return true;
  }
  return false;
}

i16 RunSetupScreen(ProgramState& s, Platform& io) {
  const ActivityScope here(io, Activity::kSetup);
  // Each pass of the outer loop is one start of the screen; choosers and the editor end in a new
  // start here rather than in a nested call.
  for (;;) {
    const i16 widthAtEntry = s.width;
    StartScreen(s, io);
    bool restart = false;
    while (!restart) {
      const int field = s.counter;
      WriteHint(s, io, field);
      if (field != 5 || HasPlaneFields(s)) WriteValue(s, io, field, true);
      PlaceCursor(io, kValueFirst, FieldRow(field));

      std::uint8_t key = ReadKey(s, io);
      if (key == key::kExtended) key = ReadKey(s, io);

      if (key == 'q' || key == 'Q') Quit(io);
      if (key == key::kUp) {
        s.counter = static_cast<i16>(field == 0 ? s.lastField : field - 1);
      } else if (key == key::kDown) {
        s.counter = static_cast<i16>(field >= s.lastField ? 0 : field + 1);
      } else if (key == key::kLeft || key == key::kRight) {
        Adjust(s, io, field, key == key::kLeft ? -1 : 1);
      } else if (key == key::kEnter) {
        if (field == 0) {
          ChooseFractal(s, io);
          restart = true;
        } else if (field == 3) {
          ChoosePalette(s, io);
          restart = true;
        } else if (field == 4 && !HasPlaneFields(s)) {
          EditIfsCode(s, io);
        }
      } else if (key == key::kSpace) {
        return widthAtEntry;
      } else {
        TypedEntry(s, io, field, key);
      }
      if (s.setupRedraw) {
        s.setupRedraw = 0;
        restart = true;
      }
    }
  }
}

}  // namespace velomi
