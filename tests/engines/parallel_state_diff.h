// Field-by-field comparison of two program states, for the tests that hold the parallel renderers
// against the sequential ones. Reals are compared bit for bit.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "core/arith.h"
#include "core/program_state.h"

namespace velomi::test {

class StateDiff {
 public:
  // The names and values of every field that differs; empty when the states are equal.
  static std::string Of(const ProgramState& a, const ProgramState& b) {
    StateDiff d;
#define VELOMI_FIELD(f) d.Field(#f, a.f, b.f)
    VELOMI_FIELD(width);
    VELOMI_FIELD(height);
    VELOMI_FIELD(left);
    VELOMI_FIELD(top);
    VELOMI_FIELD(step);
    VELOMI_FIELD(maxIter);
    VELOMI_FIELD(fractalType);
    VELOMI_FIELD(offsetX);
    VELOMI_FIELD(offsetY);
    VELOMI_FIELD(ifsScale);
    VELOMI_FIELD(scanX);
    VELOMI_FIELD(scanY);
    VELOMI_FIELD(pass);
    VELOMI_FIELD(paramRe);
    VELOMI_FIELD(paramIm);
    VELOMI_FIELD(savedParamRe);
    VELOMI_FIELD(savedParamIm);
    VELOMI_FIELD(zRe);
    VELOMI_FIELD(zIm);
    VELOMI_FIELD(prevRe);
    VELOMI_FIELD(prevIm);
    VELOMI_FIELD(prevY);
    VELOMI_FIELD(cRe);
    VELOMI_FIELD(cIm);
    VELOMI_FIELD(insideMethod);
    VELOMI_FIELD(outsideMethod);
    VELOMI_FIELD(paletteName.str());
    VELOMI_FIELD(paletteDiskName);
    VELOMI_FIELD(lastKey);
    VELOMI_FIELD(zoomAccepted);
    VELOMI_FIELD(juliaPicked);
    VELOMI_FIELD(quitToSetup);
    VELOMI_FIELD(resumeRender);
    VELOMI_FIELD(infoShown);
    VELOMI_FIELD(nameBoxSaveMode);
    VELOMI_FIELD(setupRedraw);
    VELOMI_FIELD(firstFreeColumn);
    VELOMI_FIELD(firstFreeRow);
    VELOMI_FIELD(chooserColumn);
    VELOMI_FIELD(chooserRow);
    VELOMI_FIELD(rememberedColumn);
    VELOMI_FIELD(rememberedRow);
    VELOMI_FIELD(saveCounter);
    VELOMI_FIELD(enteredName.str());
    VELOMI_FIELD(textBuffer.str());
    VELOMI_FIELD(textBuffer2.str());
    VELOMI_FIELD(counter);
    VELOMI_FIELD(auxCounter);
    VELOMI_FIELD(gridLastRow);
    VELOMI_FIELD(gridLastColumn);
    VELOMI_FIELD(cursorColumn);
    VELOMI_FIELD(cursorRow);
    VELOMI_FIELD(lastField);
#undef VELOMI_FIELD
    for (int c = 0; c < kGridColumns; ++c) {
      for (int r = 0; r < kGridRows; ++r) {
        const std::string at = "[" + std::to_string(c) + "][" + std::to_string(r) + "]";
        d.Field("catalogue" + at + ".title", a.catalogue[c][r].title.str(), b.catalogue[c][r].title.str());
        d.Field("catalogue" + at + ".fileName", a.catalogue[c][r].fileName.str(), b.catalogue[c][r].fileName.str());
        d.Field("catalogue" + at + ".diskName", a.catalogue[c][r].diskName, b.catalogue[c][r].diskName);
        d.Field("paletteList" + at + ".name", a.paletteList[c][r].name.str(), b.paletteList[c][r].name.str());
        d.Field("paletteList" + at + ".diskName", a.paletteList[c][r].diskName, b.paletteList[c][r].diskName);
      }
    }
    if (a.palette.red != b.palette.red || a.palette.green != b.palette.green || a.palette.blue != b.palette.blue)
      d.out_ << "palette differs; ";
    if (a.ifs.cell != b.ifs.cell) d.out_ << "ifs differs; ";
    return d.out_.str();
  }

 private:
  static std::uint64_t Bits(double v) { return DoubleBits(v); }

  void Field(const std::string& name, double a, double b) {
    if (Bits(a) != Bits(b)) out_ << name << ": " << a << " vs " << b << "; ";
  }
  template <class T>
  void Field(const std::string& name, const T& a, const T& b) {
    if (!(a == b)) out_ << name << ": " << Show(a) << " vs " << Show(b) << "; ";
  }
  template <class T>
  static std::string Show(const T& v) {
    std::ostringstream s;
    if constexpr (sizeof(T) == 1 && std::is_integral_v<T>) {
      s << static_cast<int>(v);
    } else {
      s << v;
    }
    return s.str();
  }

  std::ostringstream out_;
};

}  // namespace velomi::test
