// The whole plain mode walked with the keys, the screen checked at every
// step: main menu, the three sections, the longest list to its end and
// back, an article scrolled with every key, and out again. Only the areas
// the code writes are compared as text; everywhere else the screen must
// hold the embedded picture unchanged.
#include <gtest/gtest.h>

#include "reader/art/catalogue.h"
#include "reader/issue_index.h"
#include "reader/startup.h"
#include "tests/reader/fixture.h"

namespace obelisk::reader::testing {
namespace {

// One run of `length` cells on a single row, starting at `column`, counted from 1 like the screen
// helpers. A run covers columns column to column + length - 1, so {62, 8, 13} covers 62 to 74 of
// row 8.
struct Area {
  int column, row, length;
};

// Blank as the pictures keep their free areas: a blank, or a character 0.
bool IsBlank(std::uint8_t c) { return c == ' ' || c == 0; }

// Before each test the fixture writes the issue index into `dir_`. The lambda gives IndexFile each
// entry's line count, taken from the catalogue page's `lines`. That makes the totals in the viewer
// indicator, such as 164 for packs 14, match the page that is drawn.
class PlainWalkTest : public ::testing::Test {
 protected:
  PlainWalkTest() {
    dir_.Write(std::string(kIssueIndexName), IndexFile([](std::string_view tag, int n) {
                 return ArticleCatalogue(tag, n)->lines;
               }));
  }

