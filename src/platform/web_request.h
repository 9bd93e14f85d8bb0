// The request in the web page's address (#keys=SCRIPT&seed=N&patience=N&lang=sv|en), once the page
// has split it into fields and percent-decoded them: what the run is to be, or the message that
// says which field is wrong. Built natively too, so that the checks are tested and fuzzed there.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/language.h"
#include "platform/script.h"

namespace velomi {

struct WebRequest {
  Language language = Language::kSwedish;
  bool replay = false;                // keys= was given: replay its script as a headless run does
  std::vector<ScriptItem> script;     // the parsed script of keys=
  std::int64_t patience = 0;          // of the replay (the headless default without patience=)
  std::optional<std::uint64_t> seed;  // of the replay; none: from the clock
};

// A field of the address by name, or none when the address lacks it.
using RequestField = std::function<std::optional<std::string>(const char* name)>;

// Reads the fields into `out`; returns "" or the message for the page. seed= and patience= are
// read only with keys=, as the headless options are only with --headless.
std::string ReadWebRequest(const RequestField& field, WebRequest& out);

// A whole non-negative decimal number of at most 18 digits, or nothing.
std::optional<std::int64_t> WebCount(const std::string& text);

}  // namespace velomi
