// Test support: puts a model view into the program state, as the renderer reads it.
#pragma once

#include "core/program_state.h"
#include "engines/escape_reference.h"

namespace velomi::test {

inline void SetRefView(ProgramState& s, const RefView& v) {
  s.fractalType = static_cast<i16>(v.type);
  s.step = v.step;
  s.left = v.left;
  s.top = v.top;
  s.paramRe = v.paramRe;
  s.paramIm = v.paramIm;
  s.cRe = v.cRe;
  s.cIm = v.cIm;
  s.juliaPicked = v.juliaPicked ? 1 : 0;
  s.maxIter = static_cast<i16>(v.maxIter);
  s.insideMethod = static_cast<u8>(v.inside);
  s.outsideMethod = static_cast<u8>(v.outside);
}

}  // namespace velomi::test
