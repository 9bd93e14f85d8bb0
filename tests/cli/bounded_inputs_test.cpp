// Inputs from outside cost what their format needs, not what they claim or how long they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/run_binary.h"

namespace velomi {
namespace {

// Runs the program on oversized, misdeclared or control-laden input and checks that it answers
// with a short message and exit code 2. The helpers build PNG chunks whose length field can differ
// from their data. Each test works in its own temporary folder, compares the error text, and where
// output files could appear, checks that none were left behind.
std::string BigEndian(std::uint32_t v) {
  std::string c;
  for (int shift = 24; shift >= 0; shift -= 8) c.push_back(static_cast<char>((v >> shift) & 0xFF));
  return c;
}

// The CRC-32 that PNG uses, bit by bit with the reflected polynomial. Subtracting the low bit from
// 0 gives a mask of all ones or all zeros, so the polynomial is applied only when that bit is set.
std::uint32_t Crc(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// A chunk whose length field says `claimed`.
std::string Chunk(const std::string& type, const std::string& data, std::uint32_t claimed) {
  // A PNG checksum covers the type and the data but not the length, so it stays correct and the
  // claimed length is the only false part.
  return BigEndian(claimed) + type + data + BigEndian(Crc(type + data));
}

TEST(BoundedInputs, APngChunkClaimingGigabytesIsRefusedBeforeAnythingIsAllocated) {
  test::TempFolder folder;
  // 857 bytes whose text chunk claims 2^31 - 1: libpng alone would allocate that much first.
  const std::string ihdr("\0\0\0\4\0\0\0\4\10\0\0\0\0", 13);
  // The signature takes 8 bytes, the header chunk 25 and the text chunk 12 + 11 + 1 + 800 = 824,
  // together 857.
  folder.Write("big.png", std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr, 13) +
                              Chunk("tEXt", "velomi.view" + std::string(1, '\0') + std::string(800, 'x'), 0x7FFFFFFF));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"info", "big.png"},
                                               {"render", "big.png", "-o", "o.png"},
                                               {"view", "big.png", "-o", "o.fid"}}) {
    std::vector<std::string> run = args;
    // The expected messages are English, so the language is fixed.
    run.insert(run.end(), {"--lang", "en"});
    const test::BinaryResult r = test::RunBinaryAsGiven(folder.path(), run);
    EXPECT_EQ(r.code, 2) << args[0] << r.err;
    EXPECT_NE(r.err.find("\"big.png\": not a readable PNG (a chunk too large for a view)"), std::string::npos)
        << args[0] << r.err;
    EXPECT_FALSE(folder.Has("o.png") || folder.Has("o.fid"));
  }
}

TEST(BoundedInputs, AKeyScriptFileHasALimit) {
  test::TempFolder folder;
  folder.Write("long.txt", std::string(256 * 1024 + 1, 'x'));
  folder.Write("limit.txt", std::string(256 * 1024, '\n'));  // line breaks are no keys: nothing to run
  // The first file is one byte over the limit. /dev/zero never ends, so its run can finish only if
  // reading stops at the limit.
  for (const char* file : {"long.txt", "/dev/zero"}) {
    const test::BinaryResult r =
        test::RunBinary(folder.path(), {"--headless", "--lang", "en", "--keys-file", file, "--state-dump", "s.json"});
    EXPECT_EQ(r.code, 2) << file;
    EXPECT_EQ(r.err, "velomi: the key script \"" + std::string(file) +
                         "\" is longer than 262144 bytes, the most a key script may be\n");
    EXPECT_FALSE(folder.Has("s.json"));
  }
  // Exactly 262144 bytes is still accepted.
  const test::BinaryResult r = test::RunBinary(folder.path(), {"--headless", "--keys-file", "limit.txt"});
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST(BoundedInputs, ControlBytesFromAFileReachNoTerminal) {
  test::TempFolder folder;
  // A view line that would retitle and clear the terminal if it were printed as it stands.
  folder.Write(
      "evil.fid",
      "t\r\n101\r\n\x1b]0;owned\x07\x1b[2J\r\n1.875\r\n0.01\r\n1\r\n1\r\n64\r\n48\r\nV.PAL\r\n0\r\n0\r\n69\r\n");
  for (const char* tool : {"render", "info"}) {
    std::vector<std::string> args = {tool, "evil.fid", "--lang", "en"};
    if (std::string(tool) == "render") args.insert(args.end(), {"-o", "o.png"});
    const test::BinaryResult r = test::RunBinaryAsGiven(folder.path(), args);
    EXPECT_EQ(r.code, 2) << tool << r.err;
    // Each control byte shows as one question mark: the two in a row stand for the 0x07 and the
    // 0x1B after it.
    EXPECT_NE(r.err.find("?]0;owned??[2J"), std::string::npos) << tool << r.err;
    // The cast keeps bytes from 0x80 up from counting as negative and thus below 32.
    EXPECT_EQ(std::count_if(r.err.begin(), r.err.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }), 1)
        << tool;  // the line end only
  }
}

TEST(BoundedInputs, AFileOptionWithAnEmptyNameIsACommandLineMistake) {
  test::TempFolder folder;
  for (const char* option : {"--screenshot=", "--text-dump=", "--state-dump=", "--status-dump="}) {
    const test::BinaryResult r = test::RunBinary(folder.path(), {"--headless", "--lang", "en", "--keys", "x", option});
    EXPECT_EQ(r.code, 2) << option;
    // Drops the trailing equals sign, since the message names the bare option.
    const std::string name(option, std::string(option).size() - 1);
    EXPECT_EQ(r.err, "velomi: " + name + " needs a value\nTry \"velomi --help\".\n") << option;
  }
}

#if VELOMI_HAVE_MOVIE
TEST(BoundedInputs, ControlBytesOfAFilmsArgumentsReachNoTerminal) {
  test::TempFolder folder;
  // Neither a.fid nor b.fid exists in the folder, so the expected complaint about the codec has to
  // come ahead of one about the files.
  const test::BinaryResult r = test::RunBinaryAsGiven(
      folder.path(), {"movie", "a.fid", "b.fid", "-o", "z.mp4", "--codec", "\x1b]0;owned\x07", "--lang", "en"});
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find("not \"?]0;owned?\""), std::string::npos) << r.err;
  // Finding the masked text does not rule out a second, raw copy, so the escape byte is searched
  // for separately.
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
}
#endif

}  // namespace
}  // namespace velomi
