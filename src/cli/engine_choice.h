// Which engine draws a view: the deep engine takes a Mandelbrot or Julia view by itself when the
// view's numbers have more digits than the program's record of them holds, and needs them
// (deep::BeyondDoubles); every other view is the program's own engine's. velomi render, velomi info
// and the film's frames all ask here.
#pragma once

#include "core/program_state.h"
#include "view/view.h"

namespace velomi::cli {

// `source` the view as read, `asRead` its record (view::StateOf). Throws deep::DeepViewError for a
// view the deep engine would take but refuses; false in a build without the deep engine.
bool DeepEngineDraws(const view::View& source, const ProgramState& asRead);

}  // namespace velomi::cli
