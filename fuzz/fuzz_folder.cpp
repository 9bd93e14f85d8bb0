/*
 * Moves the process into a folder of its own once, after which inputs are written under plain
 * relative names.
 */
#include "fuzz_folder.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace velomi::fuzz {

void EnterPrivateFolder() {
  static bool entered = false;
  if (entered) return;
  entered = true;
  std::filesystem::path base =
      std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  // The process id keeps fuzzers running side by side out of each other's files.
  std::filesystem::path folder = base / ("velomi-fuzz-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
}

void WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return;
  // An empty input still leaves an empty file, replacing the previous one.
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace velomi::fuzz
