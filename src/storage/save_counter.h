// The save counter file velomi.mem: one signed 16-bit little-endian record. Both directions live
// here, over one file name and one byte packing.
#pragma once

#include <array>
#include <cstdint>

#include "core/program_state.h"

namespace velomi {

constexpr const char* kSaveCounterFile = "velomi.mem";

// The two bytes of the record: low byte first.
std::array<std::uint8_t, 2> PackSaveCounter(i16 counter);
i16 UnpackSaveCounter(std::uint8_t low, std::uint8_t high);

// The counter in velomi.mem; a missing, unreadable or short file gives 0.
i16 ReadSaveCounter();
// Writes the counter to velomi.mem (files::RewriteSmall: its two bytes in place, then cut to two;
// a link or a second name is replaced, never written through); false when that fails.
bool WriteSaveCounter(i16 counter);

}  // namespace velomi
