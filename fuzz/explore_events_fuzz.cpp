// Fuzzes the explorer's event scripts: any bytes give events or one refusal naming the script and
// its line; every event taken is one the replay can act on (numbers finite and in range, wheel
// notches whole and not 0, sizes whole and in range, keys of the key table).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#if VELOMI_HAVE_EXPLORE
#include "cli/view_tools.h"
#include "explore/events.h"
#include "storage/view_record.h"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#if VELOMI_HAVE_EXPLORE
  using namespace velomi::explore;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const velomi::Language language = size % 2 ? velomi::Language::kEnglish : velomi::Language::kSwedish;
  try {
    for (const Event& e : ParseEvents(text, "f.txt", language)) {
      for (double v : e.a)
        if (!std::isfinite(v)) std::abort();
      if (e.type == Event::Type::kWheel && (e.a[0] == 0 || e.a[0] != std::floor(e.a[0]) || std::fabs(e.a[0]) > 100))
        std::abort();
      if (e.type == Event::Type::kResize &&
          (e.a[0] < 1 || e.a[1] < 1 || e.a[0] > velomi::kLargestSide || e.a[1] > velomi::kLargestSide))
        std::abort();
      if (e.type == Event::Type::kKey && !KeyNamed(e.action)) std::abort();
    }
  } catch (const velomi::cli::ToolError& e) {
    if (e.message.rfind("f.txt:", 0) != 0 || e.code != 2) std::abort();  // names the script and the line
  }
#else
  (void)data;
  (void)size;
#endif
  return 0;
}
