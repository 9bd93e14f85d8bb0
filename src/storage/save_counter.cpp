#include "storage/save_counter.h"

#include <cstdint>
#include <vector>

#include "platform/files.h"

namespace velomi {

i16 ReadSaveCounter() {
  std::vector<std::uint8_t> bytes;
  if (files::ReadBytes("velomi.mem", bytes, 2) != files::Status::kOk || bytes.size() < 2) return 0;
  return static_cast<i16>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
}

}  // namespace velomi
