// Fuzzes the reader of .velomi files (a view or a list of keyframes): any text is either keyframes
// or one ToolError; keyframes written back read as the same keyframes, and each view gives a record.
#include <cstdint>
#include <string_view>

#include "cli/view_tools.h"
#include "view/view.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velomi::view;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<Keyframe> keyframes;
  try {
    keyframes = ParseKeyframes(text, "fuzz.velomi");
  } catch (const velomi::cli::ToolError& e) {
    if (e.code != 2 || e.message.empty()) __builtin_trap();
    return 0;
  }
  const std::vector<Keyframe> again = ParseKeyframes(KeyframeText(keyframes), "again.velomi");
  if (again.size() != keyframes.size()) __builtin_trap();
  for (std::size_t i = 0; i < keyframes.size(); ++i) {
    if (!(again[i].view == keyframes[i].view) || again[i].seconds != keyframes[i].seconds) __builtin_trap();
    if (ViewProblemOf(keyframes[i].view)) __builtin_trap();  // what the reader takes draws a picture
    (void)StateOf(keyframes[i].view);
    (void)DefinitionLosses(keyframes[i].view);
  }
  return 0;
}
