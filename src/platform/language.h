// The language of the texts the program shows: Swedish, the program's own, or English. It is
// chosen once, before the program starts (src/cli/), and kept by the Platform; the program state
// knows nothing of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velomi {

enum class Language : std::uint8_t { kSwedish, kEnglish };

// The names of the command line and of VELOMI_LANG: "sv" and "en".
std::string_view LanguageName(Language language);
std::optional<Language> LanguageByName(std::string_view name);

// The language of the user's locale when neither --lang nor VELOMI_LANG chooses one: the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty names the locale; Swedish for a Swedish
// locale ("sv", "sv_SE.UTF-8", ...) and where none is set ("C", "POSIX", or nothing: the program as
// it always was), English for every other language. Null stands for a variable that is not set.
Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);
// The same from this process's environment.
Language LanguageOfEnvironment();

}  // namespace velomi