  // Every cell outside `written` holds the picture's cell.
  static void ExpectPictureAround(Machine& m, ScreenName name, std::initializer_list<Area> written) {
    // The picture is stored row by row as character and attribute byte pairs covering 80 by 25
    // cells.
    const auto cells = ScreenCells(name);
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        bool inside = false;
        for (const Area& a : written) {
          // The column range is half-open: a cell is exempt when a.column <= column < a.column +
          // a.length.
          inside |= row == a.row && column >= a.column && column < a.column + a.length;
        }
        if (inside) continue;
        // This is the byte offset of the cell's character, with the attribute in the next byte.
        // For example, column 3 of row 2 gives ((1 * 80) + 2) * 2 = 164, so the attribute is at
        // 165.
        const auto at = static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2);
        // An ASSERT leaves this helper at the first cell that differs, so one bad screen gives one
        // message instead of up to 2000.
        ASSERT_EQ(CharacterAt(m, column, row), cells[at]) << column << "," << row;
        ASSERT_EQ(AttributeAt(m, column, row), cells[at + 1]) << column << "," << row;
      }
    }
  }

  // Builds a check for ScriptHost::Then that `label` is the selected item on row 11. The
  // string_view is captured by value; the callers pass literals, which outlive the script.
  static std::function<void(Machine&)> MainMenu(std::string_view label) {
    return [label](Machine& m) {
      SCOPED_TRACE(std::string("main menu on ") + std::string(label));
      EXPECT_EQ(ScreenText(m, 62, 11, 13), label);
      for (int row = 8; row <= 14; ++row) {
        // The `row != 11` condition skips the selected row, which is compared as text above. The
        // other six rows of the 13-column menu box must be blank.
        for (int column = 62; row != 11 && column <= 74; ++column) {
          EXPECT_TRUE(IsBlank(CharacterAt(m, column, row))) << column << "," << row;
        }
      }
      // Only the foreground nibble of the selected item's attribute is checked.
      EXPECT_EQ(AttributeAt(m, 62, 11) & 0x0F, 11);
      EXPECT_EQ(Cursor(m), (CursorPosition{78, 1}));
      // Inside the seven 13-cell menu rows, only the checks above apply. Every other cell,
      // character and attribute, must be exactly as in PlainScreen1.
      ExpectPictureAround(m, ScreenName::PlainScreen1, {{62, 8, 13}, {62, 9, 13}, {62, 10, 13}, {62, 11, 13},
                                                        {62, 12, 13}, {62, 13, 13}, {62, 14, 13}});
    };
  }

  // The list shows five rows, 5 to 9, with the selection always on row 7. Each row shows entry =
  // selection + row - 7. For selection 1, rows 5 and 6 fall on entries -1 and 0 and must be 24
  // blanks, while rows 7 to 9 show entries 1 to 3. `limit` is the number of entries in the
  // section.
  static std::function<void(Machine&)> List(std::string tag, int selection, int limit) {
    return [tag, selection, limit](Machine& m) {
      SCOPED_TRACE(tag + " list on " + std::to_string(selection));
      for (int row = 5; row <= 9; ++row) {
        const int entry = selection + row - 7;
        std::string expected(24, ' ');
        if (entry >= 1 && entry <= limit) {
          const std::string title = tag + " title " + std::to_string(entry);
          // Each row is 24 characters: two opening marks, a two-digit number, 0xFA bytes padding
          // the title to 18, the title, and two closing marks. For "intro title 3" (13 characters)
          // the row is "((03", then 5 fill bytes, the title, and "))". The selected row uses "(("
          // and "))"; the others use ".(" and ").".
          expected = std::string(row == 7 ? "((" : ".(") + (entry < 10 ? "0" : "") + std::to_string(entry) +
                     std::string(18 - title.size(), '\xFA') + title + (row == 7 ? "))" : ").");
        }
        EXPECT_EQ(ScreenText(m, 30, row, 24), expected) << row;
      }
      const std::string about = tag + " about " + std::to_string(selection);
      // The about text is centred at 41 minus half its length. "packs about 14" has 14 characters,
      // so it starts at column 34. Because the area begins at column 4, that means 30 leading
      // blanks and 76 - 34 - 14 = 28 trailing blanks, 72 in all.
      const int start = 41 - static_cast<int>(about.size()) / 2;
      EXPECT_EQ(ScreenText(m, 4, 14, 72), std::string(static_cast<std::size_t>(start - 4), ' ') + about +
                                              std::string(static_cast<std::size_t>(76 - start) - about.size(), ' '));
      EXPECT_EQ(Cursor(m), (CursorPosition{54, 9}));
      ExpectPictureAround(m, ScreenName::PlainScreen2,
                          {{30, 5, 24}, {30, 6, 24}, {30, 7, 24}, {30, 8, 24}, {30, 9, 24}, {4, 14, 72}});
    };
  }

  // Checks the viewer screen: the author and title at column 65 on rows 1 and 2, the page
  // indicator on row 7, and 17 page lines from `top` on rows 8 to 24. The rest is compared with
  // the ViewerFrame picture.
  static std::function<void(Machine&)> Viewer(std::string tag, int entry, int top, std::string indicator) {
    return [tag, entry, top, indicator](Machine& m) {
      SCOPED_TRACE(tag + " page " + std::to_string(entry) + " from line " + std::to_string(top));
      const auto page = ArticleCatalogue(tag, entry);
      const std::string author = tag + " author " + std::to_string(entry);
      const std::string title = tag + " title " + std::to_string(entry);
      EXPECT_EQ(ScreenText(m, 65, 1, static_cast<int>(author.size())), author);
      EXPECT_EQ(ScreenText(m, 65, 2, static_cast<int>(title.size())), title);
      // The three pieces of row 7 are columns 1 to 3 (last visible line), 5 to 7 (total lines) and
      // 10 to 14 (percentage and sign). They are joined with single spaces, so "017 164  10 %"
      // means top 0 on a 164-line page.
      EXPECT_EQ(ScreenText(m, 1, 7, 3) + " " + ScreenText(m, 5, 7, 3) + " " + ScreenText(m, 10, 7, 5), indicator);
      for (int row = 8; row <= 24; ++row) {
        const auto line = page->cells.subspan(static_cast<std::size_t>(top + row - 8) * 160, 160);
        ASSERT_EQ(RowCells(m, row), std::string(line.begin(), line.end())) << row;
      }
      EXPECT_EQ(Cursor(m), (CursorPosition{13, 7}));
      std::initializer_list<Area> written = {
          {65, 1, static_cast<int>(author.size())}, {65, 2, static_cast<int>(title.size())},
          {1, 7, 3}, {5, 7, 3}, {10, 7, 5}};
      std::vector<Area> all(written);
      // Rows 8 to 24 come from the page, so they are exempt from the frame comparison as whole
      // rows.
      for (int row = 8; row <= 24; ++row) all.push_back({1, row, 80});
      const auto cells = ScreenCells(ScreenName::ViewerFrame);
      for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
          bool inside = false;
          for (const Area& a : all) inside |= row == a.row && column >= a.column && column < a.column + a.length;
          if (inside) continue;
          const auto at = static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2);
          // Unlike ExpectPictureAround, only characters are compared with ViewerFrame here;
          // attributes outside the written areas are not checked.
          ASSERT_EQ(CharacterAt(m, column, row), cells[at]) << column << "," << row;
        }
      }
    };
  }

  // The temporary issue directory that TestConfig points the machine at. It holds the index
  // written by the constructor.
  IssueDir dir_;
};

