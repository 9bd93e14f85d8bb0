// The user folder: where it is, how it is made and seeded, and that it is never seeded over.
#include "cli/user_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/harness.h"

namespace velomi::cli {
namespace {

namespace fs = std::filesystem;

// Checks how the user's folder is chosen, filled and reported on, and how the shipped folder it is
// filled from is found. Path choice is tested on plain strings, the rest on real files in a
// temporary folder for each test. Shipped builds the source folder, and PrepareUserFolder returns
// an empty string on success or the message to show.
TEST(UserFolderPath, FollowsXdgDataHomeWhenAbsoluteElseHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/x/data", "/home/u", "/x/data/velomi"},
      {nullptr, "/home/u", "/home/u/.local/share/velomi"},
      {"", "/home/u", "/home/u/.local/share/velomi"},
      {"relative/data", "/home/u", "/home/u/.local/share/velomi"},
      {"/x/data", nullptr, "/x/data/velomi"},
      {nullptr, nullptr, ""},
      {"", "", ""},
  };
  // An unset variable is a null pointer, which must not be streamed as text, so the failure
  // message shows (unset) instead.
  for (const Case& c : cases)
    EXPECT_EQ(UserFolderPath(c.xdg, c.home), fs::path(c.expected))
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

// A shipped folder like the installed share/velomi, with a file that is not shipped beside it.
struct Shipped {
  // Each palette is 768 bytes of a value of its own, so a test can tell from the contents which
  // file was copied. The files belong to the TempFolder; this object keeps only the path.
  explicit Shipped(const test::TempFolder& t) : path(t.path() / "share") {
    fs::create_directories(path);
    t.Write("share/VELOMI.PAL", std::string(768, '\x01'));
    t.Write("share/fire.pal", std::string(768, '\x02'));
    t.Write("share/velomi.mem", std::string(2, '\0'));
    t.Write("share/make_palettes.py", "print()\n");
  }
  fs::path path;
};

TEST(PrepareUserFolder, MakesAMissingFolderWithTheShippedFilesOnly) {
  test::TempFolder t;
  const Shipped shipped(t);
  // None of the folders from home downwards exist yet, so the parents have to be made as well.
  const fs::path user = t.path() / "home/.local/share/velomi";
  EXPECT_EQ(PrepareUserFolder(user, shipped.path), "");
  EXPECT_EQ(t.Read("home/.local/share/velomi/VELOMI.PAL"), std::string(768, '\x01'));
  EXPECT_EQ(t.Read("home/.local/share/velomi/fire.pal"), std::string(768, '\x02'));
  EXPECT_EQ(t.Read("home/.local/share/velomi/velomi.mem"), std::string(2, '\0'));
  EXPECT_FALSE(t.Has("home/.local/share/velomi/make_palettes.py"));
  // Nothing of the temporary folder it was made in is left beside it.
  int entries = 0;
  // Adds 1 for each entry that is not the user folder itself, so anything left over beside it
  // makes the sum non-zero.
  for (const auto& e : fs::directory_iterator(user.parent_path())) entries += e.path() != user;
  EXPECT_EQ(entries, 0);
}

// One file is enough to count as in use: it keeps its changed contents, and the missing shipped
// files are not added.
TEST(PrepareUserFolder, LeavesAFolderThatHoldsAnythingAsItIs) {
  test::TempFolder t;
  const Shipped shipped(t);
  fs::create_directories(t.path() / "user");
  t.Write("user/VELOMI.PAL", "changed");
  EXPECT_EQ(PrepareUserFolder(t.path() / "user", shipped.path), "");
  EXPECT_EQ(t.Read("user/VELOMI.PAL"), "changed");
  EXPECT_FALSE(t.Has("user/fire.pal"));
  EXPECT_FALSE(t.Has("user/velomi.mem"));
}

TEST(PrepareUserFolder, SeedsAnEmptyFolder) {
  test::TempFolder t;
  const Shipped shipped(t);
  fs::create_directories(t.path() / "user");
  EXPECT_EQ(PrepareUserFolder(t.path() / "user", shipped.path), "");
  EXPECT_EQ(t.Read("user/fire.pal"), std::string(768, '\x02'));
  EXPECT_TRUE(t.Has("user/velomi.mem"));
}

TEST(PrepareUserFolder, FailuresNameThePath) {
  test::TempFolder t;
  const Shipped shipped(t);
  t.Write("plain", "a file");
  // The folder is a file; its parent is a file; nothing shipped was found.
  EXPECT_EQ(PrepareUserFolder(t.path() / "plain", shipped.path),
            "\"" + (t.path() / "plain").string() + "\" is not a folder");
  // The message names plain/sub, the parent that could not be made, and not the folder asked for.
  const std::string underFile = PrepareUserFolder(t.path() / "plain/sub/velomi", shipped.path);
  EXPECT_NE(underFile.find("cannot create the folder \"" + (t.path() / "plain/sub").string() + "\""), std::string::npos)
      << underFile;
  const std::string noShipped = PrepareUserFolder(t.path() / "new", std::nullopt);
  EXPECT_NE(noShipped.find((t.path() / "new").string()), std::string::npos) << noShipped;
  EXPECT_NE(noShipped.find("no shipped palettes"), std::string::npos) << noShipped;
  // The failure must not leave an empty folder behind.
  EXPECT_FALSE(t.Has("new"));
  // In the language asked for.
  EXPECT_EQ(PrepareUserFolder(t.path() / "plain", shipped.path, Language::kSwedish),
            "\"" + (t.path() / "plain").string() + "\" \xC3\xA4r ingen mapp");
}

TEST(FindShippedFolder, TakesTheFirstCandidateThatHoldsShippedFiles) {
  test::TempFolder t;
  const Shipped shipped(t);
  fs::create_directories(t.path() / "empty");
  fs::create_directories(t.path() / "other");
  t.Write("other/readme.txt", "");
  // The first two candidates are passed over, one missing and one empty. The third is spelled
  // share/../share but must come back as the plain path, because paths compare by their parts and
  // not by the folder they lead to.
  EXPECT_EQ(FindShippedFolder({t.path() / "missing", t.path() / "empty", t.path() / "share/../share", "/nonexistent"}),
            shipped.path);
  // A folder with files in it is not enough: readme.txt is no shipped file, so nothing is found.
  EXPECT_EQ(FindShippedFolder({t.path() / "missing", t.path() / "empty", t.path() / "other"}), std::nullopt);
}

}  // namespace
}  // namespace velomi::cli
