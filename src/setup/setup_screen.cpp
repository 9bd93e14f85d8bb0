#include "setup/setup_screen.h"

#include <cmath>
#include <cstdint>
#include <iterator>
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

// What a typed key does on a field.
enum class Typed : std::uint8_t {
  kNothing,
  kWholeNumber,  // a digit starts a line entry of a whole number from 1 to `top`
  kMethodDigit,  // in the plane form, a digit from 1 to `top` is the value at once
  kRealNumber,   // '-', '.' or a digit starts a line entry of a number
  kPaletteName,  // any key starts a line entry of a palette file that must exist
};

// What Enter does on a field.
enum class OnEnter : std::uint8_t { kNothing, kChooseFractal, kChoosePalette, kEditIfsCodeInShortForm };

using TextOf = std::string (*)(const ProgramState& s, const Platform& io, bool padded);
using Hint = const char* Texts::*;

// One field of the form, on row FieldRow(its index) with label fieldLabels[its index].
struct SetupField {
  bool labelledInShortForm;  // the short form labels fields 0..3 only
  TextOf value;              // the text the field shows; `padded` picks fixed-length labels
  TextOf shortValue;         // in the short form, when it differs (null: the same)
  bool shownInShortForm;     // false: the short form never writes the field's value
  Hint hint, shortHint;      // the hint in each form (null: the earlier hint stays)
  int top;                   // Left and Right step from 1 to top and wrap round (0: no steps)
  int (*get)(const ProgramState& s);
  void (*set)(ProgramState& s, int value);
  Typed typed;
  double ProgramState::*real;  // the field of a kRealNumber entry
  OnEnter enter;
};

std::string Nothing(const ProgramState&, const Platform&, bool) { return {}; }

// The fields in the order of the form.
const SetupField kSetupFields[] = {
    // 0: the fractal type, its title in the chooser's grid.
    {true,
     [](const ProgramState& s, const Platform& io, bool) -> std::string {
       if (s.chooserColumn < 0 || s.chooserColumn >= kGridColumns || s.chooserRow < 0 || s.chooserRow >= kGridRows)
         return {};
       return ShownTitle(s, io, s.chooserColumn, s.chooserRow);
     },
     nullptr, true, &Texts::hintEnter, &Texts::hintEnter, 0, nullptr, nullptr, Typed::kNothing, nullptr,
     OnEnter::kChooseFractal},
    // 1: the width.
    {true, [](const ProgramState& s, const Platform&, bool) { return std::to_string(s.width); }, nullptr, true,
     &Texts::hintArrowsShort, &Texts::hintArrowsShort, 1024, [](const ProgramState& s) -> int { return s.width; },
     [](ProgramState& s, int v) { s.width = static_cast<i16>(v); }, Typed::kWholeNumber, nullptr, OnEnter::kNothing},
    // 2: the height.
    {true, [](const ProgramState& s, const Platform&, bool) { return std::to_string(s.height); }, nullptr, true,
     &Texts::hintArrowsShort, &Texts::hintArrowsShort, 768, [](const ProgramState& s) -> int { return s.height; },
     [](ProgramState& s, int v) { s.height = static_cast<i16>(v); }, Typed::kWholeNumber, nullptr, OnEnter::kNothing},
    // 3: the palette file.
    {true, [](const ProgramState& s, const Platform&, bool) { return s.paletteName.str(); }, nullptr, true,
     &Texts::hintEnter, &Texts::hintEnter, 0, nullptr, nullptr, Typed::kPaletteName, nullptr, OnEnter::kChoosePalette},
    // 4: the inside colouring method; in the short form the way into the IFS code editor.
    {false,
     [](const ProgramState& s, const Platform& io, bool padded) {
       return MethodLabel(s.insideMethod, padded ? Text(io).insidePadded : Text(io).insidePlain, 3);
     },
     [](const ProgramState&, const Platform& io, bool) { return std::string(Text(io).changeIfsCode); }, true,
     &Texts::hintArrowsLong, &Texts::hintEnter, 3, [](const ProgramState& s) -> int { return s.insideMethod; },
     [](ProgramState& s, int v) { s.insideMethod = static_cast<u8>(v); }, Typed::kMethodDigit, nullptr,
     OnEnter::kEditIfsCodeInShortForm},
    // 5: the outside colouring method; blank in the short form.
    {false,
     [](const ProgramState& s, const Platform& io, bool padded) {
       return MethodLabel(s.outsideMethod, padded ? Text(io).outsidePadded : Text(io).outsidePlain, 4);
     },
     Nothing, false, &Texts::hintArrowsLong, nullptr, 4, [](const ProgramState& s) -> int { return s.outsideMethod; },
     [](ProgramState& s, int v) { s.outsideMethod = static_cast<u8>(v); }, Typed::kMethodDigit, nullptr,
     OnEnter::kNothing},
    // 6, 7: the parameter.
    {false, [](const ProgramState& s, const Platform&, bool) { return FixedText(s.paramRe, 12); }, nullptr, true,
     &Texts::hintNone, &Texts::hintNone, 0, nullptr, nullptr, Typed::kRealNumber, &ProgramState::paramRe,
     OnEnter::kNothing},
    {false, [](const ProgramState& s, const Platform&, bool) { return FixedText(s.paramIm, 12); }, nullptr, true,
     &Texts::hintNone, &Texts::hintNone, 0, nullptr, nullptr, Typed::kRealNumber, &ProgramState::paramIm,
     OnEnter::kNothing},
    // 8: the iteration limit.
    {false, [](const ProgramState& s, const Platform&, bool) { return std::to_string(s.maxIter); }, nullptr, true,
     &Texts::hintArrowsLong, &Texts::hintArrowsLong, 32000, [](const ProgramState& s) -> int { return s.maxIter; },
     [](ProgramState& s, int v) { s.maxIter = static_cast<i16>(v); }, Typed::kWholeNumber, nullptr, OnEnter::kNothing},
};
constexpr int kFieldCount = static_cast<int>(std::size(kSetupFields));
static_assert(kFieldCount == static_cast<int>(std::size(Texts{}.fieldLabels)), "a label for each field");

