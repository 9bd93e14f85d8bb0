// The deep engine's view of a view the program holds (its fields are doubles).
#pragma once

#include <optional>
#include <string>

#include "core/program_state.h"
#include "deep/deep_engine.h"

namespace velomi::deep {

// The deep kind of an escape-time type: Mandelbrot and Julia; none for the others (the
// Dubbelhelix included).
std::optional<DeepKind> DeepKindOf(i16 fractalType);

// The exact value of a double as a decimal text.
std::string ExactText(double v);

// The view of `s` (a Mandelbrot or Julia type: DeepKindOf) with its fields written exactly: the
// Julia constant as the program takes it (the picked one once a pick was made).
DeepView DeepViewOf(const ProgramState& s);

}  // namespace velomi::deep
