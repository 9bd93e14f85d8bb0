/*
 * Runs LoadPaletteFile on files written to a temporary folder and compares the state's palette
 * store and the display registers with the bytes of the file. The fixture starts each test in
 * graphics mode with a known name and counter, so a load that was refused can be told from one
 * that went through. Tests of bad input end in ExpectUnchanged, which demands that store,
 * registers, name and counter all keep their starting values. The last two tests follow the stored
 * name, which is cut short, and the disk name kept beside it.
 */
#include "colour/palette.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/harness.h"

namespace velomi {
namespace {

// 768 bytes or more: colour i is (i, i / 2, 63 - i / 4) on the 0..63 scale, with 63, 0, 0 first.
std::string PaletteBytes(std::size_t size) {
  std::string bytes;
  for (std::size_t n = 0; n < size; ++n) {
    // Byte n is channel n % 3 of colour n / 3, so byte 767 is the blue of colour 255: 63 - 63 = 0.
    const std::size_t i = (n / 3) % 256;
    const std::size_t part = n % 3;
    const int v = part == 0 ? static_cast<int>(i % 64) : part == 1 ? static_cast<int>(i / 2 % 64) : 63 - int(i / 4);
    bytes.push_back(static_cast<char>(v));
  }
  // Without these writes colour 0 would be (0, 0, 63). They go by index, so size must be at least
  // 3.
  bytes[0] = 63;
  bytes[1] = 0;
  bytes[2] = 0;
  return bytes;
}

struct PaletteFixture : ::testing::Test {
  test::TempFolder folder;
  test::Harness h;
  PaletteFixture() {
    h.io->InitGraph(2);
    SetPaletteName(h.s, "OLD.PAL");
    // Differs from the 255 that a completed load leaves in the counter.
    h.s.counter = 42;
  }
  // Holds only while no load has succeeded in the test: the store is still all zeros and the
  // registers still show the colours the mode started with.
  void ExpectUnchanged() {
    for (int i = 0; i < 256; ++i) {
      EXPECT_EQ(h.s.palette.red[i], 0);
      EXPECT_EQ(h.s.palette.green[i], 0);
      EXPECT_EQ(h.s.palette.blue[i], 0);
    }
    const auto& dac = h.io->gfx.Dac();
    const auto& def = GraphicsSurface::DefaultDac();
    for (int i = 0; i < 256; ++i) {
      EXPECT_EQ(dac[i].red, def[i].red);
      EXPECT_EQ(dac[i].green, def[i].green);
      EXPECT_EQ(dac[i].blue, def[i].blue);
    }
    EXPECT_EQ(h.s.paletteName.str(), "OLD.PAL");
    EXPECT_EQ(h.s.counter, 42);
  }
};

TEST_F(PaletteFixture, LoadFillsStoreAndEveryRegister) {
  const std::string bytes = PaletteBytes(768);
  folder.Write("red.pal", bytes);
  LoadPaletteFile(h.s, *h.io, "red.pal");

  const auto& dac = h.io->gfx.Dac();
  EXPECT_EQ(dac[0].red, 63);
  EXPECT_EQ(dac[0].green, 0);
  EXPECT_EQ(dac[0].blue, 0);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(h.s.palette.red[i], static_cast<u8>(bytes[3 * i]));
    EXPECT_EQ(h.s.palette.green[i], static_cast<u8>(bytes[3 * i + 1]));
    EXPECT_EQ(h.s.palette.blue[i], static_cast<u8>(bytes[3 * i + 2]));
    EXPECT_EQ(dac[i].red, h.s.palette.red[i]);
    EXPECT_EQ(dac[i].green, h.s.palette.green[i]);
    EXPECT_EQ(dac[i].blue, h.s.palette.blue[i]);
  }
  EXPECT_EQ(h.s.paletteName.str(), "red.pal");
  EXPECT_EQ(h.s.counter, 255);
}

TEST_F(PaletteFixture, ValuesAboveSixBitsAreKeptAsTheyAre) {
  std::string bytes = PaletteBytes(768);
  // Byte 765 is 3 * 255, the red of colour 255, and 766 is its green. Masking to six bits would
  // turn them into 0x3F and 0.
  bytes[765] = '\xFF';
  bytes[766] = '\x40';
  folder.Write("high.pal", bytes);
  LoadPaletteFile(h.s, *h.io, "high.pal");
  EXPECT_EQ(h.s.palette.red[255], 0xFF);
  EXPECT_EQ(h.io->gfx.Dac()[255].red, 0xFF);
  EXPECT_EQ(h.io->gfx.Dac()[255].green, 0x40);
}

TEST_F(PaletteFixture, LongerFileLoadsItsFirst768Bytes) {
  std::string bytes = PaletteBytes(768) + std::string(100, '\x11');
  folder.Write("long.pal", bytes);
  LoadPaletteFile(h.s, *h.io, "long.pal");
  EXPECT_EQ(h.s.palette.blue[255], static_cast<u8>(bytes[767]));
  EXPECT_EQ(h.io->gfx.Dac()[255].blue, static_cast<u8>(bytes[767]));
  EXPECT_EQ(h.s.paletteName.str(), "long.pal");
}

TEST_F(PaletteFixture, ShortFileChangesNothing) {
  // One byte short: colours 0 to 254 are complete, yet none of them may be applied.
  folder.Write("short.pal", PaletteBytes(767));
  LoadPaletteFile(h.s, *h.io, "short.pal");
  ExpectUnchanged();
}

TEST_F(PaletteFixture, EmptyFileChangesNothing) {
  folder.Write("empty.pal", "");
  LoadPaletteFile(h.s, *h.io, "empty.pal");
  ExpectUnchanged();
}

TEST_F(PaletteFixture, MissingFileOrEmptyNameChangesNothing) {
  LoadPaletteFile(h.s, *h.io, "none.pal");
  ExpectUnchanged();
  LoadPaletteFile(h.s, *h.io, "");
  ExpectUnchanged();
}

TEST_F(PaletteFixture, ReadErrorChangesNothing) {
  folder.Write("fault.pal", PaletteBytes(768));
  files::InjectedFaults().failRead = true;
  LoadPaletteFile(h.s, *h.io, "fault.pal");
  // The fault stays set until it is cleared here; left on, it would reach later reads.
  files::InjectedFaults().failRead = false;
  ExpectUnchanged();
}

TEST_F(PaletteFixture, NameIsCutTo20Characters) {
  const std::string name = "abcdefghijklmnopqrstuvw.pal";
  folder.Write(name, PaletteBytes(768));
  LoadPaletteFile(h.s, *h.io, name);
  EXPECT_EQ(h.s.paletteName.str(), name.substr(0, 20));
  // The name has 27 characters. The file is found by all of them, but a name passed straight to
  // the load leaves no disk name.
  EXPECT_TRUE(h.s.paletteDiskName.empty());
  EXPECT_EQ(h.s.palette.red[0], 63);
}

TEST_F(PaletteFixture, ListedNameKeepsItsDiskNameTypedNameDropsIt) {
  const std::string name = "abcdefghijklmnopqrstuvw.pal";
  folder.Write(name, PaletteBytes(768));
  // Written in capitals and loaded below as b.pal, so the load has to find it whatever the case.
  folder.Write("B.PAL", PaletteBytes(768));
  SetPaletteNameFromDisk(h.s, name);
  LoadPaletteFile(h.s, *h.io, PaletteFileToOpen(h.s));
  EXPECT_EQ(h.s.paletteName.str(), name.substr(0, 20));
  EXPECT_EQ(PaletteFileToOpen(h.s), name);

  LoadPaletteFile(h.s, *h.io, "b.pal");
  EXPECT_EQ(h.s.paletteName.str(), "b.pal");
  EXPECT_EQ(PaletteFileToOpen(h.s), "b.pal");
}

}  // namespace
}  // namespace velomi