// The row of a field, or null for a number no field has.
const SetupField* FieldOf(int field) { return field >= 0 && field < kFieldCount ? &kSetupFields[field] : nullptr; }

// The text a field shows; `padded` picks the fixed-length method labels.
std::string FieldValue(const ProgramState& s, const Platform& io, int field, bool padded) {
  const SetupField* row = FieldOf(field);
  if (!row) return {};
  const TextOf text = !HasPlaneFields(s) && row->shortValue ? row->shortValue : row->value;
  return text(s, io, padded);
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

// The hint of the current field, in the form the kind has.
void WriteHint(const ProgramState& s, Platform& io, int field) {
  const SetupField* row = FieldOf(field);
  if (!row) return;
  const Hint hint = HasPlaneFields(s) ? row->hint : row->shortHint;
  if (hint) WriteAt(io, kHintColumn, kHintRow, Text(io).*hint, kDarkGrey, kBlack);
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
  const bool planeFields = HasPlaneFields(s);
  for (int field = 0; field < kFieldCount; ++field)
    if (planeFields || kSetupFields[field].labelledInShortForm)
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
  const SetupField* row = FieldOf(field);
  if (!row || row->top == 0) return;
  const int value = row->get(s);
  if (direction < 0)
    row->set(s, value <= 1 ? row->top : value - 1);
  else
    row->set(s, value >= row->top ? 1 : value + 1);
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
  const SetupField* row = FieldOf(field);
  if (!row) return;
  switch (row->typed) {
    case Typed::kNothing: break;
    case Typed::kWholeNumber:
      if (IsDigit(key))
        if (auto v = IntegerEntry(io, field, key, row->top)) row->set(s, *v);
      break;
    case Typed::kMethodDigit:
      if (HasPlaneFields(s) && key >= '1' && key <= '0' + row->top) {
        ClearValueWindow(io, field);
        WriteAt(io, kValueFirst, FieldRow(field), std::string(1, static_cast<char>(key)), kYellow, kBlue);
        row->set(s, key - '0');
      }
      break;
    case Typed::kRealNumber:
      if (key == '-' || key == '.' || IsDigit(key)) {
        if (auto v = RealEntry(io, field, key)) s.*(row->real) = *v;
      }
      break;
    case Typed::kPaletteName: {
      std::string name = LineEntry(io, field, key);
      if (!files::FindFiles(name).empty()) SetPaletteName(s, name);
      break;
    }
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
      const SetupField* row = FieldOf(field);
      if (!row || row->shownInShortForm || HasPlaneFields(s)) WriteValue(s, io, field, true);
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
        const OnEnter enter = row ? row->enter : OnEnter::kNothing;
        if (enter == OnEnter::kChooseFractal) {
          ChooseFractal(s, io);
          restart = true;
        } else if (enter == OnEnter::kChoosePalette) {
          ChoosePalette(s, io);
          restart = true;
        } else if (enter == OnEnter::kEditIfsCodeInShortForm && !HasPlaneFields(s)) {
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
