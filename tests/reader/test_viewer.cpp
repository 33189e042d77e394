// The article viewer: scrolling, the page indicator and the window.
#include <gtest/gtest.h>

#include <vector>

#include "reader/art/embedded.h"
#include "reader/viewer.h"
#include "tests/reader/fixture.h"

namespace obelisk::reader::testing {
namespace {

// These are the extended scan codes that ApplyScrollKey takes. They equal the characters 'H', 'P',
// 'I', 'Q', 'G' and 'O' (72, 80, 73, 81, 71, 79), which is why those plain characters scroll the
// same way and their lowercase forms do not.
constexpr std::uint8_t kUp = 72, kDown = 80, kPageUp = 73, kPageDown = 81, kHome = 71, kEnd = 79;

TEST(ScrollTest, KeysOnAPageOf67Lines) {
  struct Case {
    std::int16_t top;
    std::uint8_t key;
    std::int16_t expected;
  };
  // With 67 lines the last top is 67 - 17 = 50. Down at 50 stays at 50. PgDn from 34 stops at 50
  // instead of 51, and PgUp from 16 stops at 0. Codes 75, 77, 13 and 27 leave the top unchanged.
  for (const Case c : {Case{0, kDown, 1}, Case{49, kDown, 50}, Case{50, kDown, 50}, Case{0, kUp, 0},
                       Case{1, kUp, 0}, Case{0, kPageDown, 17}, Case{17, kPageDown, 34},
                       Case{34, kPageDown, 50}, Case{50, kPageDown, 50}, Case{50, kPageUp, 33},
                       Case{33, kPageUp, 16}, Case{16, kPageUp, 0}, Case{10, kEnd, 50}, Case{10, kHome, 0},
                       Case{10, 'Q', 27}, Case{10, 'P', 11}, Case{10, 'H', 9}, Case{10, 'I', 0},
                       Case{10, 'O', 50}, Case{10, 'G', 0}, Case{10, 'q', 10}, Case{10, 'p', 10},
                       Case{10, 75, 10}, Case{10, 77, 10}, Case{10, 13, 10}, Case{10, 27, 10}}) {
    SCOPED_TRACE(std::to_string(c.top) + " key " + std::to_string(c.key));
    EXPECT_EQ(ApplyScrollKey(c.key, c.top, 67), c.expected);
  }
}

TEST(ScrollTest, TheWindowStaysOnThePageForEveryLength) {
  for (int length = 0; length <= 255; ++length) {
    // Pages shorter than 17 lines allow only top 0, so every key must keep them there.
    const int last_top = std::max(0, length - 17);
    for (int top = 0; top <= last_top; ++top) {
      for (std::uint8_t key : {kUp, kDown, kPageUp, kPageDown, kHome, kEnd}) {
        const int next = ApplyScrollKey(key, static_cast<std::int16_t>(top), static_cast<std::uint8_t>(length));
        ASSERT_GE(next, 0) << length << " " << top << " " << int{key};
        ASSERT_LE(next, last_top) << length << " " << top << " " << int{key};
      }
    }
    // End shows the last line on row 24.
    EXPECT_EQ(ApplyScrollKey(kEnd, 0, static_cast<std::uint8_t>(length)), last_top);
  }
}

TEST(PercentageTest, LastLineOverPageLength) {
  struct Case {
    int last_line, length, percent;
  };
  // The percentage is last_line * 100 / length rounded to the nearest whole number, with halves
  // rounding up: 17 / 40 gives 42.5, so 43, and 18 / 255 gives 7.06, so 7. A last line beyond the
  // length, or a length of 0, gives 100.
  for (const Case c : {Case{17, 164, 10}, Case{164, 164, 100}, Case{17, 25, 68}, Case{17, 67, 25},
                       Case{17, 10, 100}, Case{17, 1, 100}, Case{17, 0, 100}, Case{17, 40, 43},
                       Case{35, 56, 63}, Case{17, 34, 50}, Case{18, 255, 7}}) {
    SCOPED_TRACE(std::to_string(c.last_line) + "/" + std::to_string(c.length));
    EXPECT_EQ(PagePercentage(c.last_line, c.length), c.percent);
  }
}

class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest() : machine_(TestConfig(dir_.path())) { machine_.console().Init(); }
  IssueDir dir_;
  Machine machine_;
};

TEST_F(ViewerTest, PageIndicator) {
  struct Case {
    std::uint8_t length;
    std::int16_t top;
    std::string_view row;  // columns 1-14 of row 7
  };
  // The first field is top + 17: 017 at top 0, and 164 at top 147. A length of 25 shows as "025",
  // but 5 and 0 show as "05" and "00", which moves the rest of the row one column left. The
  // percentage sits right-aligned before the " %".
  for (const Case c : {Case{164, 0, "017 164   10 %"}, Case{164, 147, "164 164  100 %"},
                       Case{25, 0, "017 025   68 %"}, Case{5, 0, "017 05   100 %"},
                       Case{0, 0, "017 00   100 %"}, Case{100, 83, "100 100  100 %"}}) {
    SCOPED_TRACE(std::string(c.row));
    machine_.console().ClearScreen();
    DrawPageIndicator(machine_, c.length, c.top);
    EXPECT_EQ(ScreenText(machine_, 1, 7, static_cast<int>(c.row.size())), c.row);
    EXPECT_EQ(AttributeAt(machine_, 1, 7) & 0x0F, 11);
    EXPECT_EQ(AttributeAt(machine_, 5, 7) & 0x0F, 11);
    // Columns 1 and 5 (the two numbers) have foreground 11, and columns 12 and 14 have foreground
    // 3. Afterwards the console's own text attribute is back to foreground 7.
    EXPECT_EQ(AttributeAt(machine_, 12, 7) & 0x0F, 3);
    EXPECT_EQ(AttributeAt(machine_, 14, 7) & 0x0F, 3);
    EXPECT_EQ(Cursor(machine_), (CursorPosition{13, 7}));
    EXPECT_EQ(machine_.console().text_attr() & 0x0F, 7);
  }
}

TEST_F(ViewerTest, WindowShowsLinesAndBlanksPastTheEnd) {
  // A fixture page of 20 lines, line k made of character 'a' + k in
  // attribute k + 1.
  std::vector<std::uint8_t> cells;
  for (int line = 0; line < 20; ++line) {
    for (int column = 0; column < 80; ++column) {
      cells.push_back(static_cast<std::uint8_t>('a' + line));
      cells.push_back(static_cast<std::uint8_t>(line + 1));
    }
  }
  ViewerState state;
  const std::string blank_line = [] {
    std::string s;
    for (int i = 0; i < 80; ++i) s += std::string{' ', '\0'};
    return s;
  }();
  // With no image in `state`, rows 8 to 24 are filled with blank cells: a space with attribute 0.
  ShowArticleWindow(machine_, state, 0, 17);
  for (int row = 8; row <= 24; ++row) EXPECT_EQ(RowCells(machine_, row), blank_line) << row;

  state.ViewImage = ArticleImage{cells, 20};
  const std::string row25 = RowCells(machine_, 25);
  ShowArticleWindow(machine_, state, 10, 17);
  for (int row = 8; row <= 17; ++row) {
    EXPECT_EQ(CharacterAt(machine_, 1, row), 'a' + 10 + row - 8);
    EXPECT_EQ(AttributeAt(machine_, 80, row), 10 + row - 8 + 1);
  }
  for (int row = 18; row <= 24; ++row) EXPECT_EQ(RowCells(machine_, row), blank_line) << row;
  EXPECT_EQ(RowCells(machine_, 25), row25);
}

// Line n of an image is bytes n * 160 to n * 160 + 159.
std::string PageLine(const ArticleImage& image, int line) {
  const auto bytes = image.cells.subspan(static_cast<std::size_t>(line) * 160, 160);
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(ViewerTest, ScrollsAPageWithTheKeysAndClosesOnAnExtendedEsc) {
  const auto page = ArticleCatalogue("packs", 14);
  ASSERT_TRUE(page);
  ViewerState state;
  ScriptHost host;
  auto expect_top = [&](int top, std::string_view indicator) {
    // `state` and `page` are captured by reference and read only when the check runs. `indicator`
    // points to a literal.
    return [&, top, indicator](Machine& m) {
      EXPECT_EQ(state.ViewTopLine, top);
      EXPECT_EQ(RowCells(m, 8), PageLine(*page, top));
      EXPECT_EQ(RowCells(m, 24), PageLine(*page, top + 16));
      EXPECT_EQ(ScreenText(m, 1, 7, 3), indicator.substr(0, 3));
      // The indicator is the first three columns plus columns 10 to 14 with no space between them,
      // so "164100 %" is "164" followed by "100 %".
      EXPECT_EQ(ScreenText(m, 10, 7, 5), indicator.substr(3));
      EXPECT_EQ(Cursor(m), (CursorPosition{13, 7}));
    };
  };
  host.Then(expect_top(0, "017 10 %"))
      .Char('Q').Then(expect_top(17, "034 21 %"))
      .Char('q').Then(expect_top(17, "034 21 %"))
      .Press(keys::kPgDn).Then(expect_top(34, "051 31 %"))
      .Press(keys::kDown).Char('P').Then(expect_top(36, "053 32 %"))
      .Press(keys::kUp).Then(expect_top(35, "052 32 %"))
      .Char('H').Then(expect_top(34, "051 31 %"))
      .Press(keys::kPgUp).Char('I').Then(expect_top(0, "017 10 %"))
      .Press(keys::kEnd).Then(expect_top(147, "164100 %"))
      .Press(keys::kHome).Then(expect_top(0, "017 10 %"))
      .Char('O').Then(expect_top(147, "164100 %"))
      .Char('G').Then(expect_top(0, "017 10 %"))
      .Press(0x1B00);  // an extended key whose scan code is 27
  const int code = RunWith(machine_, host, [&](Machine& m) {
    ViewArticle(m, state, 164, "packs", "a title", "an author", 14);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ScreenText(machine_, 65, 1, 9), "an author");
  // The author's foreground is 15.
  EXPECT_EQ(AttributeAt(machine_, 65, 1) & 0x0F, 15);
  EXPECT_EQ(ScreenText(machine_, 65, 2, 7), "a title");
}

TEST_F(ViewerTest, HeaderTextsRunOnIntoTheNextRow) {
  ViewerState state;
  ScriptHost host;
  // The extended key with scan code 13 closes the viewer.
  host.Press(0x0D00);  // an extended key whose scan code is 13
  const int code = RunWith(machine_, host, [&](Machine& m) {
    ViewArticle(m, state, 25, "intro", "a title of twenty ch", "an author of twenty!", 3);
  });
  EXPECT_EQ(code, 0);
  // Both header texts are 20 characters from column 65, so only 16 fit on their row and the last 4
  // run on into column 1 of the next row.
  EXPECT_EQ(ScreenText(machine_, 65, 1, 16), "an author of twe");
  EXPECT_EQ(ScreenText(machine_, 65, 2, 16), "a title of twent");
  EXPECT_EQ(ScreenText(machine_, 1, 3, 4), "y ch");
  // The author's overflow at the start of row 2 stays where the title did
  // not write.
  EXPECT_EQ(ScreenText(machine_, 1, 2, 4), "nty!");
}

TEST_F(ViewerTest, KeepsTheLastPageWhenTheCatalogueHasNone) {
  ViewerState state;
  ScriptHost host;
  const std::string blank_line = [] {
    std::string s;
    for (int i = 0; i < 80; ++i) s += std::string{' ', '\0'};
    return s;
  }();
  const auto first = ArticleCatalogue("arti", 2);
  ASSERT_TRUE(first);
  host.Then([&](Machine& m) { EXPECT_EQ(RowCells(m, 8), blank_line); })
      .Press(keys::kEsc)
      .Then([&](Machine& m) { EXPECT_EQ(RowCells(m, 8), PageLine(*first, 0)); })
      .Press(keys::kEsc)
      .Then([&](Machine& m) { EXPECT_EQ(RowCells(m, 9), PageLine(*first, 1)); })
      .Press(keys::kEsc);
  const int code = RunWith(machine_, host, [&](Machine& m) {
    // ViewerState keeps the last page shown. Before any page there is nothing to keep, so row 8 is
    // blank. A tag with no catalogue page leaves the window unchanged.
    ViewArticle(m, state, 30, "none", "t", "a", 1);  // nothing selected yet
    ViewArticle(m, state, 63, "arti", "t", "a", 2);
    ViewArticle(m, state, 63, "arti", "t", "a", 5);  // no page: arti 2 stays
  });
  EXPECT_EQ(code, 0);
}

TEST_F(ViewerTest, TallIntroPagesSkipTheirHeader) {
  const EmbeddedArt& tall = EmbeddedArticles()[0];
  auto picture_row = [&](int row) {
    // The picture rows of this embedded file start after its first 6 bytes, at 160 bytes per row.
    const auto bytes = tall.file.subspan(6 + static_cast<std::size_t>(row) * 160, 160);
    return std::string(bytes.begin(), bytes.end());
  };
  ViewerState state;
  ScriptHost host;
  host.Then([&](Machine& m) { EXPECT_EQ(RowCells(m, 8), picture_row(0)); })
      .Press(keys::kEnd)
      .Then([&](Machine& m) {
        // With 43 lines, End gives top 43 - 17 = 26, which puts picture row 42 on screen row 24
        // and 043 in the indicator.
        EXPECT_EQ(state.ViewTopLine, 26);
        EXPECT_EQ(RowCells(m, 24), picture_row(42));
        EXPECT_EQ(ScreenText(m, 1, 7, 3), "043");
      })
      .Press(keys::kEnter);
  EXPECT_EQ(RunWith(machine_, host, [&](Machine& m) { ViewArticle(m, state, 43, "intro", "t", "a", 1); }), 0);
}

}  // namespace
}  // namespace obelisk::reader::testing
