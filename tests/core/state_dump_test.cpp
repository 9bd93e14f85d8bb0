/*
 * Sets chosen fields of a harness's program state, dumps it with StateDumpJson and parses the
 * result back, so the checks see what a reader of the dump would see. The first test runs in text
 * mode and covers the set of keys, the order of the grids and the encoding of values. The second
 * switches to graphics first and covers reals and characters that JSON cannot carry plainly.
 * Checks on numberText pin the exact spelling, those on number just the parsed value.
 */
#include "core/state_dump.h"

#include <gtest/gtest.h>

#include <limits>
#include <type_traits>

#include "headless/json_read.h"
#include "support/harness.h"

namespace velomi {
namespace {

TEST(StateDump, EveryFieldUnderItsOwnName) {
  test::Harness h;
  test::SetStartDefaults(h.s);
  h.s.cIm = 0.3;
  h.s.lastKey = ' ';
  h.s.juliaPicked = 1;
  h.s.saveCounter = -32768;
  // The literal is split because a hex escape takes in every hex digit after it, and the d would
  // become part of \x84.
  h.s.enteredName =
      "Tr\x84"
      "d \"1\"\\";
  h.s.catalogue[2][2].title = "Vy";
  h.s.catalogue[2][2].fileName = "7.fid";
  h.s.paletteList[1][0].name = "B.PAL";
  h.s.palette.red[0] = 63;
  h.s.palette.blue[255] = 17;
  h.s.ifs.cell[kIfsP][5] = ToReal48(0.25_x);
  h.s.ifs.cell[kIfsA][0] = ToReal48(-0.5_x);
  const test::Json j = test::ParseJson(StateDumpJson(h.s, *h.io));

  // Every field of the record under its own name; the grids and tables under theirs, after the
  // screen's three keys; nothing else.
  std::size_t keys = 0;
  // The four aggregates are recognised by type, since their JSON keys differ from the field names;
  // decay_t strips const and the reference so that is_same_v can match.
  ForEachField(h.s, [&](const char* name, const auto& field) {
    using T = std::decay_t<decltype(field)>;
    const char* key = std::is_same_v<T, CatalogueGrid>  ? "Catalogue"
                      : std::is_same_v<T, PaletteGrid>  ? "PaletteList"
                      : std::is_same_v<T, PaletteStore> ? "PaletteStore"
                      : std::is_same_v<T, IfsTable>     ? "IfsTable"
                                                        : name;
    EXPECT_TRUE(j.Has(key)) << key;
    ++keys;
  });
  for (const char* key : {"screenMode", "maxX", "maxY"}) EXPECT_TRUE(j.Has(key)) << key;
  // Has() only shows that a key is there; the equal count rules out extra ones.
  EXPECT_EQ(j.members.size(), keys + 3);

  EXPECT_EQ(j["width"].numberText, "640");
  EXPECT_EQ(j["left"].numberText, "-2.5");
  EXPECT_EQ(j["step"].numberText, "0.0078125");
  EXPECT_EQ(j["cIm"].numberText, "0.29999999999999999");  // 17 significant digits
  EXPECT_EQ(j["cIm"].number, 0.3);
  EXPECT_EQ(j["lastKey"].numberText, "32");
  EXPECT_EQ(j["juliaPicked"].numberText, "1");
  EXPECT_EQ(j["zoomAccepted"].numberText, "0");
  EXPECT_EQ(j["saveCounter"].numberText, "-32768");
  EXPECT_EQ(j["paletteName"].text, "VELOMI.PAL");
  EXPECT_EQ(j["enteredName"].text,
            "Tr\xC3\xA4"
            "d \"1\"\\");
  EXPECT_EQ(j["screenMode"].text, "text");
  // Without graphics the key stays, with null as its value.
  EXPECT_EQ(j["maxX"].kind, test::Json::Kind::kNull);

  const test::Json& cat = j["Catalogue"];
  ASSERT_EQ(cat.items.size(), 44u);
  // The state is indexed column first, the dump runs row by row: row 2 of 4 columns, column 2,
  // gives item 10.
  const test::Json& cell = cat[2 * 4 + 2];
  EXPECT_EQ(cell["column"].number, 2);
  EXPECT_EQ(cell["row"].number, 2);
  EXPECT_EQ(cell["title"].text, "Vy");
  EXPECT_EQ(cell["fileName"].text, "7.fid");
  ASSERT_EQ(j["PaletteList"].items.size(), 44u);
  EXPECT_EQ(j["PaletteList"][1]["name"].text, "B.PAL");

  const test::Json& store = j["PaletteStore"];
  ASSERT_EQ(store["red"].items.size(), 256u);
  ASSERT_EQ(store["blue"].items.size(), 256u);
  EXPECT_EQ(store["red"][0].number, 63);
  EXPECT_EQ(store["blue"][255].number, 17);
  EXPECT_EQ(store["green"][0].number, 0);

  const test::Json& ifs = j["IfsTable"];
  ASSERT_EQ(ifs.items.size(), 42u);
  EXPECT_EQ(ifs[0]["column"].text, "A");
  EXPECT_EQ(ifs[0]["row"].number, 0);
  EXPECT_EQ(ifs[0]["value"].number, -0.5);
  // The exponent byte comes first, biased by 129: 0x80 gives 2^-1, and the top bit of the last
  // byte is the sign.
  EXPECT_EQ(ifs[0]["bytes"].text, "800000000080");
  // Seven columns per row with P last, so row 5 ends at item 41.
  const test::Json& p5 = ifs[5 * 7 + 6];
  EXPECT_EQ(p5["column"].text, "P");
  EXPECT_EQ(p5["row"].number, 5);
  EXPECT_EQ(p5["bytes"].text, "7f0000000000");
  EXPECT_EQ(p5["value"].number, 0.25);
}

TEST(StateDump, GraphicsModeAndSpecialReals) {
  test::Harness h;
  h.io->InitGraph(3);
  h.s.left = std::numeric_limits<double>::quiet_NaN();
  h.s.top = std::numeric_limits<double>::infinity();
  h.s.step = -std::numeric_limits<double>::infinity();
  h.s.zRe = -0.0;
  // The explicit length keeps the zero byte, where a plain C string would end.
  h.s.enteredName = std::string("a\0b", 3);
  const test::Json j = test::ParseJson(StateDumpJson(h.s, *h.io));
  EXPECT_EQ(j["screenMode"].numberText, "3");
  EXPECT_EQ(j["maxX"].numberText, "799");
  EXPECT_EQ(j["maxY"].numberText, "599");
  EXPECT_EQ(j["left"].text, "nan");
  EXPECT_EQ(j["top"].text, "inf");
  EXPECT_EQ(j["step"].text, "-inf");
  // Compared as text because -0.0 == 0.0 would hide a lost sign.
  EXPECT_EQ(j["zRe"].numberText, "-0");
  EXPECT_EQ(j["enteredName"].text, "a b");  // the byte 0 shows as a blank
}

}  // namespace
}  // namespace velomi
