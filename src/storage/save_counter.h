// The save counter file velomi.mem: one signed 16-bit little-endian record.
#pragma once

#include "core/program_state.h"

namespace velomi {

// The counter in velomi.mem; a missing, unreadable or short file gives 0.
i16 ReadSaveCounter();

}  // namespace velomi
