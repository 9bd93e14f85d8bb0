// The text tables: every text of each language is code page 437 text that fits where it stands,
// the texts of one screen do not overlap, and what is written over one another covers what it
// replaces. The places come from the screens' own layout constants.
#include "core/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "setup/choosers.h"
#include "setup/setup_screen.h"
#include "tools/panels.h"

namespace velomi {
namespace {

constexpr Language kLanguages[] = {Language::kSwedish, Language::kEnglish};

std::string NameOf(Language language) { return std::string(LanguageName(language)); }

// A text's box, corners included: screen cells (column, row from 1) or pixels.
struct Box {
  std::string name;
  int x1, y1, x2, y2;
};

// A text on the text screen, one cell per character.
Box Cells(std::string name, int column, int row, std::string_view text) {
  return {std::move(name), column, row, column + static_cast<int>(text.size()) - 1, row};
}
// A text in the 8 x 8 font at a pixel position (its top-left corner).
Box Pixels(std::string name, panel_layout::Point at, std::size_t characters) {
  return {std::move(name), at.x, at.y, at.x + 8 * static_cast<int>(characters) - 1, at.y + 7};
}

bool Overlap(const Box& a, const Box& b) { return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2; }

void ExpectNoOverlap(const std::string& screen, const std::vector<Box>& boxes) {
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      EXPECT_FALSE(Overlap(boxes[i], boxes[j])) << screen << ": " << boxes[i].name << " and " << boxes[j].name;
}

// Strictly inside a panel's frame.
void ExpectInside(const std::string& screen, const panel_layout::Rect& r, const std::vector<Box>& boxes) {
  for (const Box& b : boxes)
    EXPECT_TRUE(b.x1 > r.x1 && b.y1 > r.y1 && b.x2 < r.x2 && b.y2 < r.y2)
        << screen << ": " << b.name << " reaches to (" << b.x2 << ", " << b.y2 << ")";
}

std::size_t Visible(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? 0 : end + 1;
}

// Texts written over one another at one place without clearing: each must cover whatever any
// other leaves visible.
void ExpectEachCoversTheOthers(const std::string& what, const std::vector<std::string_view>& texts) {
  for (std::string_view later : texts)
    for (std::string_view earlier : texts)
      EXPECT_GE(later.size(), Visible(earlier)) << what << ": \"" << later << "\" over \"" << earlier << "\"";
}

// The key letters of a help line ("O:Menu  C:..." gives "OC...").
std::string KeysOf(std::string_view line) {
  std::string keys;
  for (std::size_t i = 1; i < line.size(); ++i)
    if (line[i] == ':' && (i == 1 || line[i - 2] == ' ')) keys += line[i - 1];
  return keys;
}

TEST(Texts, EveryTextIsPrintableCodePage437) {
  for (Language language : kLanguages) {
    ForEachText(TextsFor(language), [&](std::string_view name, std::string_view text) {
      EXPECT_FALSE(text.empty()) << NameOf(language) << " " << name;
      for (unsigned char c : text) {
        // The arrows of the hints, printable ASCII, and letters such as the Swedish ones; a UTF-8
        // sequence in the source would show as box-drawing or other signs.
        const char32_t shown = Cp437ToUnicode(c);
        const bool letter = shown >= 0xC0 && shown <= 0xFF && shown != 0xD7 && shown != 0xF7;
        const bool ok = c == 26 || c == 27 || (c >= 32 && c < 127) || (c >= 128 && letter);
        EXPECT_TRUE(ok) << NameOf(language) << " " << name << ": byte " << int(c);
      }
    });
  }
}

TEST(Texts, SetupScreenTextsFitAndDoNotOverlap) {
  using namespace setup_layout;
  for (Language language : kLanguages) {
    const Texts& t = TextsFor(language);
    const std::string screen = "setup screen (" + NameOf(language) + ")";
    EXPECT_LE(std::string_view(t.banner).size(), kBannerRoom) << screen;
    EXPECT_EQ(std::string_view(t.titleBar).size(), std::size_t(kMainLastColumn - kTitleBarColumn + 1)) << screen;

    // What stands in a value window.
    std::vector<std::string_view> values = {t.changeIfsCode};
    for (const char* label : t.insidePlain) values.push_back(label);
    for (const char* label : t.insidePadded) values.push_back(label);
    for (const char* label : t.outsidePlain) values.push_back(label);
    for (const char* label : t.outsidePadded) values.push_back(label);
    for (const char* title : t.builtInTitles) values.push_back(title);
    for (std::string_view v : values) EXPECT_LE(v.size(), kValueRoom) << screen << ": \"" << v << "\"";

    // The form with every field (the escape-time set; the other sets show fewer labels).
    std::size_t hintRoom = 0;
    for (const char* hint : {t.hintEnter, t.hintArrowsShort, t.hintArrowsLong, t.hintNone})
      hintRoom = std::max(hintRoom, std::string_view(hint).size());
    std::vector<Box> boxes = {
        Cells("banner", kBannerColumn, kBannerRow, t.banner),
        Cells("title bar", kTitleBarColumn, kTitleBarRow, t.titleBar),
        Cells("help footer", kFooterColumn, kHelpFooterRow, t.helpFooter),
        Cells("quit footer", kFooterColumn, kQuitFooterRow, t.quitFooter),
        {"hints", kHintColumn, kHintRow, kHintColumn + static_cast<int>(hintRoom) - 1, kHintRow},
    };
    for (int field = 0; field < 9; ++field) {
      // A label keeps one blank column before its value window.
      Box label = Cells("label " + std::to_string(field), kLabelColumn, FieldRow(field), t.fieldLabels[field]);
      label.x2 += 1;
      boxes.push_back(label);
      boxes.push_back({"value " + std::to_string(field), kValueFirst, FieldRow(field), kValueLast, FieldRow(field)});
    }
    ExpectNoOverlap(screen, boxes);
    for (const Box& b : boxes) EXPECT_LE(b.x2, kMainLastColumn) << screen << ": " << b.name;
  }
}

TEST(Texts, TextsWrittenOverOneAnotherCoverWhatTheyReplace) {
  for (Language language : kLanguages) {
    const Texts& t = TextsFor(language);
    const std::string lang = NameOf(language);
    ExpectEachCoversTheOthers(lang + " hints", {t.hintEnter, t.hintArrowsShort, t.hintArrowsLong, t.hintNone});
    auto methods = [&](const std::string& what, const auto& plain, const auto& padded) {
      std::vector<std::string_view> all;
      for (std::size_t i = 0; i < std::size(plain); ++i) {
        const std::string_view p = plain[i], q = padded[i];
        EXPECT_EQ(q.substr(0, p.size()), p) << lang << " " << what << " " << i;
        EXPECT_EQ(Visible(q), p.size()) << lang << " " << what << " " << i;
        EXPECT_EQ(q.size(), std::string_view(padded[0]).size()) << lang << " " << what << " " << i;
        all.push_back(p);
        all.push_back(q);
      }
      // A padded label is written over the plain labels, the digit of a typed entry included.
      all.push_back("4");
      std::vector<std::string_view> over(std::begin(padded), std::end(padded));
      for (std::string_view later : over)
        for (std::string_view earlier : all)
          EXPECT_GE(later.size(), Visible(earlier)) << lang << " " << what << ": \"" << later << "\"";
    };
    methods("inside", t.insidePlain, t.insidePadded);
    methods("outside", t.outsidePlain, t.outsidePadded);
  }
}

TEST(Texts, KeysStandWhereTheyStandInTheProgram) {
  const Texts& sv = OwnTexts();
  const Texts& en = TextsFor(Language::kEnglish);
  EXPECT_EQ(std::string_view(en.quitFooter).find("Space"), std::string_view(sv.quitFooter).find("Space"));
  EXPECT_EQ(std::string_view(en.editorFooter).find("Space"), std::string_view(sv.editorFooter).find("Space"));
  EXPECT_EQ(std::string_view(en.helpFooter).substr(0, 4), "  H ");
  EXPECT_EQ(std::string_view(en.quitFooter).substr(0, 4), "  Q ");
  EXPECT_EQ(std::string_view(en.editorHeader), sv.editorHeader);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(KeysOf(en.helpLines[i]), KeysOf(sv.helpLines[i])) << en.helpLines[i];
  EXPECT_EQ(KeysOf(sv.helpLines[0]) + KeysOf(sv.helpLines[1]) + KeysOf(sv.helpLines[2]), "OCZILSJQ");
  for (const char* hint : {en.hintArrowsShort, en.hintArrowsLong})
    EXPECT_EQ(std::string_view(hint).substr(0, 2), "\x1b\x1a");
}

TEST(Texts, ChooserTitlesFitTheirBars) {
  for (Language language : kLanguages) {
    const Texts& t = TextsFor(language);
    for (int k = 0; k < 10; ++k) {
      const int c = k % kGridColumns;
      EXPECT_LE(std::string_view(t.builtInTitles[k]).size(), std::size_t(FractalBarLast(c) - FractalBarFirst(c) + 1))
          << NameOf(language) << " " << t.builtInTitles[k];
    }
  }
}

TEST(Texts, IfsEditorTextsFitAndDoNotOverlap) {
  using namespace setup_layout;
  for (Language language : kLanguages) {
    const Texts& t = TextsFor(language);
    // The editor keeps the frame's banner and title bar; its cells stand on rows 6, 8, ..., 14.
    std::vector<Box> boxes = {
        Cells("banner", kBannerColumn, kBannerRow, t.banner),
        Cells("title bar", kTitleBarColumn, kTitleBarRow, t.titleBar),
        Cells("header", 3, 5, t.editorHeader),
        Cells("footer", 3, 24, t.editorFooter),
    };
    for (int r = 0; r < 5; ++r) boxes.push_back({"cells " + std::to_string(r), 6, 2 * r + 6, 74, 2 * r + 6});
    ExpectNoOverlap("IFS editor (" + NameOf(language) + ")", boxes);
    for (const Box& b : boxes) EXPECT_LE(b.x2, kMainLastColumn) << b.name;
  }
}

TEST(Texts, PanelTextsFitInsideTheirFramesAndDoNotOverlap) {
  using namespace panel_layout;
  for (Language language : kLanguages) {
    const Texts& t = TextsFor(language);
    const std::string lang = " (" + NameOf(language) + ")";

    // The info panel with the widest iteration limit (32000) and a typical corner text.
    const std::string corner = ComplexText(-2.5, 1.875);
    auto rightAligned = [&](std::string name, Point end) {
      return Box{std::move(name), end.x - 8 * static_cast<int>(corner.size()), end.y, end.x - 1, end.y + 7};
    };
    std::vector<Box> info = {
        {"colour strip", 35, 5, 163, 8},
        Pixels("max iterations", kInfoMaxIterations, std::string_view(t.infoMaxIterations).size() + 5),
        Pixels("top-left heading", kInfoTopLeftHeading, std::string_view(t.infoTopLeft).size()),
        rightAligned("top-left value", kInfoTopLeftValue),
        Pixels("bottom-right heading", kInfoBottomRightHeading, std::string_view(t.infoBottomRight).size()),
        rightAligned("bottom-right value", kInfoBottomRightValue),
    };
    ExpectInside("info panel" + lang, kInfoPanel, info);
    ExpectNoOverlap("info panel" + lang, info);

    std::vector<Box> help;
    for (int i = 0; i < 3; ++i)
      help.push_back(Pixels("line " + std::to_string(i), kHelpLines[i], std::string_view(t.helpLines[i]).size()));
    ExpectInside("help panel" + lang, kHelpPanel, help);
    ExpectNoOverlap("help panel" + lang, help);

    // The prompt ends before the first typed character; the thirteenth stays inside the box.
    const Box typed = {"typed name", 8 + kNameOffset, kNamePrompt.y, 8 * kNameLimit + kNameOffset + 7,
                       kNamePrompt.y + 7};
    for (const char* prompt : {t.saveAsPrompt, t.paletteNamePrompt}) {
      const std::vector<Box> box = {Pixels(prompt, kNamePrompt, std::string_view(prompt).size()), typed};
      ExpectInside("name box" + lang, kNameBox, box);
      ExpectNoOverlap("name box" + lang, box);
    }
    ExpectInside("message box" + lang, kNameBox, {Pixels("message", kMessage, std::string_view(t.saveFailed).size())});
  }
}

}  // namespace
}  // namespace velomi
