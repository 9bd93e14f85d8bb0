/*
 * Checks how the save counter is read from and written to velomi.mem, a record of two bytes with
 * the low byte first. The reading cases fix the byte order, the sign and the fallback to 0; the
 * writing cases send each value through the file and back.
 */
#include "storage/save_counter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "support/harness.h"

namespace velomi {
namespace {

TEST(SaveCounter, ReadsTheFirstLittleEndianRecord) {
  struct Case {
    std::string bytes;
    i16 expected;
  };
  // FF FF is 65535 unsigned and so -1 as i16; 00 80 is 0x8000, the lowest value. The explicit
  // lengths keep the NUL bytes.
  const Case cases[] = {
      {std::string("\x07\x00", 2), 7},
      {std::string("\xFF\xFF", 2), -1},
      {std::string("\x00\x80", 2), -32768},
      {std::string("\x34\x12\x09\x09", 4), 0x1234},  // only the first record counts
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    folder.Write("velomi.mem", c.bytes);
    EXPECT_EQ(ReadSaveCounter(), c.expected);
  }
}

TEST(SaveCounter, WritesTheRecordThatItReads) {
  const struct {
    i16 counter;
    std::string bytes;
  } cases[] = {
      {7, std::string("\x07\x00", 2)}, {-1, "\xFF\xFF"}, {-32768, std::string("\x00\x80", 2)}, {0x1234, "\x34\x12"}};
  for (const auto& c : cases) {
    test::TempFolder folder;
    // The old content is longer than a record, so the exact comparison below also shows that
    // nothing of it remains.
    folder.Write("velomi.mem", "old record");
    ASSERT_TRUE(WriteSaveCounter(c.counter));
    EXPECT_EQ(folder.Read("velomi.mem"), c.bytes) << c.counter;
    EXPECT_EQ(ReadSaveCounter(), c.counter);
  }
}

TEST(SaveCounter, FindsTheFileWhateverItsLetterCase) {
  test::TempFolder folder;
  folder.Write("VELOMI.MEM", std::string("\x05\x00", 2));
  EXPECT_EQ(ReadSaveCounter(), 5);
}

TEST(SaveCounter, MissingShortOrUnreadableFileGivesZero) {
  {
    test::TempFolder folder;
    EXPECT_EQ(ReadSaveCounter(), 0);
  }
  // One byte is half a record: 07 alone gives 0, not 7.
  for (const std::string& bytes : {std::string(), std::string("\x07")}) {
    test::TempFolder folder;
    folder.Write("velomi.mem", bytes);
    EXPECT_EQ(ReadSaveCounter(), 0);
  }
  {
    test::TempFolder folder;
    std::filesystem::create_directory("velomi.mem");
    EXPECT_EQ(ReadSaveCounter(), 0);
  }
  {
    test::TempFolder folder;
    folder.Write("velomi.mem", std::string("\x07\x00", 2));
    files::InjectedFaults().failRead = true;
    const i16 counter = ReadSaveCounter();
    // Cleared before the check, so the fault can't reach later reads.
    files::InjectedFaults().failRead = false;
    EXPECT_EQ(counter, 0);
  }
}

}  // namespace
}  // namespace velomi
