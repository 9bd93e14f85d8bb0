// Test support: the manual page (dist/velomi.1) read as the option tables' tests read it.
#pragma once

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace velomi::test {

// The text of the manual's section `.SH HEADING`, up to the next section.
inline std::string ManualSection(const std::string& heading) {
  std::ifstream in(std::filesystem::path(VELOMI_SOURCE_DIR) / "dist" / "velomi.1");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string page = ss.str();
  const auto start = page.find("\n.SH " + heading + "\n");
  if (start == std::string::npos) return {};
  const auto end = page.find("\n.SH ", start + 1);
  return page.substr(start, end - start);
}

// The option names (--name, -x) a text holds; roff's "\-" reads as "-", its font escapes as blanks.
inline std::set<std::string> OptionNamesIn(std::string text) {
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), " ");
  std::set<std::string> names;
  const std::regex option(R"((^|[^A-Za-z0-9-])(--[a-z][a-z-]*|-[a-z])\b)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
    names.insert((*it)[2]);
  return names;
}

}  // namespace velomi::test
