// File services of the current folder: wildcards, natural order, case-insensitive names, text
// lines, safe writes and the fault switches.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/harness.h"

namespace velomi::files {
namespace {

namespace fs = std::filesystem;

// Turns text into the byte vector that the write calls take. The range covers the string's own
// length, so no terminating zero is added.
std::vector<std::uint8_t> B(const std::string& s) { return {s.begin(), s.end()}; }

// Every entry of the current folder, sorted: shows stray temporary files.
std::vector<std::string> Listing() {
  // A directory iterator gives entries in no set order, so the names are sorted to compare with a
  // fixed list. It skips just "." and "..", which means hidden files show up too.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Gives each test a temporary folder of its own, which relative names then refer to. The fault
// switches outlive a test, so TearDown clears them even when an ASSERT has ended the test early;
// otherwise a fault would carry over into the next one.
class Files : public ::testing::Test {
 protected:
  void TearDown() override { InjectedFaults() = Faults{}; }
  test::TempFolder folder;
};

// The pattern must cover the whole name, which is why "a.fidx" fails against "*.fid". A star may
// stand for nothing, as in "a*b" with "ab", while a question mark takes exactly one character, so
// "?.fid" refuses "10.fid".
TEST(FileNames, WildcardMatchIgnoresCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {{"*.fid", "10.fid", true},
               {"*.FID", "a.fid", true},
               {"*.fid", "a.Fid", true},
               {"*.fid", "a.fidx", false},
               {"*.fid", "fid", false},
               {"*.pal", "VELOMI.PAL", true},
               {"?.fid", "1.fid", true},
               {"?.fid", "10.fid", false},
               {"a*b*c", "aXXbYc", true},
               {"a*b", "ab", true},
               {"a*b", "abX", false},
               {"*", "anything", true},
               {"VELOMI.PAL", "velomi.pal", true},
               {"velomi.pal", "velomi.pa", false},
               {"**.fid", "x.fid", true}};
  for (const auto& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(FileNames, NaturalOrderComparesNumbersByValue) {
  std::vector<std::string> names = {"10.fid", "B.fid", "2.fid", "a.fid", "02.fid", "1.fid", "100.fid", "9.FID"};
  // Digits compare as numbers, putting 9 before 10, and letters compare without case, putting "a"
  // before "B" although plain byte order would reverse them. "2.fid" and "02.fid" have equal
  // values, and the tie goes to the one without the leading zero.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  EXPECT_EQ(names,
            (std::vector<std::string>{"1.fid", "2.fid", "02.fid", "9.FID", "10.fid", "100.fid", "a.fid", "B.fid"}));
  EXPECT_FALSE(NaturalLess("2.fid", "2.fid"));
  // Exactly one of the two calls must be true. Names that differ just in letter case therefore
  // still have a fixed order, and a sorted list does not depend on the order in which the folder
  // was read.
  EXPECT_NE(NaturalLess("A.PAL", "a.pal"), NaturalLess("a.pal", "A.PAL"));  // a strict, total order
}

TEST_F(Files, FindFilesListsMatchingFilesInNaturalOrder) {
  for (const char* n : {"10.fid", "2.fid", "1.FID", "notes.txt", "x.fid.bak"}) folder.Write(n, "x");
  fs::create_directory("dir.fid");  // folders are not files
  EXPECT_EQ(FindFiles("*.fid"), (std::vector<std::string>{"1.FID", "2.fid", "10.fid"}));
  EXPECT_EQ(FindFiles("NOTES.TXT"), (std::vector<std::string>{"notes.txt"}));
  EXPECT_TRUE(FindFiles("*.pal").empty());
  // A pattern with a folder part finds nothing, whether it points below the current folder or
  // above it.
  EXPECT_TRUE(FindFiles("dir.fid/*").empty());
  EXPECT_TRUE(FindFiles("../*").empty());
}

TEST_F(Files, ResolvePrefersTheExactCase) {
  folder.Write("VELOMI.PAL", "upper");
  folder.Write("velomi.pal", "lower");
  folder.Write("only.Pal", "x");
  // The first two files differ only in case, so the test needs a file system that keeps such names
  // apart. An exact match wins; "Velomi.Pal" matches neither exactly and gets the upper-case file.
  struct Case {
    const char* asked;
    const char* found;  // nullptr: not found
  } cases[] = {{"VELOMI.PAL", "VELOMI.PAL"},
               {"velomi.pal", "velomi.pal"},
               {"Velomi.Pal", "VELOMI.PAL"},
               {"ONLY.PAL", "only.Pal"},
               {"only.pal", "only.Pal"},
               {"missing.pal", nullptr},
               {"", nullptr},
               {".", nullptr},
               {"..", nullptr}};
  for (const auto& c : cases) {
    auto r = Resolve(c.asked);
    if (c.found) {
      ASSERT_TRUE(r.has_value()) << c.asked;
      EXPECT_EQ(*r, c.found) << c.asked;
    } else {
      EXPECT_FALSE(r.has_value()) << c.asked;
    }
  }
  EXPECT_TRUE(Exists("VELOMI.pal"));
  std::vector<std::uint8_t> bytes;
  // Reading goes through the same choice of name, so the content is that of VELOMI.PAL.
  ASSERT_EQ(ReadBytes("Velomi.PAL", bytes), Status::kOk);
  EXPECT_EQ(bytes, B("upper"));
}

TEST_F(Files, NamesWithAFolderAreNeverUsed) {
  fs::create_directory("sub");
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the calls below run.
  std::ofstream("sub/x.fid") << "inside";
  std::vector<std::uint8_t> bytes;
  // The backslash is an ordinary name character on POSIX systems, yet it is refused like a slash.
  // Reads report such names as not found rather than as a read error.
  for (const char* name : {"sub/x.fid", "./sub/x.fid", "sub\\x.fid", "/etc/hostname"}) {
    EXPECT_FALSE(Resolve(name).has_value()) << name;
    EXPECT_EQ(ReadBytes(name, bytes), Status::kNotFound) << name;
    EXPECT_FALSE(WriteAtomic(name, B("new"))) << name;
    EXPECT_FALSE(WriteNew(name, B("new"))) << name;
    EXPECT_FALSE(Remove(name)) << name;
  }
  EXPECT_EQ(folder.Read("sub/x.fid"), "inside");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"sub"}));
}

TEST_F(Files, ReadBytesHonoursTheLimit) {
  folder.Write("big.pal", std::string(1000, '\x07'));
  std::vector<std::uint8_t> bytes;
  // Reaching the limit is not an error: the first 768 of the 1000 bytes are returned with kOk.
  // Without a limit the whole file comes back.
  ASSERT_EQ(ReadBytes("big.pal", bytes, 768), Status::kOk);
  EXPECT_EQ(bytes.size(), 768u);
  ASSERT_EQ(ReadBytes("big.pal", bytes), Status::kOk);
  EXPECT_EQ(bytes.size(), 1000u);
  EXPECT_EQ(ReadBytes("none.pal", bytes), Status::kNotFound);
  // The vector still held 1000 bytes from the call before, so this shows that a missing file
  // empties it.
  EXPECT_TRUE(bytes.empty());
  InjectedFaults().failRead = true;
  EXPECT_EQ(ReadBytes("big.pal", bytes), Status::kReadError);
}

TEST_F(Files, ReadLinesAcceptsEveryLineEnd) {
  // CR LF is one line end, but LF CR is two: in "a\n\rb" the LF ends "a" and the CR ends an empty
  // line. A line end at the end of the file adds no further line, a last line without one still
  // counts, and spaces are kept.
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {{"a\r\nb\r\n", {"a", "b"}},
               {"a\nb\n", {"a", "b"}},
               {"a\rb\r", {"a", "b"}},
               {"a\r\nb", {"a", "b"}},
               {"a\r\n\r\nb\n", {"a", "", "b"}},
               {"a\n\rb", {"a", "", "b"}},
               {"", {}},
               {"\r\n", {""}},
               {"  -2.5 \r\n", {"  -2.5 "}},
               // A CR LF split between two chunks of the reader is one line end.
               {std::string(kLineChunk - 1, 'a') + "\r\nb", {std::string(kLineChunk - 1, 'a'), "b"}}};
  for (const auto& c : cases) {
    folder.Write("t.fid", c.bytes);
    // The old entry must be gone afterwards, which shows that the result replaces the vector's
    // content instead of being appended to it.
    std::vector<std::string> lines = {"stale"};
    ASSERT_EQ(ReadLines("t.fid", lines), Status::kOk);
    EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes);
  }
  std::vector<std::string> lines;
  EXPECT_EQ(ReadLines("none.fid", lines), Status::kNotFound);
}

