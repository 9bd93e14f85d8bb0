// Fuzzes the fractal definition reader and the catalogue scan over an arbitrary file.
#include <cstdint>

#include "core/startup.h"
#include "fuzz_folder.h"
#include "platform/scripted_front_end.h"
#include "storage/definition_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velomi::fuzz::EnterPrivateFolder();
  velomi::fuzz::WriteInput("1.fid", data, size);
  velomi::ScriptedFrontEnd keys({});
  velomi::Platform io(keys, 1);
  velomi::ProgramState s;
  try {
    velomi::LoadFractalDefinition(s, io, "1.fid");
    velomi::BuildCatalogue(s, io);
  } catch (const velomi::ProgramExit&) {
  }
  return 0;
}