TEST_F(PlainWalkTest, FromTheMainMenuToTheEndScreen) {
  // The " /b" command tail selects the plain mode, as the mode selection test in test_startup.cpp
  // shows.
  Machine machine(TestConfig(dir_.path(), " /b"));
  ScriptHost h;
  // The menu cycles through intro, artcles, reviews and leave. Up from intro wraps to leave, and
  // two Ups from intro reach reviews. Leaving a section with Esc always brings the menu back on
  // intro, even after the articles list.
  h.Then(MainMenu(". ..intro.. ."))
      .Press(keys::kUp).Then(MainMenu(". ..leave.. ."))
      .Press(keys::kDown).Then(MainMenu(". ..intro.. ."))
      .Press(keys::kEnter).Then(List("intro", 1, 4))
      .Press(keys::kDown).Press(keys::kDown).Press(keys::kDown).Then(List("intro", 4, 4))
      .Press(keys::kEsc).Then(MainMenu(". ..intro.. ."))
      .Press(keys::kDown).Then(MainMenu(".. artcles .."))
      .Press(keys::kEnter).Then(List("arti", 1, 4))
      .Press(keys::kEsc).Then(MainMenu(". ..intro.. ."))
      .Press(keys::kDown).Press(keys::kDown).Then(MainMenu(".. reviews .."))
      .Press(keys::kEnter).Then(List("packs", 1, 14));
  // Each Down moves the packs list selection by one, from 2 to 14.
  for (int n = 2; n <= 14; ++n) h.Press(keys::kDown).Then(List("packs", n, 14));
  // Down on the last entry leaves the selection on 14; the list does not wrap.
  h.Press(keys::kDown).Then(List("packs", 14, 14));
  for (int n = 13; n >= 1; --n) h.Press(keys::kUp).Then(List("packs", n, 14));
  // These presses carry no checks; they only bring the selection back to entry 14 before Enter.
  for (int n = 2; n <= 14; ++n) h.Press(keys::kDown);
  // In the viewer, Down and 'P' move one line forward, and Up and 'H' one line back. PgDn and 'Q'
  // move 17 lines forward, PgUp and 'I' 17 back. End and 'O' go to 147 = 164 - 17, and Home and
  // 'G' go to 0. Esc and Enter both return to the list on the same entry. Entry 13 has 60 lines,
  // so 17 * 100 / 60 = 28.3 gives 28 %.
  h.Press(keys::kEnter).Then(Viewer("packs", 14, 0, "017 164  10 %"))
      .Press(keys::kDown).Then(Viewer("packs", 14, 1, "018 164  11 %"))
      .Char('P').Then(Viewer("packs", 14, 2, "019 164  12 %"))
      .Press(keys::kUp).Then(Viewer("packs", 14, 1, "018 164  11 %"))
      .Char('H').Then(Viewer("packs", 14, 0, "017 164  10 %"))
      .Press(keys::kPgDn).Then(Viewer("packs", 14, 17, "034 164  21 %"))
      .Char('Q').Then(Viewer("packs", 14, 34, "051 164  31 %"))
      .Press(keys::kPgUp).Then(Viewer("packs", 14, 17, "034 164  21 %"))
      .Char('I').Then(Viewer("packs", 14, 0, "017 164  10 %"))
      .Press(keys::kEnd).Then(Viewer("packs", 14, 147, "164 164 100 %"))
      .Press(keys::kDown).Then(Viewer("packs", 14, 147, "164 164 100 %"))
      .Press(keys::kHome).Then(Viewer("packs", 14, 0, "017 164  10 %"))
      .Char('O').Then(Viewer("packs", 14, 147, "164 164 100 %"))
      .Char('G').Then(Viewer("packs", 14, 0, "017 164  10 %"))
      .Press(keys::kEsc).Then(List("packs", 14, 14))
      .Press(keys::kUp).Press(keys::kEnter).Then(Viewer("packs", 13, 0, "017 060  28 %"))
      .Press(keys::kEnter).Then(List("packs", 13, 14))
      .Press(keys::kEsc).Then(MainMenu(". ..intro.. ."))
      .Press(keys::kUp).Press(keys::kUp).Then(MainMenu(".. reviews .."))
      .Press(keys::kEnter).Then(List("packs", 1, 14))
      .Press(keys::kEsc).Then(MainMenu(". ..intro.. ."))
      .Press(keys::kEsc);
  // The final Esc at the menu ends the program with code 0. The whole PlainScreen3 picture must
  // then be at the start of text memory.
  ASSERT_EQ(RunWith(machine, h, [](Machine& m) { MagazineMain(m); }), 0);
  const auto end = ScreenCells(ScreenName::PlainScreen3);
  EXPECT_TRUE(std::equal(end.begin(), end.end(), machine.vga().text().begin()));
  EXPECT_EQ(Cursor(machine), (CursorPosition{1, 24}));
}

// Up from intro selects leave. Enter on it ends the program with the same screen and cursor as
// Esc.
TEST_F(PlainWalkTest, LeaveEndsLikeEsc) {
  Machine machine(TestConfig(dir_.path(), " /b"));
  ScriptHost h;
  h.Press(keys::kUp).Press(keys::kEnter);
  ASSERT_EQ(RunWith(machine, h, [](Machine& m) { MagazineMain(m); }), 0);
  const auto end = ScreenCells(ScreenName::PlainScreen3);
  EXPECT_TRUE(std::equal(end.begin(), end.end(), machine.vga().text().begin()));
  EXPECT_EQ(Cursor(machine), (CursorPosition{1, 24}));
}

}  // namespace
}  // namespace obelisk::reader::testing
