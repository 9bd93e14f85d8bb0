// Fuzzes the palette loader.
#include <cstdint>

#include "colour/palette.h"
#include "fuzz_folder.h"
#include "platform/scripted_front_end.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velomi::fuzz::EnterPrivateFolder();
  velomi::fuzz::WriteInput("FUZZ.PAL", data, size);
  velomi::ScriptedFrontEnd keys({});
  velomi::Platform io(keys, 1);
  velomi::ProgramState s;
  io.InitGraph(2);
  // Giving up through ProgramExit is an accepted answer to a bad palette; another exception would
  // escape and count as a finding.
  try {
    velomi::LoadPaletteFile(s, io, "FUZZ.PAL");
  } catch (const velomi::ProgramExit&) {
  }
  return 0;
}
