// The installed program's folders: where the shipped palettes and save counter are, and the user's
// own working folder ($XDG_DATA_HOME/velomi), made and seeded from the shipped files on first use.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/language.h"

namespace velomi::cli {

// The first of `candidates` that is a folder holding a shipped file (a *.pal file or velomi.mem).
std::optional<std::filesystem::path> FindShippedFolder(const std::vector<std::filesystem::path>& candidates);

// The shipped files a user folder gets: the *.pal files (any letter case) and velomi.mem of
// `shipped`, in name order.
std::vector<std::filesystem::path> ShippedFiles(const std::filesystem::path& shipped);

// $XDG_DATA_HOME/velomi, or $HOME/.local/share/velomi when XDG_DATA_HOME is unset, empty or not an
// absolute path (values passed in; null when unset). Empty when neither gives a folder.
std::filesystem::path UserFolderPath(const char* xdgDataHome, const char* home);

// Makes `folder` ready to work in. A folder that is missing is created with a copy of every shipped
// file (made in a temporary folder beside it and renamed into place, so that it appears complete or
// not at all); an empty folder gets the copies too, each only where no file of that name is. A
// folder that holds anything is used as it is. Returns an empty string on success, else a message
// naming the folder and the problem, in `language`.
std::string PrepareUserFolder(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& shipped,
                              Language language = Language::kEnglish);

// Where this binary looks for its shipped files, in order: beside it (bin/../share/velomi), where
// the build installs them, and the source tree's data/ folder (for a binary run from its build).
std::vector<std::filesystem::path> ShippedFolderCandidates();
// The first of those that holds shipped files.
std::optional<std::filesystem::path> InstalledShippedFolder();

// The line that tells where the shipped palettes are, for a folder with no palette.
std::string ShippedPalettesHint(const std::optional<std::filesystem::path>& shipped,
                                Language language = Language::kEnglish);

// True when the current folder holds a palette (*.pal, any letter case).
bool CurrentFolderHasPalette();

}  // namespace velomi::cli
