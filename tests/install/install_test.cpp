// The installed program: `cmake --install` of this build into a temporary DESTDIR gives exactly the
// expected files, its metadata passes the freedesktop and AppStream validators and man, the
// installed binary seeds the user folder and draws in the shipped colours, and uninstall takes the
// files away again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "headless/png_read.h"
#include "platform/screenshot.h"
#include "support/harness.h"
#include "support/run_binary.h"
#include "support/run_program.h"

namespace velomi {
namespace {

namespace fs = std::filesystem;

const fs::path kBuild = VELOMI_BUILD_DIR;
const fs::path kSource = VELOMI_SOURCE_DIR;
// The expected paths below spell this prefix out as "usr/...", so changing it here means changing
// them and Installed::Bin too.
constexpr const char* kPrefix = "/usr";

// Binary mode keeps palette bytes as they are. A file that cannot be opened reads as an empty
// string, so a comparison fails on its contents and not with an exception.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits the build's comma-separated list and drops empty fields: "16,,32" gives "16" and "32".
std::vector<std::string> IconSizes() {
  std::vector<std::string> sizes;
  std::stringstream list(VELOMI_ICON_SIZES);
  for (std::string size; std::getline(list, size, ',');)
    if (!size.empty()) sizes.push_back(size);
  return sizes;
}

// Taken from the source folder at run time, so a palette added there is expected in the install
// without a change here. Other files in data are left out. The order of a directory walk is
// unspecified; sorting makes the result comparable with Names().
std::vector<std::string> ShippedNames() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kSource / "data"))
    if (e.path().extension() == ".PAL" || e.path().filename() == "velomi.mem")
      names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Paths are relative to DESTDIR and have no leading slash, the form FilesUnder gives. The
// comparison is for equality, so a file newly installed by the build has to be added here as well.
std::set<std::string> ExpectedFiles() {
  std::set<std::string> files = {"usr/bin/velomi", "usr/share/applications/org.velomi.velomi.desktop",
                                 "usr/share/metainfo/org.velomi.velomi.metainfo.xml", "usr/share/man/man1/velomi.1",
                                 "usr/share/mime/packages/org.velomi.velomi.xml"};
  for (const std::string& name : ShippedNames()) files.insert("usr/share/velomi/" + name);
#if VELOMI_HAVE_EXPLORE
  // The explorer's entry is expected only in a build that has the explorer; otherwise its presence
  // would fail the comparison.
  files.insert("usr/share/applications/org.velomi.explore.desktop");
#endif
  for (const std::string& size : IconSizes())
    files.insert("usr/share/icons/hicolor/" + size + "x" + size + "/apps/velomi.png");
  return files;
}

// Directories are skipped, so empty folders left behind by an uninstall do not count as files. The
// root has to exist, or the iterator throws.
std::set<std::string> FilesUnder(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (!e.is_directory()) files.insert(fs::relative(e.path(), root).string());
  return files;
}

