// The text screen as a text file.
//
// Layout: 25 lines of 80 characters (code page 437 shown as UTF-8; the byte 0 as a blank), one
// blank line, 25 lines of the 80 attribute bytes (background x 16 + foreground) as two lower-case
// hex digits each, and a last line "cursor COLUMN ROW" (1-based screen cell). Every line ends in LF.
#pragma once

#include <string>

#include "platform/console.h"
#include "platform/safe_output.h"

namespace velomi {

std::string TextDump(const TextConsole& text);
// Writes the dump as `path`, whole or not at all, replacing a regular file only (SafeOutput).
OutputOutcome WriteTextDump(const TextConsole& text, const std::string& path);

}  // namespace velomi
