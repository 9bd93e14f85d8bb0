// Fuzzes the fractal definition reader and the catalogue scan over an arbitrary file, and the
// bounded line reader under them: whatever the file and the limits, it gives the lines that a
// split of the whole file gives, and reads at most one chunk beyond what it gives.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/startup.h"
#include "fuzz_folder.h"
#include "platform/files.h"
#include "platform/scripted_front_end.h"
#include "storage/definition_file.h"

namespace {

// The lines of `text` as the reader is to give them, from the whole text at once; `used` is the
// count of bytes they take.
velomi::files::Status SplitLines(const std::string& text, velomi::files::LineLimits limits,
                                 std::vector<std::string>& lines, std::size_t& used) {
  lines.clear();
  used = 0;
  if (limits.lines == 0) return velomi::files::Status::kOk;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      used = i + 1;
      if (lines.size() == limits.lines) return velomi::files::Status::kOk;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (line.size() == limits.lineBytes) {
      lines.push_back(line);
      used = i;
      return velomi::files::Status::kLineTooLong;
    } else {
      line.push_back(c);
    }
  }
  used = text.size();
  if (!line.empty()) lines.push_back(line);
  return velomi::files::Status::kOk;
}

void CheckBoundedReader(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  // The first two bytes choose the limits, the rest is the file.
  velomi::files::LineLimits limits;
  limits.lines = data[0] == 0xFF ? SIZE_MAX : data[0] % 16;
  limits.lineBytes = data[1] == 0xFF ? SIZE_MAX : data[1];
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  velomi::fuzz::WriteInput("lines.txt", data + 2, size - 2);

  std::vector<std::string> expected, got;
  std::size_t used = 0;
  const velomi::files::Status expectedStatus = SplitLines(text, limits, expected, used);
  const std::uint64_t before = velomi::files::BytesRead();
  const velomi::files::Status status = velomi::files::ReadLines("lines.txt", got, limits);
  const std::uint64_t read = velomi::files::BytesRead() - before;
  if (status != expectedStatus || got != expected) std::abort();
  if (read > used + velomi::files::kLineChunk) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velomi::fuzz::EnterPrivateFolder();
  CheckBoundedReader(data, size);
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
