// The kinds table: every row is found by its own code, and codes without a row draw nothing.
#include "core/kinds.h"

#include <gtest/gtest.h>

namespace velomi {
namespace {

TEST(Kinds, EveryRowIsFoundByItsCodeAndOnlyBuiltInRowsHaveTitles) {
  for (const Kind& kind : Kinds()) {
    EXPECT_EQ(&KindOf(kind.code), &kind) << kind.code;
    EXPECT_EQ(kind.title != nullptr, IsBuiltInCode(kind.code)) << kind.code;
    if (IsVariantCode(kind.code)) {
      // A variant draws as its built-in kind or not at all, and never has chooser defaults.
      const Kind& base = KindOf(kind.code - kVariantOffset);
      EXPECT_TRUE(kind.renderer == base.renderer || kind.renderer == Renderer::kNone) << kind.code;
      EXPECT_EQ(kind.shape, base.shape) << kind.code;
      EXPECT_EQ(kind.defaults, ChooserDefaults::kNone) << kind.code;
    }
    EXPECT_EQ(kind.shape != EscapeShape::kNone, kind.renderer == Renderer::kEscapeTime) << kind.code;
  }
}

TEST(Kinds, CodesWithoutARowDrawNothingAndKeepTheLastField) {
  for (int code : {-101, -1, 0, 11, 99, 100, 111, 201, 32767}) {
    const Kind& kind = KindOf(code);
    EXPECT_EQ(kind.renderer, Renderer::kNone) << code;
    EXPECT_EQ(kind.lastField, kKeepLastField) << code;
    EXPECT_FALSE(kind.juliaPickable) << code;
  }
  for (int code : {103, 104, 106}) EXPECT_EQ(KindOf(code).renderer, Renderer::kNone) << code;
}

}  // namespace
}  // namespace velomi
