// The fields of the web page's address: what a run they ask for, and the one message for the first
// field that is wrong (checked in the order lang, keys, patience, seed).
#include "platform/web_request.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/scripted_front_end.h"

namespace velomi {
namespace {

std::string Read(const std::map<std::string, std::string>& fields, WebRequest& out) {
  return ReadWebRequest(
      [&](const char* name) -> std::optional<std::string> {
        const auto it = fields.find(name);
        if (it == fields.end()) return std::nullopt;
        return it->second;
      },
      out);
}

TEST(WebRequest, FieldsMakeTheRun) {
  WebRequest r;
  EXPECT_EQ(Read({}, r), "");
  EXPECT_FALSE(r.replay);
  EXPECT_EQ(r.language, Language::kSwedish);

  EXPECT_EQ(Read({{"keys", "{space}{drag:1,2,30,40}{ctrl+s}"}, {"seed", "12"}, {"patience", "0"}, {"lang", "en"}}, r),
            "");
  EXPECT_TRUE(r.replay);
  EXPECT_EQ(r.language, Language::kEnglish);
  ASSERT_EQ(r.script.size(), 3u);
  EXPECT_EQ(r.script[1].kind, ScriptItem::Kind::kGesture);
  EXPECT_EQ(r.patience, 0);
  EXPECT_EQ(r.seed, std::optional<std::uint64_t>(12));

  // Without keys= the run is the keyboard's: seed= and patience= are not read.
  EXPECT_EQ(Read({{"seed", "x"}, {"patience", "-1"}}, r), "");
  EXPECT_FALSE(r.replay);
  EXPECT_EQ(Read({{"keys", ""}}, r), "");
  EXPECT_TRUE(r.replay);
  EXPECT_TRUE(r.script.empty());
  EXPECT_EQ(r.patience, ScriptedFrontEnd::kDefaultPatience);
  EXPECT_FALSE(r.seed.has_value());
}

TEST(WebRequest, TheFirstWrongFieldIsNamed) {
  const struct {
    std::map<std::string, std::string> fields;
    std::string message;
  } cases[] = {
      {{{"lang", "de"}, {"keys", "{nope}"}}, "lang in the address must be sv or en"},
      {{{"keys", "{click:1}"}, {"seed", "x"}}, "the key script in the address: key script: "},
      {{{"keys", "a"}, {"patience", "-1"}, {"seed", "x"}},
       "patience in the address must be a whole number of key tests"},
      {{{"keys", "a"}, {"patience", "1234567890123456789"}},
       "patience in the address must be a whole number of key tests"},
      {{{"keys", "a"}, {"seed", "1e3"}}, "seed in the address must be a whole non-negative number"},
      {{{"keys", "a"}, {"seed", ""}}, "seed in the address must be a whole non-negative number"},
  };
  for (const auto& c : cases) {
    WebRequest r;
    const std::string message = Read(c.fields, r);
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
    EXPECT_FALSE(r.replay) << message;
  }
}

}  // namespace
}  // namespace velomi
