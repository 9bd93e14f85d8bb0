#include "storage/save_counter.h"

#include <vector>

#include "platform/files.h"

namespace velomi {

std::array<std::uint8_t, 2> PackSaveCounter(i16 counter) {
  const auto bits = static_cast<std::uint16_t>(counter);
  return {static_cast<std::uint8_t>(bits & 0xFF), static_cast<std::uint8_t>(bits >> 8)};
}

i16 UnpackSaveCounter(std::uint8_t low, std::uint8_t high) {
  return static_cast<i16>(static_cast<std::uint16_t>(low | (high << 8)));
}

i16 ReadSaveCounter() {
  std::vector<std::uint8_t> bytes;
  if (files::ReadBytes(kSaveCounterFile, bytes, 2) != files::Status::kOk || bytes.size() < 2) return 0;
  return UnpackSaveCounter(bytes[0], bytes[1]);
}

// Rewritten in place, which needs no temporary file: this works also where the folder forbids
// removing and renaming.
bool WriteSaveCounter(i16 counter) {
  const std::array<std::uint8_t, 2> bytes = PackSaveCounter(counter);
  return files::RewriteSmall(kSaveCounterFile, {bytes.begin(), bytes.end()});
}

}  // namespace velomi