// Installs (or uninstalls) under `destdir`. Tests run side by side, and the build's one
// install_manifest.txt is written by every install, so each holds a lock on the build folder.
class BuildLock {
 public:
  // LOCK_EX waits until any other holder is done. Each object opens the file anew, and flock
  // treats separate opens as rivals even within one process: a second BuildLock while one is alive
  // would wait for ever.
  BuildLock() : fd_(::open((kBuild / ".install-test.lock").c_str(), O_CREAT | O_RDWR, 0644)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~BuildLock() {
    // Closing the descriptor gives up the lock; the lock file itself stays in the build folder.
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time and end the lock early.
  BuildLock(const BuildLock&) = delete;
  BuildLock& operator=(const BuildLock&) = delete;

 private:
  int fd_;
};

// The caller must hold a BuildLock. ASSERT_EQ needs a function returning void, and on failure it
// leaves only this function: the calling test is marked failed but runs on.
void Install(const test::TempFolder& t, const fs::path& destdir) {
  // DESTDIR goes in front of the prefix, so with "/usr" the binary lands in destdir/usr/bin/velomi
  // and the real /usr is untouched.
  const test::RunResult r = test::RunCommand(t.path(), {"cmake", "--install", kBuild.string(), "--prefix", kPrefix},
                                             {"DESTDIR=" + destdir.string()});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
}

// An installation of its own for a test that only reads the result. The lock lasts just for the
// constructor: afterwards the test uses its own root and no longer needs the shared manifest. The
// files belong to the TempFolder, which has to outlive this object.
struct Installed {
  explicit Installed(const test::TempFolder& t) : root(t.path() / "root") {
    BuildLock lock;
    Install(t, root);
  }
  fs::path root;
  fs::path Bin() const { return root / "usr/bin/velomi"; }
};

TEST(Install, PutsExactlyItsFilesInPlaceAndUninstallTakesThemAway) {
  test::TempFolder t;
  const fs::path root = t.path() / "root";
  // Held to the end of the test, because the uninstall reads the manifest this install wrote and
  // another install in between would replace it. For that reason Install is called directly:
  // Installed would take a second lock and hang.
  BuildLock lock;
  Install(t, root);
  EXPECT_EQ(FilesUnder(root), ExpectedFiles());
  for (const std::string& name : ShippedNames())
    EXPECT_EQ(ReadFile(root / "usr/share/velomi" / name), ReadFile(kSource / "data" / name)) << name;
  for (const std::string& size : IconSizes()) {
    const test::PngFile icon =
        test::ReadPng((root / "usr/share/icons/hicolor" / (size + "x" + size) / "apps/velomi.png").string());
    ASSERT_TRUE(icon.ok) << size;
    // The picture's own size has to match its folder, for example 48 by 48 pixels in "48x48".
    EXPECT_EQ(std::to_string(icon.width) + "x" + std::to_string(icon.height), size + "x" + size);
  }
  // Lies among the installed palettes, so an uninstall that removed the whole folder instead of
  // the manifest's entries would be caught.
  t.Write("root/usr/share/velomi/MINE.PAL", "a file the install did not put there");

  // The manifest's paths start at the prefix, without DESTDIR, so the uninstall needs the same
  // DESTDIR as the install to find the files.
  const test::RunResult r = test::RunCommand(t.path(),
                                             {"cmake", "-DMANIFEST=" + (kBuild / "install_manifest.txt").string(), "-P",
                                              (kSource / "cmake/uninstall.cmake").string()},
                                             {"DESTDIR=" + root.string()});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(FilesUnder(root), (std::set<std::string>{"usr/share/velomi/MINE.PAL"}));
}

TEST(Install, UninstallFindsARelativeDestdirAndSaysWhenItFindsNothing) {
  test::TempFolder t;
  // make hands both cmake --install (run in the source folder) and the uninstall (run in the build
  // folder) the same absolute DESTDIR.
  for (const char* target : {"install", "uninstall"}) {
    // With -n make prints its commands without running them, so nothing is installed; the relative
    // "stage" must show up in them as an absolute path under the source folder.
    const test::RunResult r = test::RunCommand(t.path(), {"make", "-n", "--no-print-directory", "-C", kSource.string(),
                                                          target, "DESTDIR=stage", "PREFIX=/usr"});
    EXPECT_NE(r.out.find("DESTDIR=\"" + (kSource / "stage").string() + "\""), std::string::npos) << target << r.out;
  }
  // A DESTDIR where nothing of the install is: an error, not a quiet success.
  t.Write("manifest.txt", "/usr/bin/velomi\n/usr/share/velomi/VELOMI.PAL\n");
  // The manifest is written by hand and the folder "elsewhere" is not created, so neither listed
  // file can be found. No build file is touched, hence no lock.
  const test::RunResult r = test::RunCommand(t.path(),
                                             {"cmake", "-DMANIFEST=" + (t.path() / "manifest.txt").string(), "-P",
                                              (kSource / "cmake/uninstall.cmake").string()},
                                             {"DESTDIR=" + (t.path() / "elsewhere").string()});
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("none of the installed files"), std::string::npos) << r.err;
}

TEST(Install, DesktopEntryAppStreamMetadataAndManualPageValidate) {
  test::TempFolder t;
  const Installed installed(t);
  const fs::path share = installed.root / "usr/share";
  test::RunResult r = test::RunCommand(
      t.path(), {"desktop-file-validate", (share / "applications/org.velomi.velomi.desktop").string()});
  EXPECT_EQ(r.code, 0);
  // Silence is required besides exit code 0, so a remark that the validator does not count as an
  // error fails the test too.
  EXPECT_EQ(r.out + r.err, "");
  // --no-net keeps the result independent of a network connection; --pedantic adds the validator's
  // strictest remarks.
  r = test::RunCommand(t.path(), {"appstreamcli", "validate", "--no-net", "--pedantic",
                                  (share / "metainfo/org.velomi.velomi.metainfo.xml").string()});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  // The rendered page is searched as text below, so locale and width are fixed and
  // MAN_KEEP_FORMATTING is emptied: formatting codes inside a word would break the search.
  r = test::RunCommand(t.path(), {"man", "--warnings", "-l", (share / "man/man1/velomi.1").string()},
                       {"LC_ALL=C.UTF-8", "MANWIDTH=80", "MAN_KEEP_FORMATTING="});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  // Every option of --help is in the manual page.
  EXPECT_NE(r.out.find("velomi palette import"), std::string::npos);
  const std::string help = test::RunCommand(t.path(), {installed.Bin().string(), "--help"}).out;
  std::size_t options = 0;
  // A match starts at the newline, so at + 3 is the first dash. With "\n  --scale N" found at 10,
  // the name starts at 13, the space is at 20, and 20 - 10 - 3 = 7 characters give "--scale".
  for (std::size_t at = help.find("\n  --"); at != std::string::npos; at = help.find("\n  --", at + 1), ++options) {
    const std::string option = help.substr(at + 3, help.find_first_of(" \n", at + 3) - at - 3);
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  // Without a lower bound, a help text laid out differently would match no option and the loop
  // would pass without checking anything.
  EXPECT_GE(options, 15u);
  const std::string desktop = ReadFile(share / "applications/org.velomi.velomi.desktop");
  // The newlines on both sides make this match the whole line, so extra arguments would fail it.
  EXPECT_NE(desktop.find("\nExec=velomi --user-folder\n"), std::string::npos);
  EXPECT_NE(desktop.find("\nIcon=velomi\n"), std::string::npos);
#if VELOMI_HAVE_EXPLORE
  // The explorer's entry opens view files.
  const fs::path explorer = share / "applications/org.velomi.explore.desktop";
  r = test::RunCommand(t.path(), {"desktop-file-validate", explorer.string()});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  const std::string entry = ReadFile(explorer);
  EXPECT_NE(entry.find("\nExec=velomi --user-folder explore %f\n"), std::string::npos);
  EXPECT_NE(entry.find("\nMimeType=application/x-velomi-view;\n"), std::string::npos);
#endif
}

TEST(Install, TheViewFilesMimeTypeNamesVelomiFilesByNameAndContent) {
  test::TempFolder t;
  const Installed installed(t);
  // A copy of the installed MIME folder compiled as the desktop compiles it: the type is known by
  // the name's ending and by the first line velomi writes.
  const fs::path mime = t.path() / "mime";
  fs::create_directories(mime / "packages");
  fs::copy_file(installed.root / "usr/share/mime/packages/org.velomi.velomi.xml",
                mime / "packages/org.velomi.velomi.xml");
  // (It notes on standard error that the folder is not one the desktop searches.)
  const test::RunResult r = test::RunCommand(t.path(), {"update-mime-database", mime.string()});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(fs::exists(mime / "application/x-velomi-view.xml"));
  // Lines in globs2 read weight:type:pattern; the search begins at the first colon and leaves the
  // weight open.
  EXPECT_NE(ReadFile(mime / "globs2").find(":application/x-velomi-view:*.velomi"), std::string::npos);
  EXPECT_NE(ReadFile(mime / "magic").find("# velomi view"), std::string::npos);
}

// Looks at one level only, unlike FilesUnder, and lists subfolders too, so an unexpected folder
// also shows up in a comparison.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Install, TheInstalledBinarySeedsTheUserFolderOnceAndDrawsInItsColours) {
  test::TempFolder t;
  const Installed installed(t);
  fs::create_directories(t.path() / "home");
  fs::create_directories(t.path() / "elsewhere");
  const std::vector<std::string> env = {"HOME=" + (t.path() / "home").string(),
                                        "XDG_DATA_HOME=" + (t.path() / "data").string()};
  const fs::path user = t.path() / "data/velomi";
  // The screenshot's name is relative, so the current folder is switched for the run and the file
  // is read back from "elsewhere". EXPECT is used because ASSERT cannot return from a lambda that
  // gives a value.
  auto draw = [&](const std::string& png) {
    fs::current_path(t.path() / "elsewhere");
    const test::RunResult r = test::RunCommand(
        t.path(), {installed.Bin().string(), "--user-folder", "--headless", "--keys", " ", "--screenshot", png}, env);
    fs::current_path(t.path());
    EXPECT_EQ(r.code, 0) << r.err;
    return test::ReadPng((t.path() / "elsewhere" / png).string());
  };

  const test::PngFile first = draw("first.png");
  EXPECT_EQ(Names(user), ShippedNames());
  for (const std::string& name : ShippedNames()) EXPECT_EQ(ReadFile(user / name), ReadFile(kSource / "data" / name));
  EXPECT_FALSE(fs::exists(t.path() / "home/.local")) << "XDG_DATA_HOME is set, so HOME is not used";
  // The screenshot is the only thing written to the current folder; the seeded files went to the
  // user folder alone.
  EXPECT_EQ(Names(t.path() / "elsewhere"), (std::vector<std::string>{"first.png"}));

  // The default picture in the shipped colours: the same as the build's binary draws in a copy of
  // the shipped files, and its palette is VELOMI.PAL's.
  fs::create_directories(t.path() / "copy");
  for (const std::string& name : ShippedNames()) fs::copy_file(kSource / "data" / name, t.path() / "copy" / name);
  // The relative "copy" and "reference.png" resolve here because draw left the current folder at
  // t.path().
  ASSERT_EQ(test::RunCommand(t.path(), {test::TestBinary(), "--dir", "copy", "--headless", "--keys", " ",
                                        "--screenshot", "reference.png"})
                .code,
            0);
  const test::PngFile reference = test::ReadPng((t.path() / "reference.png").string());
  ASSERT_TRUE(first.ok && reference.ok);
  EXPECT_EQ(first.samples, reference.samples);
  const std::string pal = ReadFile(kSource / "data/VELOMI.PAL");
  ASSERT_EQ(first.palette.size(), 256u);
  // The file holds three bytes for each colour, red, green and blue: colour 5 is at bytes 15, 16
  // and 17.
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(first.palette[i].red, DacTo8Bit(static_cast<std::uint8_t>(pal[3 * i])));
    EXPECT_EQ(first.palette[i].green, DacTo8Bit(static_cast<std::uint8_t>(pal[3 * i + 1])));
    EXPECT_EQ(first.palette[i].blue, DacTo8Bit(static_cast<std::uint8_t>(pal[3 * i + 2])));
  }

