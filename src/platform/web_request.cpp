/*
 * Turns the address fields into a run request, stopping at the first bad field with a message.
 * Numbers pass through one strict digit parser.
 */
#include "platform/web_request.h"

#include "platform/scripted_front_end.h"

namespace velomi {

std::optional<std::int64_t> WebCount(const std::string& text) {
  // Eighteen nines still fit in 64 signed bits, so the loop needs no overflow check; signs and
  // spaces fail the digit test.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string ReadWebRequest(const RequestField& field, WebRequest& out) {
  out = WebRequest{};
  out.patience = ScriptedFrontEnd::kDefaultPatience;
  if (const std::optional<std::string> lang = field("lang")) {
    const std::optional<Language> chosen = LanguageByName(*lang);
    if (!chosen) return "lang in the address must be sv or en";
    out.language = *chosen;
  }
  const std::optional<std::string> keys = field("keys");
  // Without a script the other replay fields are not looked at, so even a malformed seed gives no
  // message.
  if (!keys) return "";
  try {
    out.script = ParseScript(*keys);
  } catch (const ScriptError& e) {
    out.script.clear();
    return std::string("the key script in the address: ") + e.what();
  }
  if (const std::optional<std::string> patience = field("patience")) {
    const std::optional<std::int64_t> n = WebCount(*patience);
    if (!n) return "patience in the address must be a whole number of key tests";
    out.patience = *n;
  }
  if (const std::optional<std::string> seed = field("seed")) {
    const std::optional<std::int64_t> n = WebCount(*seed);
    if (!n) return "seed in the address must be a whole non-negative number";
    out.seed = static_cast<std::uint64_t>(*n);
  }
  // Set last, so a request that ends in a message never has replay on, though its script may
  // already be filled.
  out.replay = true;
  return "";
}

}  // namespace velomi
