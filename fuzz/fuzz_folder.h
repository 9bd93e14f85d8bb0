// Fuzz support: every target works in a private folder in memory-backed storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velomi::fuzz {

// Makes a private folder the current folder (once per process).
void EnterPrivateFolder();
// Writes the input to a file of the private folder.
void WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size);

}  // namespace velomi::fuzz