  // A changed palette and a removed one stay as the user left them.
  const std::string white(768, '\x3F');
  t.Write("data/velomi/VELOMI.PAL", white);
  fs::remove(user / "FIRE.PAL");
  // Seeding again would overwrite the white palette or bring FIRE.PAL back, and the checks after
  // this run would see either.
  const test::PngFile second = draw("second.png");
  EXPECT_EQ(ReadFile(user / "VELOMI.PAL"), white);
  EXPECT_FALSE(fs::exists(user / "FIRE.PAL"));
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.palette[100].red, 255);
  EXPECT_EQ(second.palette[100].blue, 255);
}

#if VELOMI_HAVE_SDL
TEST(Install, TheWindowInAFolderWithoutPalettesSaysWhereTheShippedOnesAre) {
  test::TempFolder t;
  const Installed installed(t);
  fs::create_directories(t.path() / "empty");
  // The window runs until it is closed; the line comes before it opens.
  const test::RunResult r = test::RunCommand(
      t.path(), {"timeout", "3", installed.Bin().string(), "--lang", "en", "--dir", (t.path() / "empty").string()},
      {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
  // The expected path includes the temporary root, so the program has to name the folder of this
  // installation; a fixed /usr/share/velomi would not match.
  EXPECT_NE(r.err.find("the shipped palettes are in " + (installed.root / "usr/share/velomi").string()),
            std::string::npos)
      << r.err;
  // The counterpart: in a folder that has palettes the hint must not appear, which shows that it
  // depends on the folder.
  const test::RunResult withPalette = test::RunCommand(t.path(),
                                                       {"timeout", "3", installed.Bin().string(), "--lang", "en",
                                                        "--dir", (installed.root / "usr/share/velomi").string()},
                                                       {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(withPalette.err.find("shipped palettes"), std::string::npos) << withPalette.err;
}
#endif

}  // namespace
}  // namespace velomi
