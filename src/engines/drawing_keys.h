// The keys that the attractor, Newton and IFS renderers answer while they draw.
#pragma once

#include "core/program_state.h"
#include "core/tool_table.h"
#include "platform/platform.h"

namespace velomi {

// Acts on the key in lastKey: Z and z open the renderer's zoom box `zoom`, C and c cycle the
// colours, L and l load a palette by name, I and i show the info panel (only with `infoPanel`), O,
// o, Q and q set quitToSetup and go to the setup screen. Any other key does nothing.
void HandleDrawingKey(ProgramState& s, Platform& io, const ToolTable& tools, const ToolTable::Tool& zoom,
                      bool infoPanel = false);

}  // namespace velomi