TEST_F(Files, ReadLinesStopsAtItsLimits) {
  folder.Write("t.fid", "one\r\ntwo\r\nthree is long\r\nfour\r\n");
  // The limits are the number of lines and the longest line in bytes. "three is long" has 13
  // bytes, so a limit of 13 still accepts it. With 5 the reader stops there, reports kLineTooLong
  // and keeps the cut line "three" as the last entry. A line beyond the wanted count does no harm,
  // as the first case shows with two lines.
  struct Case {
    LineLimits limits;
    Status status;
    std::vector<std::string> lines;
  } cases[] = {
      {{2, 100}, Status::kOk, {"one", "two"}},
      {{0, 100}, Status::kOk, {}},
      {{9, 100}, Status::kOk, {"one", "two", "three is long", "four"}},
      {{9, 13}, Status::kOk, {"one", "two", "three is long", "four"}},
      {{9, 5}, Status::kLineTooLong, {"one", "two", "three"}},
      {{1, 2}, Status::kLineTooLong, {"on"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    EXPECT_EQ(ReadLines("t.fid", lines, c.limits), c.status) << c.limits.lines << " " << c.limits.lineBytes;
    EXPECT_EQ(lines, c.lines) << c.limits.lines << " " << c.limits.lineBytes;
  }
}

TEST_F(Files, OnlyRegularFilesAreRead) {
  fs::create_directory("dir.fid");
  // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody does
  // here, so a reader that simply opened it would hang the test.
  ASSERT_EQ(::mkfifo("fifo.fid", 0644), 0);
  fs::create_symlink("nowhere", "dangling.fid");
  folder.Write("real", "x");
  fs::create_symlink("real", "link.fid");
  std::vector<std::uint8_t> bytes;
  for (const char* name : {"dir.fid", "fifo.fid", "dangling.fid"})
    EXPECT_EQ(ReadBytes(name, bytes), Status::kNotFound) << name;  // the FIFO does not block
  EXPECT_EQ(ReadBytes("link.fid", bytes), Status::kOk);            // a link to a file is read
  EXPECT_EQ(bytes, B("x"));
  // Names of every kind are taken.
  EXPECT_EQ(FindNames("*.FID"), (std::vector<std::string>{"dangling.fid", "dir.fid", "fifo.fid", "link.fid"}));
  // A name counts as taken whatever its kind and letter case, even where reading it reports
  // kNotFound. WriteNew must refuse the dangling link as well, or it could put a file over a name
  // already in use.
  for (const char* name : {"DIR.fid", "fifo.fid", "Dangling.fid", "link.fid", "real"}) {
    EXPECT_TRUE(NameTaken(name)) << name;
    EXPECT_FALSE(WriteNew(name, B("new"))) << name;
  }
  EXPECT_FALSE(NameTaken("free.fid"));
  EXPECT_EQ(folder.Read("real"), "x");
  // A read fault of one file spares the others.
  folder.Write("other", "y");
  // This switch holds a file name instead of a flag, so the fault can hit one file while the
  // others stay readable.
  InjectedFaults().failReadOf = "real";
  EXPECT_EQ(ReadBytes("real", bytes), Status::kReadError);
  EXPECT_EQ(ReadBytes("other", bytes), Status::kOk);
}

TEST_F(Files, RewriteSmallWritesInPlaceAndFollowsNoLink) {
  // In place: works where names cannot be removed or renamed, and leaves nothing else. A missing
  // file is made (without a temporary name where the file system makes unnamed files).
  folder.Write("velomi.mem", "a longer old content");
  // With removing and renaming made to fail, success shows that the existing file itself was
  // rewritten. The two new bytes must also be all that is left of the 20 old ones.
  InjectedFaults().noRemoveOrRename = true;
  ASSERT_TRUE(RewriteSmall("VELOMI.MEM", std::vector<std::uint8_t>{0x05, 0}));
  EXPECT_EQ(folder.Read("velomi.mem"), std::string("\x05\x00", 2));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"velomi.mem"}));
  // Where unnamed files are not supported, making a missing file may need a temporary name and a
  // rename, so the fault is switched on only where they are.
  InjectedFaults().noRemoveOrRename = test::UnnamedFilesSupported();
  ASSERT_TRUE(RewriteSmall("new.mem", std::vector<std::uint8_t>{0x01, 0}));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"new.mem", "velomi.mem"}));
  InjectedFaults() = Faults{};
  // More than a sector is written as WriteAtomic writes.
  ASSERT_TRUE(RewriteSmall("new.mem", std::vector<std::uint8_t>(513, 1)));
  // 513 bytes is one more than a sector of 512, the smallest size that takes the other way of
  // writing.
  EXPECT_EQ(folder.Read("new.mem"), std::string(513, '\x01'));
  // A link, and a file of two names: the name is given a file of its own; what else the link or
  // the other name shows stays as it was.
  folder.Write("kept", "kept");
  fs::create_symlink("kept", "link.mem");
  fs::create_hard_link("kept", "hard.mem");
  // Both names show the content of "kept" at first. Writing through either of them would change
  // that file too, which the check after the loop would reveal.
  for (const char* name : {"link.mem", "hard.mem"}) {
    ASSERT_TRUE(RewriteSmall(name, std::vector<std::uint8_t>{0x07, 0})) << name;
    EXPECT_EQ(folder.Read(name), std::string("\x07\x00", 2)) << name;
    EXPECT_FALSE(fs::is_symlink(name)) << name;
  }
  EXPECT_EQ(folder.Read("kept"), "kept");
  // The count was 2 while hard.mem shared the file. It is 1 now because hard.mem has become a
  // separate file.
  EXPECT_EQ(fs::hard_link_count("kept"), 1u);
  // A folder of that name is not replaced.
  fs::create_directory("dir.mem");
  EXPECT_FALSE(RewriteSmall("dir.mem", std::vector<std::uint8_t>{0x07, 0}));
  EXPECT_TRUE(fs::is_directory("dir.mem"));
  InjectedFaults().failWrite = true;
  EXPECT_FALSE(RewriteSmall("velomi.mem", std::vector<std::uint8_t>{0x09, 0}));
  // The refused write leaves the two bytes from the first rewrite, not an emptied or half-written
  // file.
  EXPECT_EQ(folder.Read("velomi.mem"), std::string("\x05\x00", 2));
}

