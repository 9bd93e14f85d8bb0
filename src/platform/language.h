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

}  // namespace velomi
