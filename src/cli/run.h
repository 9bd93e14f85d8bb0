// The two front ends of the program command: the window and the headless key-script replay.
#pragma once

#include <filesystem>

#include "cli/options.h"
#include "core/program_state.h"
#include "host/gesture_host.h"
#include "platform/platform.h"
#include "platform/safe_output.h"

namespace velomi::cli {

// The longest key script --keys-file reads (a key script is kept in memory as its keys).
inline constexpr std::size_t kKeyScriptLimit = 256 * 1024;

// Runs the program on `io` and `s`; returns its exit code.
int RunProgram(Platform& io, ProgramState& s);
// Replays the key script of `o`; output files are relative to `startFolder`.
int RunHeadless(const Options& o, const std::filesystem::path& startFolder);
// Opens the window and runs the program in it.
int RunWindow(const Options& o);
// Works in --dir or the user folder (made when missing) and applies --threads. Returns 0, or the
// exit code after a message when the folder cannot be used: 2 for --dir, 1 for the user folder.
int EnterWorkFolder(const Options& o);
// The host layer's options from the command line.
host::HostOptions HostOptionsOf(const Options& o);
// Writes the host's status line and a line end to `path`, whole or not at all.
OutputOutcome WriteStatusLine(host::GestureLayer& layer, const std::string& path);
// A seed from the clock, for a run without --seed.
std::uint64_t ClockSeed();

}  // namespace velomi::cli
