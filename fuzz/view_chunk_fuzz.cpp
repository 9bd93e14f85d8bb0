// Fuzzes the reader of the view a PNG carries: any text chunk, checked and, when it is a view,
// loaded and written back.
#include <cstdint>
#include <string_view>

#include "storage/definition_file.h"
#include "storage/view_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  if (velomi::ParseViewChunk(std::string_view(reinterpret_cast<const char*>(data), size), lines)) return 0;
  velomi::ProgramState s;
  velomi::ApplyDefinitionLines(s, lines);
  std::vector<std::string> again;
  // A view written back is a view again.
  if (velomi::ParseViewChunk(velomi::ViewChunkText(s), again)) __builtin_trap();
  return 0;
}