TEST_F(Files, WriteAtomicReplacesTheWholeFile) {
  ASSERT_TRUE(WriteAtomic("velomi.mem", B("a long first content")));
  // The new content is shorter than the old on purpose: writing over the start of the file would
  // leave the rest of the first text behind.
  ASSERT_TRUE(WriteAtomic("velomi.mem", B("\x07")));
  EXPECT_EQ(folder.Read("velomi.mem"), "\x07");
  // An existing file of another letter case is the one replaced.
  folder.Write("COUNT.MEM", "old");
  ASSERT_TRUE(WriteAtomic("count.mem", B("new")));
  EXPECT_EQ(folder.Read("COUNT.MEM"), "new");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"COUNT.MEM", "velomi.mem"}));
  EXPECT_EQ(fs::status("velomi.mem").permissions() & fs::perms::owner_read, fs::perms::owner_read);
}

TEST_F(Files, WriteNewNeverReplacesAFile) {
  folder.Write("1.FID", "mine");
  EXPECT_FALSE(WriteNew("1.FID", B("other")));
  // A name that differs only in case is refused too, although a case-sensitive file system would
  // allow both files side by side.
  EXPECT_FALSE(WriteNew("1.fid", B("other")));
  EXPECT_EQ(folder.Read("1.FID"), "mine");
  ASSERT_TRUE(WriteNew("2.fid", B("two")));
  EXPECT_EQ(folder.Read("2.fid"), "two");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"1.FID", "2.fid"}));
}

