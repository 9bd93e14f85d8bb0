// The deep engine's view of a view the program holds (its fields are doubles).
#pragma once

#include <optional>
#include <string>

#include "core/program_state.h"
#include "deep/deep_engine.h"
#include "view/view.h"

namespace velomi::deep {

// The deep kind of an escape-time type (Mandelbrot, Julia, Dubbelhelix); none for the other kinds.
std::optional<DeepKind> DeepKindOf(i16 fractalType);

// The exact value of a double as a decimal text.
std::string ExactText(double v);

// The view of `s` (a Mandelbrot, Julia or Dubbelhelix type: DeepKindOf), the Julia constant as the program
// takes it (the picked one once a pick was made).
DeepView DeepViewOf(const ProgramState& s);

// The view with the numbers as `source` writes them (for telling the digits it holds).
DeepView TextsOf(const view::View& source, const ProgramState& s);

// The view a file gives (`source`) as the deep engine takes it, `s` being its record (StateOf): a
// number the record's double holds (its text is the double's shortest) is that double's exact
// value, so that the picture continues the program's; a number with more digits is its text.
// Size and kind from `s`, the limit too unless the file's is beyond the record's field.
DeepView DeepViewOf(const view::View& source, const ProgramState& s);

}  // namespace velomi::deep
