// Test support: the values of program-state fields that several tests expect, each list written once,
// checked by the fields' names in the state dump (for a state in the test or a dump of the binary).
#pragma once

#include <string>
#include <vector>

#include "core/program_state.h"
#include "headless/json_read.h"
#include "platform/platform.h"

namespace velomi::test {

struct FieldValue {
  const char* name;
  double number;
  const char* text = nullptr;  // a string field instead of a number
};

// The built-in kinds' titles in catalogue order (code page 437), type k the title k - 1.
inline const char* const kBuiltInTitles[10] = {"Mandelbrot",
                                               "Julia",
                                               "Haley",
                                               "Gingerbread Man",
                                               "Dubbelhelix",
                                               "Newton",
                                               "Ormbunke",
                                               "Tr\x84"
                                               "d",
                                               "Drake",
                                               "Hagtornsl\x94v"};

// The view of the program's start: the default Mandelbrot picture and an empty catalogue of saved views.
inline const std::vector<FieldValue> kStartView = {
    {"width", 640},
    {"height", 480},
    {"left", -2.5},
    {"top", 1.875},
    {"step", 0.0078125},
    {"maxIter", 69},
    {"fractalType", 1},
    {"insideMethod", 1},
    {"outsideMethod", 1},
    {"offsetX", 1},
    {"offsetY", 1},
    {"paramRe", 0},
    {"paramIm", 0},
    {"saveCounter", 0},
    {"firstFreeColumn", 2},
    {"firstFreeRow", 2},
    {"paletteName", 0, "VELOMI.PAL"},
};

// What choosing Julia in the fractal chooser sets (its step depends on the width).
inline const std::vector<FieldValue> kJuliaDefaults = {
    {"fractalType", 2},   {"top", 1.874},          {"left", -2.5},
    {"paramRe", 0.3},     {"paramIm", 0.6},        {"cRe", 0.3},
    {"cIm", 0.6},         {"maxIter", 69},         {"insideMethod", 1},
    {"outsideMethod", 1}, {"rememberedColumn", 1}, {"chooserColumn", 1},
};

// Checks each field of a state dump.
void ExpectFields(const Json& dump, const std::vector<FieldValue>& fields);
// Checks each field of the state (through its state dump).
void ExpectFields(const ProgramState& s, const Platform& io, const std::vector<FieldValue>& fields);

}  // namespace velomi::test