// The observer is a plain function without arguments, so its count has to live outside the test.
// It is set to zero at the start of the test because it keeps its value between runs in the same
// process.
int gChanges = 0;
void CountChange() { ++gChanges; }

// The observer (the web page saves its folder then) hears of each file put in place or removed,
// and of nothing that failed.
TEST_F(Files, TheChangeObserverHearsOfEachChangeMade) {
  gChanges = 0;
  SetChangeObserver(&CountChange);
  EXPECT_TRUE(WriteAtomic("velomi.mem", B("1")));
  EXPECT_TRUE(WriteNew("1.fid", B("one")));
  EXPECT_EQ(gChanges, 2);
  // Neither a refused write, a removal of a missing file nor a failed rename may be counted, so
  // the total stays at 2 until a file is really removed.
  EXPECT_FALSE(WriteNew("1.FID", B("again")));
  EXPECT_FALSE(Remove("missing.fid"));
  InjectedFaults().failRename = true;
  EXPECT_FALSE(WriteAtomic("velomi.mem", B("2")));
  InjectedFaults() = {};
  EXPECT_EQ(gChanges, 2);
  EXPECT_TRUE(Remove("1.fid"));
  EXPECT_EQ(gChanges, 3);
  // TearDown clears the faults but not the observer, so it is taken off here. The checks above are
  // EXPECTs, which let the test go on after a failure and reach this line.
  SetChangeObserver(nullptr);
  EXPECT_TRUE(WriteAtomic("velomi.mem", B("3")));
  EXPECT_EQ(gChanges, 3);
}

