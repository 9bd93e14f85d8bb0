// The fractal kinds: one row per type code, built-in (1..10) and customised or loaded (code + 100).
//
// Everything the program decides by the type code is read from this table: which renderer draws
// it, which setup fields it has, whether J picks a Julia constant from it, and the values the
// fractal chooser gives a built-in kind. The variants that draw nothing (103, 104, 106) are rows
// like every other; a code without a row (0, 11, 100, 111, ...) draws nothing either.
#pragma once

#include <array>
#include <cstdint>

namespace velomi {

// The built-in type codes; built-in type k sits in catalogue cell k - 1.
enum KindCode : std::int16_t {
  kMandelbrot = 1,
  kJulia = 2,
  kHaley = 3,
  kGingerbreadMan = 4,
  kDoubleHelix = 5,
  kNewton = 6,
  kFern = 7,
  kTree = 8,
  kDragon = 9,
  kHawthornLeaf = 10,
};
constexpr int kBuiltInKinds = 10;
// A built-in code plus this is its customised or loaded variant. 100 itself is neither.
constexpr std::int16_t kVariantOffset = 100;

enum class Renderer : std::uint8_t { kNone, kEscapeTime, kAttractor, kNewton, kIfs };
// The iteration of an escape-time kind.
enum class EscapeShape : std::uint8_t { kNone, kMandelbrot, kJulia, kDoubleHelix };
// The setup form: the plane fields (size, palette, colouring methods, parameter, iteration
// limit: fields 0..8) or the short form (fields 0..3 and the "change IFS code" field 4).
enum class SetupFields : std::uint8_t { kPlane, kShort };
// What the fractal chooser sets when a built-in kind is picked from the grid.
enum class ChooserDefaults : std::uint8_t { kNone, kView, kIfsPreset };

// The setup field of a kind that keeps the last field of the kind before.
constexpr std::int8_t kKeepLastField = -1;

struct Kind {
  std::int16_t code;
  const char* title;  // code page 437; the catalogue's title of a built-in kind; null for a variant
  Renderer renderer;
  EscapeShape shape;
  SetupFields fields;
  std::int8_t lastField;  // the last setup field, or kKeepLastField
  bool juliaPickable;     // J in the view loop opens the Julia picker
  bool rowsGrowDown;      // the picture maps row y to y * step - top (else top - y * step)
  ChooserDefaults defaults;
  // kView defaults: the parameter and the upper-left corner; `constantFromParameter` also sets
  // the Julia constant to the parameter.
  double paramRe, paramIm, left, top;
  bool constantFromParameter;
};

namespace kinds_detail {

using R = Renderer;
using E = EscapeShape;
using F = SetupFields;
using D = ChooserDefaults;
constexpr std::int8_t K = kKeepLastField;

// Built-in rows first (index code - 1), then the variants (index code - 101).
inline constexpr std::array<Kind, 2 * kBuiltInKinds> kKinds = {{
    {1, "Mandelbrot", R::kEscapeTime, E::kMandelbrot, F::kPlane, 8, true, false, D::kView, 0, 0, -2.5, 1.875, false},
    {2, "Julia", R::kEscapeTime, E::kJulia, F::kPlane, 8, false, false, D::kView, 0.3, 0.6, -2.5, 1.874, true},
    {3, "Haley", R::kAttractor, E::kNone, F::kShort, 3, false, false, D::kView, 0.85, 0.6, -2.5, 1.875, false},
    {4, "Gingerbread Man", R::kAttractor, E::kNone, F::kShort, 3, false, false, D::kNone, 0, 0, 0, 0, false},
    {5, "Dubbelhelix", R::kEscapeTime, E::kDoubleHelix, F::kPlane, 8, true, true, D::kNone, 0, 0, 0, 0, false},
    {6, "Newton", R::kNewton, E::kNone, F::kShort, 3, true, true, D::kNone, 0, 0, 0, 0, false},
    {7, "Ormbunke", R::kIfs, E::kNone, F::kShort, 4, false, false, D::kIfsPreset, 0, 0, 0, 0, false},
    {8,
     "Tr\x84"
     "d",
     R::kIfs, E::kNone, F::kShort, 4, false, false, D::kIfsPreset, 0, 0, 0, 0, false},
    {9, "Drake", R::kIfs, E::kNone, F::kShort, 4, false, false, D::kIfsPreset, 0, 0, 0, 0, false},
    {10, "Hagtornsl\x94v", R::kIfs, E::kNone, F::kShort, 4, false, false, D::kIfsPreset, 0, 0, 0, 0, false},
    {101, nullptr, R::kEscapeTime, E::kMandelbrot, F::kPlane, 8, true, false, D::kNone, 0, 0, 0, 0, false},
    {102, nullptr, R::kEscapeTime, E::kJulia, F::kPlane, 8, false, false, D::kNone, 0, 0, 0, 0, false},
    {103, nullptr, R::kNone, E::kNone, F::kShort, K, false, false, D::kNone, 0, 0, 0, 0, false},
    {104, nullptr, R::kNone, E::kNone, F::kShort, K, false, false, D::kNone, 0, 0, 0, 0, false},
    {105, nullptr, R::kEscapeTime, E::kDoubleHelix, F::kPlane, 8, true, true, D::kNone, 0, 0, 0, 0, false},
    {106, nullptr, R::kNone, E::kNone, F::kShort, K, true, false, D::kNone, 0, 0, 0, 0, false},
    {107, nullptr, R::kIfs, E::kNone, F::kShort, K, false, false, D::kNone, 0, 0, 0, 0, false},
    {108, nullptr, R::kIfs, E::kNone, F::kShort, K, false, false, D::kNone, 0, 0, 0, 0, false},
    {109, nullptr, R::kIfs, E::kNone, F::kShort, K, false, false, D::kNone, 0, 0, 0, 0, false},
    {110, nullptr, R::kIfs, E::kNone, F::kShort, K, false, false, D::kNone, 0, 0, 0, 0, false},
}};

// Any code without a row.
inline constexpr Kind kNoKind = {0,     nullptr,  R::kNone, E::kNone, F::kShort, K, false,
                                 false, D::kNone, 0,        0,        0,         0, false};

}  // namespace kinds_detail

// The rows of the table, built-in kinds first.
constexpr const std::array<Kind, 2 * kBuiltInKinds>& Kinds() { return kinds_detail::kKinds; }

// The row of a type code (kinds_detail::kNoKind for a code without one).
constexpr const Kind& KindOf(int type) {
  if (type >= 1 && type <= kBuiltInKinds) return kinds_detail::kKinds[type - 1];
  if (type > kVariantOffset && type <= kVariantOffset + kBuiltInKinds)
    return kinds_detail::kKinds[kBuiltInKinds + type - kVariantOffset - 1];
  return kinds_detail::kNoKind;
}

// The type is the built-in `code` or its variant.
constexpr bool IsKind(int type, KindCode code) { return type == code || type == code + kVariantOffset; }
// A code below 100: a built-in kind as the chooser sets it (not a customised or loaded variant).
constexpr bool IsBuiltInCode(int type) { return type < kVariantOffset; }
// A code above 100: a customised or loaded variant.
constexpr bool IsVariantCode(int type) { return type > kVariantOffset; }
constexpr std::int16_t VariantOf(int type) { return static_cast<std::int16_t>(type + kVariantOffset); }
// The built-in kind of catalogue cell (column, row).
constexpr int BuiltInCodeOfCell(int column, int row) { return column + 4 * row + 1; }

constexpr bool IsEscapeTimeType(int type) { return KindOf(type).renderer == Renderer::kEscapeTime; }

}  // namespace velomi
