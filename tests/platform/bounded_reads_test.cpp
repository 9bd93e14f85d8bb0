// Files of any size in the working folder: the program reads only what each format needs, so a
// huge file (here sparse files of 1 GiB) costs neither time nor memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/startup.h"
#include "platform/files.h"
#include "storage/definition_file.h"
#include "support/harness.h"

namespace velomi {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kGiB = std::uintmax_t{1} << 30;

// `head` followed by zero bytes up to 1 GiB, without using the disk space.
void WriteHuge(const test::TempFolder& folder, const std::string& name, const std::string& head) {
  folder.Write(name, head);
  fs::resize_file(folder.path() / name, kGiB);
}

TEST(BoundedReads, HugeFilesAtStartAndInThePicture) {
  test::TempFolder folder;
  // The counter, the palette and a saved view, each 1 GiB long; and one huge file named like a
  // saved view whose first line never ends.
  WriteHuge(folder, "velomi.mem", std::string("\x03\x00", 2));
  WriteHuge(folder, "VELOMI.PAL", std::string("\x3f\x00\x00", 3));
  const std::string view =
      "Stor\r\n101\r\n-2.50000000000000000\r\n1.875000000000000000\r\n0.031250000000000000\r\n1\r\n1\r\n"
      "160\r\n120\r\nVELOMI.PAL\r\n0.000000000000000000\r\n0.000000000000000000\r\n70\r\n";
  WriteHuge(folder, "1.fid", view);
  WriteHuge(folder, "2.fid", "");
  // Choose 1.fid, then 2.fid (a line too long for a saved view: the choice is cancelled), then
  // draw the loaded view.
  test::Harness h("{enter}{down}{down}{right}{right}{enter}{enter}{down}{down}{right}{right}{right}{enter} ", 40);
  const std::uint64_t before = files::BytesRead();
  EXPECT_EQ(h.Run(StartUp), 0);
  const std::uint64_t read = files::BytesRead() - before;
  EXPECT_LT(read, 64u * 1024u) << read;

  EXPECT_EQ(h.s.saveCounter, 3);
  EXPECT_EQ(h.s.catalogue[2][2].title.str(), "Stor");
  EXPECT_EQ(h.s.catalogue[3][2].title.str(), std::string(20, '\0'));  // listed, as any file is
  EXPECT_EQ(h.s.firstFreeColumn, 0);
  EXPECT_EQ(h.s.firstFreeRow, 3);
  // 1.fid loaded whole, 2.fid changed nothing.
  EXPECT_EQ(h.s.fractalType, 101);
  EXPECT_EQ(h.s.width, 160);
  EXPECT_EQ(h.s.maxIter, 70);
  EXPECT_TRUE(h.io->InGraphics());
  EXPECT_EQ(h.io->gfx.Dac()[0].red, 63);
  EXPECT_EQ(h.io->gfx.Dac()[1].red, 0);
}

TEST(BoundedReads, EachReaderTakesWhatItsFormatNeeds) {
  test::TempFolder folder;
  WriteHuge(folder, "big", "first line\r\nsecond\r\n");
  std::vector<std::uint8_t> bytes;
  std::vector<std::string> lines;
  struct Case {
    const char* what;
    std::function<files::Status()> read;
    std::uint64_t most;  // bytes read at most
  } cases[] = {
      {"counter", [&] { return files::ReadBytes("big", bytes, 2); }, 2},
      {"palette", [&] { return files::ReadBytes("big", bytes, 768); }, 768},
      {"title",
       [&] {
         return files::ReadLines("big", lines, {1, 20});
       },
       files::kLineChunk},
      {"lines",
       [&] {
         return files::ReadLines("big", lines, {13, 4096});
       },
       4096 + 2 * files::kLineChunk},
  };
  for (const auto& c : cases) {
    const std::uint64_t before = files::BytesRead();
    const files::Status status = c.read();
    EXPECT_LE(files::BytesRead() - before, c.most) << c.what;
    EXPECT_NE(status, files::Status::kReadError) << c.what;
  }
  ASSERT_EQ(files::ReadLines("big", lines, {1, 20}), files::Status::kOk);
  EXPECT_EQ(lines, std::vector<std::string>{"first line"});
  // The third line never ends within 4096 bytes.
  ASSERT_EQ(files::ReadLines("big", lines, {13, 4096}), files::Status::kLineTooLong);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "second");
  EXPECT_EQ(lines[2], std::string(4096, '\0'));
}

}  // namespace
}  // namespace velomi