TEST_F(Files, FaultsLeaveTheOldFileAndNoTemporary) {
  // Pointers to members let one loop body set a different switch in each round.
  bool Faults::*switches[] = {&Faults::failCreate, &Faults::failWrite, &Faults::failRename, &Faults::failClose};
  // Files can be written by way of an unnamed file or of a temporary name. Each fault is tried
  // with both, since they clean up differently.
  for (const bool unnamed : {true, false}) {
    for (auto sw : switches) {
      // The old content is written anew each round, because the successful writes at the end of
      // the first pass leave "new" in the file.
      folder.Write("velomi.mem", "old");
      // The reset must come before the two switches are set: it drops the fault of the round
      // before, and done later it would drop the new ones.
      InjectedFaults() = Faults{};
      InjectedFaults().noUnnamedFiles = !unnamed;
      InjectedFaults().*sw = true;
      // The three calls cover replacing an existing file, making a missing one with WriteAtomic
      // and making one with WriteNew. The listing afterwards shows that none of them left a new
      // entry.
      EXPECT_FALSE(WriteAtomic("velomi.mem", B("new"))) << unnamed;
      EXPECT_FALSE(WriteAtomic("2.mem", B("new"))) << unnamed;
      EXPECT_FALSE(WriteNew("3.fid", B("new"))) << unnamed;
      EXPECT_EQ(folder.Read("velomi.mem"), "old") << unnamed;
      EXPECT_EQ(Listing(), (std::vector<std::string>{"velomi.mem"})) << unnamed;
    }
    // Without faults, both ways write.
    InjectedFaults() = Faults{};
    InjectedFaults().noUnnamedFiles = !unnamed;
    EXPECT_TRUE(WriteNew("3.fid", B("three"))) << unnamed;
    EXPECT_TRUE(WriteAtomic("velomi.mem", B("new"))) << unnamed;
    EXPECT_EQ(folder.Read("3.fid"), "three") << unnamed;
    EXPECT_EQ(folder.Read("velomi.mem"), "new") << unnamed;
    // The whole mode is compared, so a temporary file's tighter permissions must not survive on
    // the finished file. The result has to be the same by both ways of writing.
    EXPECT_EQ(fs::status("3.fid").permissions(), fs::perms(0644)) << unnamed;
    EXPECT_EQ(Listing(), (std::vector<std::string>{"3.fid", "velomi.mem"})) << unnamed;
    // Without this the second pass would find 3.fid in its listing, and WriteNew would be refused
    // because the name is taken instead of because of the fault.
    fs::remove("3.fid");
  }
}

TEST_F(Files, RemoveDeletesByNameInAnyCase) {
  folder.Write("5.FID", "x");
  EXPECT_TRUE(Remove("5.fid"));
  EXPECT_FALSE(folder.Has("5.FID"));
  // The first call removed 5.FID under its other spelling, so nothing matches any more and a
  // second removal reports failure.
  EXPECT_FALSE(Remove("5.fid"));
}

}  // namespace
}  // namespace velomi::files
