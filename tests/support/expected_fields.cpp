/*
 * Compares chosen fields of a state dump with expected strings or numbers; a state is first dumped
 * and parsed, so both overloads check the same JSON form.
 */
#include "support/expected_fields.h"

#include <gtest/gtest.h>

#include "core/state_dump.h"

namespace velomi::test {

void ExpectFields(const Json& dump, const std::vector<FieldValue>& fields) {
  for (const FieldValue& f : fields) {
    // A missing field ends the call, leaving later fields unchecked.
    ASSERT_TRUE(dump.Has(f.name)) << f.name;
    if (f.text) {
      EXPECT_EQ(dump[f.name].text, f.text) << f.name;
    } else {
      EXPECT_EQ(dump[f.name].kind, Json::Kind::kNumber) << f.name;
      EXPECT_EQ(dump[f.name].number, f.number) << f.name;
    }
  }
}

void ExpectFields(const ProgramState& s, const Platform& io, const std::vector<FieldValue>& fields) {
  ExpectFields(ParseJson(StateDumpJson(s, io)), fields);
}

}  // namespace velomi::test
