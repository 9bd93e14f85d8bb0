// File services of the current folder: wildcards, natural order, case-insensitive names, text
// lines, safe writes and the fault switches.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/harness.h"

namespace velomi::files {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> B(const std::string& s) { return {s.begin(), s.end()}; }

// Every entry of the current folder, sorted: shows stray temporary files.
std::vector<std::string> Listing() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Files : public ::testing::Test {
 protected:
  void TearDown() override { InjectedFaults() = Faults{}; }
  test::TempFolder folder;
};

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
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  EXPECT_EQ(names,
            (std::vector<std::string>{"1.fid", "2.fid", "02.fid", "9.FID", "10.fid", "100.fid", "a.fid", "B.fid"}));
  EXPECT_FALSE(NaturalLess("2.fid", "2.fid"));
  EXPECT_NE(NaturalLess("A.PAL", "a.pal"), NaturalLess("a.pal", "A.PAL"));  // a strict, total order
}

TEST_F(Files, FindFilesListsMatchingFilesInNaturalOrder) {
  for (const char* n : {"10.fid", "2.fid", "1.FID", "notes.txt", "x.fid.bak"}) folder.Write(n, "x");
  fs::create_directory("dir.fid");  // folders are not files
  EXPECT_EQ(FindFiles("*.fid"), (std::vector<std::string>{"1.FID", "2.fid", "10.fid"}));
  EXPECT_EQ(FindFiles("NOTES.TXT"), (std::vector<std::string>{"notes.txt"}));
  EXPECT_TRUE(FindFiles("*.pal").empty());
  EXPECT_TRUE(FindFiles("dir.fid/*").empty());
  EXPECT_TRUE(FindFiles("../*").empty());
}

TEST_F(Files, ResolvePrefersTheExactCase) {
  folder.Write("VELOMI.PAL", "upper");
  folder.Write("velomi.pal", "lower");
  folder.Write("only.Pal", "x");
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
  ASSERT_EQ(ReadBytes("Velomi.PAL", bytes), Status::kOk);
  EXPECT_EQ(bytes, B("upper"));
}

TEST_F(Files, NamesWithAFolderAreNeverUsed) {
  fs::create_directory("sub");
  std::ofstream("sub/x.fid") << "inside";
  std::vector<std::uint8_t> bytes;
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
  ASSERT_EQ(ReadBytes("big.pal", bytes, 768), Status::kOk);
  EXPECT_EQ(bytes.size(), 768u);
  ASSERT_EQ(ReadBytes("big.pal", bytes), Status::kOk);
  EXPECT_EQ(bytes.size(), 1000u);
  EXPECT_EQ(ReadBytes("none.pal", bytes), Status::kNotFound);
  EXPECT_TRUE(bytes.empty());
  InjectedFaults().failRead = true;
  EXPECT_EQ(ReadBytes("big.pal", bytes), Status::kReadError);
}

TEST_F(Files, ReadLinesAcceptsEveryLineEnd) {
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
               {"  -2.5 \r\n", {"  -2.5 "}}};
  for (const auto& c : cases) {
    folder.Write("t.fid", c.bytes);
    std::vector<std::string> lines = {"stale"};
    ASSERT_EQ(ReadLines("t.fid", lines), Status::kOk);
    EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes);
  }
  std::vector<std::string> lines;
  EXPECT_EQ(ReadLines("none.fid", lines), Status::kNotFound);
}

TEST_F(Files, WriteAtomicReplacesTheWholeFile) {
  ASSERT_TRUE(WriteAtomic("velomi.mem", B("a long first content")));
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
  EXPECT_FALSE(WriteNew("1.fid", B("other")));
  EXPECT_EQ(folder.Read("1.FID"), "mine");
  ASSERT_TRUE(WriteNew("2.fid", B("two")));
  EXPECT_EQ(folder.Read("2.fid"), "two");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"1.FID", "2.fid"}));
}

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
  EXPECT_FALSE(WriteNew("1.FID", B("again")));
  EXPECT_FALSE(Remove("missing.fid"));
  InjectedFaults().failRename = true;
  EXPECT_FALSE(WriteAtomic("velomi.mem", B("2")));
  InjectedFaults() = {};
  EXPECT_EQ(gChanges, 2);
  EXPECT_TRUE(Remove("1.fid"));
  EXPECT_EQ(gChanges, 3);
  SetChangeObserver(nullptr);
  EXPECT_TRUE(WriteAtomic("velomi.mem", B("3")));
  EXPECT_EQ(gChanges, 3);
}

TEST_F(Files, FaultsLeaveTheOldFileAndNoTemporary) {
  bool Faults::*switches[] = {&Faults::failCreate, &Faults::failWrite, &Faults::failRename, &Faults::failClose};
  for (auto sw : switches) {
    folder.Write("velomi.mem", "old");
    InjectedFaults() = Faults{};
    InjectedFaults().*sw = true;
    EXPECT_FALSE(WriteAtomic("velomi.mem", B("new")));
    EXPECT_FALSE(WriteNew("3.fid", B("new")));
    EXPECT_EQ(folder.Read("velomi.mem"), "old");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"velomi.mem"}));
  }
}

TEST_F(Files, RemoveDeletesByNameInAnyCase) {
  folder.Write("5.FID", "x");
  EXPECT_TRUE(Remove("5.fid"));
  EXPECT_FALSE(folder.Has("5.FID"));
  EXPECT_FALSE(Remove("5.fid"));
}

}  // namespace
}  // namespace velomi::files
