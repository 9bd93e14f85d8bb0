// Fuzzes the save-counter reader.
#include <cstdint>

#include "fuzz_folder.h"
#include "storage/save_counter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velomi::fuzz::EnterPrivateFolder();
  velomi::fuzz::WriteInput("velomi.mem", data, size);
  // Any counter value is accepted; volatile keeps the otherwise unused result stored.
  volatile velomi::i16 counter = velomi::ReadSaveCounter();
  (void)counter;
  return 0;
}
