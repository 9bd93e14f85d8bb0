/*
 * Turns the record back into a view and compares: a number that differs from the source's lost
 * digits when it was stored. Only then is BeyondDoubles asked whether the picture needs them.
 */
#include "cli/engine_choice.h"

#include <string>

#include "cli/view_tools.h"

#if VELOMI_HAVE_DEEP
#include "deep/deep_engine.h"
#include "deep/program_view.h"
#endif

namespace velomi::cli {

void RefuseBeyondField(const view::View& source, const std::string& name) {
  if (view::LimitBeyondField(source))
    throw Fail(CliMessage::kLimitBeyondField,
               {"\"" + name + "\"", std::to_string(source.maxIter), std::to_string(view::kFieldLimit)});
}

bool DeepEngineDraws(const view::View& source, const ProgramState& asRead, const std::string& name) {
  bool deepDraws = false;
#if VELOMI_HAVE_DEEP
  if (deep::DeepKindOf(asRead.fractalType)) {
    const view::View held = view::ViewOf(asRead);
    // One differing number is enough; the iteration limit plays no part here.
    const bool moreDigits = source.left != held.left || source.top != held.top || source.step != held.step ||
                            source.paramRe != held.paramRe || source.paramIm != held.paramIm;
    deepDraws = moreDigits && deep::BeyondDoubles(deep::DeepViewOf(source, asRead));
  }
#else
  (void)asRead;
#endif
  // The field limit binds only the program's own engine, so a deep view may exceed it.
  if (!deepDraws) RefuseBeyondField(source, name);
  return deepDraws;
}

}  // namespace velomi::cli
