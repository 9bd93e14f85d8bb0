// Test support: a program run over the scripted front end, in a fresh working folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "core/tool_table.h"
#include "platform/platform.h"
#include "platform/scripted_front_end.h"
#include "support/run_binary.h"

namespace velomi::test {

// Makes a fresh temporary folder the current folder for the life of the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Has(const std::string& name) const;

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// A platform over a key script. `Run` calls a procedure and returns the exit code when the program
// ended (or the script ran out while it waited), or -1 when the procedure returned.
struct Harness {
  explicit Harness(const std::string& script = "", long patience = ScriptedFrontEnd::kDefaultPatience);

  int Run(const std::function<void(ProgramState&, Platform&)>& procedure);
  // Runs a renderer or the view loop with `tools`.
  int Run(void (*procedure)(ProgramState&, Platform&, const ToolTable&));
  // Adds keys to the end of the script.
  void Keys(const std::string& script);

  std::unique_ptr<ScriptedFrontEnd> frontEnd;
  std::unique_ptr<Platform> io;
  ProgramState s;
  // The tools the renderers and the view loop call: the program's own unless a test replaces them.
  ToolTable tools;
};

// The start-up defaults of the program state, without running the setup screen.
void SetStartDefaults(ProgramState& s);

// Whether the file system of the current folder makes unnamed files (O_TMPFILE); where it does
// not, the file layer falls back to named temporary files, which a folder that forbids removing
// keeps.
bool UnnamedFilesSupported();

}  // namespace velomi::test
