// The language of the locale, when neither --lang nor VELOMI_LANG gives one.
#include <gtest/gtest.h>

#include "platform/language.h"

namespace velomi {
namespace {

TEST(Locale, GivesTheLanguage) {
  constexpr Language sv = Language::kSwedish, en = Language::kEnglish;
  struct Case {
    const char *lcAll, *lcMessages, *lang;
    Language language;
  };
  const Case cases[] = {
      {nullptr, nullptr, "sv_SE.UTF-8", sv},
      {nullptr, nullptr, "sv", sv},
      {nullptr, nullptr, "sv_FI@euro", sv},
      {nullptr, nullptr, "C", sv},
      {nullptr, nullptr, "C.UTF-8", sv},
      {nullptr, nullptr, "POSIX", sv},
      {nullptr, nullptr, nullptr, sv},
      {"", "", "", sv},
      {nullptr, nullptr, "en_GB.UTF-8", en},
      {nullptr, nullptr, "de_DE", en},
      {nullptr, nullptr, "svx_XX", en},             // another language that only starts with "sv"
      {"en_US.UTF-8", nullptr, "sv_SE.UTF-8", en},  // LC_ALL over LANG
      {"sv_SE", "en_US", "en_US", sv},              // LC_ALL over LC_MESSAGES
      {nullptr, "de_DE.UTF-8", "sv_SE.UTF-8", en},  // LC_MESSAGES over LANG
      {"", "sv_SE.UTF-8", "en_US.UTF-8", sv},       // an empty variable is one not set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcMessages ? c.lcMessages : "-") + " " +
                 (c.lang ? c.lang : "-"));
    EXPECT_EQ(LanguageOfLocale(c.lcAll, c.lcMessages, c.lang), c.language);
  }
}

}  // namespace
}  // namespace velomi
