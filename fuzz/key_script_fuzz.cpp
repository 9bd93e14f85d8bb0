// Fuzzes the key-script parser and the delivery of what it parses.
#include <cstdint>
#include <string_view>

#include "platform/exit.h"
#include "platform/script.h"
#include "platform/scripted_front_end.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<velomi::ScriptItem> items;
  try {
    items = velomi::ParseScript(text);
  } catch (const velomi::ScriptError&) {
    return 0;
  }
  velomi::ScriptedFrontEnd keys(items, 3);
  try {
    // Mixes one blocking read with two key tests per round. The script normally ends in
    // ProgramExit, which is an accepted outcome; the bound stops the loop if it does not come.
    for (int i = 0; i < 100000; ++i) {
      if (i % 3 == 0) {
        keys.ReadKey();
      } else {
        keys.KeyPressed();
      }
    }
  } catch (const velomi::ProgramExit&) {
  }
  return 0;
}
