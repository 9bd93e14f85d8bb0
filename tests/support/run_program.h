// Test support: runs a program through the shell and keeps its exit code and output.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace velomi::test {

inline std::string ShellQuote(const std::string& s) {
  std::string q(1, '\'');
  for (char c : s) {
    if (c == '\'')
      q.append("'\\''");
    else
      q.push_back(c);
  }
  q.push_back('\'');
  return q;
}

// A program built for another processor, named by its path, runs through the build's emulator
// (VELOMI_TEST_EMULATOR, the emulator's words separated by blanks, in a cross build).
inline std::string EmulatorFor([[maybe_unused]] const std::string& program) {
#ifdef VELOMI_TEST_EMULATOR
  if (program.find('/') == std::string::npos) return "";
  std::ifstream in(program, std::ios::binary);
  char magic[4] = {};
  if (!in.read(magic, 4) || std::string(magic, 4) !=
                                "\x7f"
                                "ELF")
    return "";
  std::string words, word;
  std::istringstream emulator(VELOMI_TEST_EMULATOR);
  while (emulator >> word) words += ShellQuote(word) + " ";
  return words;
#else
  return "";
#endif
}

struct RunResult {
  int code = -1;
  std::string out, err;
};

// Runs `args` (the program first; each quoted) in the current folder, with `environment`
// ("NAME=VALUE" words, quoted too) before it; standard output and error are kept through files in
// `scratch`.
inline RunResult RunCommand(const std::filesystem::path& scratch, const std::vector<std::string>& args,
                            const std::vector<std::string>& environment = {}) {
  std::string command = environment.empty() ? "" : "env";
  for (const std::string& e : environment) command += " " + ShellQuote(e);
  bool emulated = false;  // the program may come after another ("timeout 3 PROGRAM")
  for (const std::string& a : args) {
    if (!command.empty()) command += ' ';
    if (!emulated) {
      const std::string emulator = EmulatorFor(a);
      emulated = !emulator.empty();
      command += emulator;
    }
    command += ShellQuote(a);
  }
  const std::filesystem::path out = scratch / ".run-stdout", err = scratch / ".run-stderr";
  command += " </dev/null >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string());
  const int status = std::system(command.c_str());
  RunResult r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  r.out = read(out);
  r.err = read(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

}  // namespace velomi::test
