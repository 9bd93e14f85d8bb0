// Which engine draws a view: the deep engine takes a Mandelbrot, Julia or Dubbelhelix view by itself when the
// view's numbers have more digits than the program's record of them holds, and needs them
// (deep::BeyondDoubles); every other view is the program's own engine's, which takes iteration
// limits its 16-bit field holds only. velomi render, velomi info, the explorer and the film's
// frames all ask here.
#pragma once

#include <string>

#include "core/program_state.h"
#include "view/view.h"

namespace velomi::cli {

// `source` the view as read (from `name`), `asRead` its record (view::StateOf). Throws
// deep::DeepViewError for a view the deep engine would take but refuses, and RefuseBeyondField's
// error for a view the program's own engine would draw with a limit it cannot take; false in a
// build without the deep engine.
bool DeepEngineDraws(const view::View& source, const ProgramState& asRead, const std::string& name);

// Throws ToolError (exit 2) naming `name` when the view's limit is beyond the program's field.
void RefuseBeyondField(const view::View& source, const std::string& name);

}  // namespace velomi::cli
