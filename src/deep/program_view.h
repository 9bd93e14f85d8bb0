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

// How a double field is written: its exact value, or the shortest text that reads back as it
// (the digits the view holds).
enum class FieldTexts { kExact, kShortest };

// The view of `s` (a Mandelbrot or Julia type: DeepKindOf), the Julia constant as the program
// takes it (the picked one once a pick was made).
DeepView DeepViewOf(const ProgramState& s, FieldTexts texts = FieldTexts::kExact);

}  // namespace velomi::deep
