// Fuzzes the reader of keyframe files as the film and explorer tools open them: any bytes in a
// file (a .velomi keyframe list or single view, a .fid, a PNG that carries a view) are either
// keyframes or one ToolError naming the file; what is read, written back as a keyframe list,
// reads as the same keyframes.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/view_tools.h"
#include "fuzz_folder.h"
#include "view/view.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velomi::view;
  velomi::fuzz::EnterPrivateFolder();
  velomi::fuzz::WriteInput("film.velomi", data, size);
  std::vector<Keyframe> keyframes;
  try {
    keyframes = ReadKeyframeFile("film.velomi");
  } catch (const velomi::cli::ToolError& e) {
    if (e.code != 2 || e.message.find("film.velomi") == std::string::npos) __builtin_trap();
    return 0;
  }
  if (keyframes.empty()) __builtin_trap();
  const std::vector<Keyframe> again = ParseKeyframes(KeyframeText(keyframes), "again.velomi");
  if (again.size() != keyframes.size()) __builtin_trap();
  for (std::size_t i = 0; i < keyframes.size(); ++i) {
    if (!(again[i].view == keyframes[i].view) || again[i].seconds != keyframes[i].seconds) __builtin_trap();
    (void)StateOf(keyframes[i].view);
  }
  return 0;
}
