// The palettes shipped in data/: well-formed, colour 0 black, and a seamless loop over 1..255 so
// that colour cycling flows.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/harness.h"

namespace velomi {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(VELOMI_SOURCE_DIR) / "data";
constexpr int kMaxStep = 4;  // per channel, between neighbouring colours of the loop

// A file that cannot be opened gives an empty vector, which then fails the size or content check
// of the caller.
std::vector<std::uint8_t> Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> ShippedPalettes() {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(kData)) {
    std::string ext = e.path().extension().string();
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF. Folding the case lets .PAL and .pal both count.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (e.is_regular_file() && ext == ".pal") found.push_back(e.path());
  }
  return found;
}

TEST(ShippedPalettes, AreBlackAtZeroAndSmoothRoundTheLoop) {
  auto palettes = ShippedPalettes();
  ASSERT_GE(palettes.size(), 5u);
  bool haveDefault = false;
  for (const auto& p : palettes) {
    SCOPED_TRACE(p.filename().string());
    haveDefault |= p.filename() == "VELOMI.PAL";
    auto b = Bytes(p);
    ASSERT_EQ(b.size(), 768u);
    for (std::size_t i = 0; i < b.size(); ++i) ASSERT_LE(b[i], 63) << "byte " << i;
    // The OR is 0 only when all three channels are 0.
    EXPECT_EQ(b[0] | b[1] | b[2], 0) << "colour 0 is not black";
    for (int i = 1; i <= 255; ++i) {
      // For example 254 % 255 + 1 = 255, and 255 % 255 + 1 = 1, which closes the loop without
      // touching colour 0.
      const int next = i % 255 + 1;  // 255 is followed by 1
      for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(b[3 * i + c] - b[3 * next + c]), kMaxStep) << "colour " << i << " channel " << c;
    }
  }
  EXPECT_TRUE(haveDefault);
  auto mem = Bytes(kData / "velomi.mem");
  EXPECT_EQ(mem, (std::vector<std::uint8_t>{0, 0}));
}

TEST(ShippedPalettes, GeneratorReproducesThem) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not installed";
  test::TempFolder out;
  // The single quotes keep paths with spaces in one piece for the shell.
  const std::string cmd = "python3 '" + (kData / "make_palettes.py").string() + "' '" + out.path().string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const auto shipped = ShippedPalettes();
  std::size_t made = 0;
  for (const auto& e : fs::directory_iterator(out.path())) {
    SCOPED_TRACE(e.path().filename().string());
    ++made;
    // A generated file with no shipped counterpart is compared with an empty vector and fails.
    EXPECT_EQ(Bytes(e.path()), Bytes(kData / e.path().filename()));
  }
  // Each generated file matched a shipped one of the same name, so equal counts mean that no
  // shipped palette is left without a generated twin.
  EXPECT_EQ(made, shipped.size());
}

}  // namespace
}  // namespace velomi
