// Fuzzes the checks of the web page's address fields (keys, seed, patience, lang), as the page hands
// them over after splitting and percent-decoding: the input, split at NUL bytes, gives the fields in
// that order, a field whose text starts with 0x01 being absent. Every request is either a run the
// program can make or one message naming the field that is wrong.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/web_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kFields[] = {"keys", "seed", "patience", "lang"};
  std::vector<std::optional<std::string>> values(4);
  std::size_t field = 0;
  std::string text;
  for (std::size_t i = 0; i <= size && field < 4; ++i) {
    if (i == size || data[i] == 0) {
      if (text.empty() || text[0] != '\x01') values[field] = text;
      ++field;
      text.clear();
    } else {
      text.push_back(static_cast<char>(data[i]));
    }
  }
  auto lookup = [&](const char* name) -> std::optional<std::string> {
    for (std::size_t f = 0; f < 4; ++f)
      if (std::string(name) == kFields[f]) return values[f];
    __builtin_trap();  // the reader asks only for the fields of the address
  };
  velomi::WebRequest request;
  const std::string fault = velomi::ReadWebRequest(lookup, request);
  if (fault.empty()) {
    if (request.replay != values[0].has_value()) __builtin_trap();
    if (request.replay && request.patience < 0) __builtin_trap();
  } else {
    bool named = false;
    for (const char* name : {"key script", "seed", "patience", "lang"})
      if (fault.find(name) != std::string::npos) named = true;
    if (!named || request.replay) __builtin_trap();
  }
  return 0;
}
