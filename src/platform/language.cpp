/*
 * Converts languages to and from their short names and picks one from the locale environment
 * variables, falling back to Swedish when none is set.
 */
#include "platform/language.h"

#include <cstdlib>

namespace velomi {

std::string_view LanguageName(Language language) { return language == Language::kEnglish ? "en" : "sv"; }

std::optional<Language> LanguageByName(std::string_view name) {
  if (name == "sv") return Language::kSwedish;
  if (name == "en") return Language::kEnglish;
  return std::nullopt;
}

Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  std::string_view locale;
  for (const char* v : {lcAll, lcMessages, lang}) {
    // An empty variable counts as unset: LC_ALL="" with LANG="en_US.UTF-8" gives English.
    if (v != nullptr && *v != '\0') {
      locale = v;
      break;
    }
  }
  // The language part: up to the territory, the code set or the modifier.
  const std::string_view name = locale.substr(0, locale.find_first_of("_.@"));
  // "C.UTF-8" is cut to "C" and gives Swedish; "de_DE" is cut to "de" and gives English.
  if (name.empty() || name == "C" || name == "POSIX" || name == "sv") return Language::kSwedish;
  return Language::kEnglish;
}

Language LanguageOfEnvironment() {
  return LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace velomi
