#include "platform/language.h"

namespace velomi {

std::string_view LanguageName(Language language) { return language == Language::kEnglish ? "en" : "sv"; }

std::optional<Language> LanguageByName(std::string_view name) {
  if (name == "sv") return Language::kSwedish;
  if (name == "en") return Language::kEnglish;
  return std::nullopt;
}

}  // namespace velomi
