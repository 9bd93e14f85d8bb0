// Field-by-field comparison of two program states, for the tests that hold the parallel renderers
// against the sequential ones: every field of the record's field list. Reals are compared bit for
// bit.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>

#include "core/arith.h"
#include "core/program_state.h"

namespace velomi::test {

// Expands the state's field list into one Field call per entry, and overload resolution on the
// entry's type picks the comparison. Grids and fixed strings break down into further Field calls,
// and each mismatch appends a piece ending in "; " to one shared stream, whose text is the result.
// Equal states therefore give an empty string, which the tests compare with "".
class StateDiff {
 public:
  // The names and values of every field that differs; empty when the states are equal.
  static std::string Of(const ProgramState& a, const ProgramState& b) {
    StateDiff d;
#define VELOMI_DIFF_FIELD(type, name) d.Field(#name, a.name, b.name);
    // The type argument goes unused. A field added to the list is compared without a change here,
    // provided an overload accepts it.
    VELOMI_PROGRAM_STATE_FIELDS(VELOMI_DIFF_FIELD)
#undef VELOMI_DIFF_FIELD
    return d.out_.str();
  }

 private:
  static std::uint64_t Bits(double v) { return DoubleBits(v); }

  // Comparing bits tells 0.0 from -0.0 and lets identical NaNs match. The stream prints six
  // significant digits, so a last-bit difference can show two equal-looking numbers.
  void Field(const std::string& name, double a, double b) {
    if (Bits(a) != Bits(b)) out_ << name << ": " << a << " vs " << b << "; ";
  }
  template <std::size_t N>
  void Field(const std::string& name, const FixedString<N>& a, const FixedString<N>& b) {
    Field(name, a.str(), b.str());
  }
  void Field(const std::string& name, const CatalogueGrid& a, const CatalogueGrid& b) {
    for (int c = 0; c < kGridColumns; ++c) {
      for (int r = 0; r < kGridRows; ++r) {
        const std::string at = name + "[" + std::to_string(c) + "][" + std::to_string(r) + "]";
        Field(at + ".title", a[c][r].title, b[c][r].title);
        Field(at + ".fileName", a[c][r].fileName, b[c][r].fileName);
        Field(at + ".diskName", a[c][r].diskName, b[c][r].diskName);
      }
    }
  }
  void Field(const std::string& name, const PaletteGrid& a, const PaletteGrid& b) {
    for (int c = 0; c < kGridColumns; ++c) {
      for (int r = 0; r < kGridRows; ++r) {
        const std::string at = name + "[" + std::to_string(c) + "][" + std::to_string(r) + "]";
        Field(at + ".name", a[c][r].name, b[c][r].name);
        Field(at + ".diskName", a[c][r].diskName, b[c][r].diskName);
      }
    }
  }
  // Reports only that the stores differ, not which entry.
  void Field(const std::string& name, const PaletteStore& a, const PaletteStore& b) {
    if (a.red != b.red || a.green != b.green || a.blue != b.blue) out_ << name << " differs; ";
  }
  void Field(const std::string& name, const IfsTable& a, const IfsTable& b) {
    if (a.cell != b.cell) out_ << name << " differs; ";
  }
  template <class T>
  void Field(const std::string& name, const T& a, const T& b) {
    // Stops the build for a field type that no other overload takes.
    static_assert(std::is_integral_v<T> || std::is_same_v<T, std::string>, "a field the comparison cannot show");
    if (!(a == b)) out_ << name << ": " << Show(a) << " vs " << Show(b) << "; ";
  }
  template <class T>
  static std::string Show(const T& v) {
    std::ostringstream s;
    // One-byte integers would print as characters: 65 must show as 65, not A.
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
