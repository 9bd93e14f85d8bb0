#include "cli/engine_choice.h"

#if VELOMI_HAVE_DEEP
#include "deep/deep_engine.h"
#include "deep/program_view.h"
#endif

namespace velomi::cli {

bool DeepEngineDraws(const view::View& source, const ProgramState& asRead) {
#if VELOMI_HAVE_DEEP
  if (!deep::DeepKindOf(asRead.fractalType)) return false;
  const view::View held = view::ViewOf(asRead);
  const bool moreDigits = source.left != held.left || source.top != held.top || source.step != held.step ||
                          source.paramRe != held.paramRe || source.paramIm != held.paramIm;
  return moreDigits && deep::BeyondDoubles(deep::DeepViewOf(source, asRead));
#else
  (void)source;
  (void)asRead;
  return false;
#endif
}

}  // namespace velomi::cli
