// The plain main menu and the entry list.
#include <gtest/gtest.h>

#include <vector>

#include "reader/entry_list.h"
#include "reader/plain_mode.h"
#include "tests/reader/fixture.h"

namespace obelisk::reader::testing {
namespace {

// Keystrokes whose scan byte is 13 or 27 and whose character byte is zero; the menu takes them as
// Enter and Esc.
constexpr Keystroke kScan13 = 0x0D00, kScan27 = 0x1B00;  // extended keys with those scan codes

class MenuTest : public ::testing::Test {
 protected:
  // dir_ is declared before machine_, so its path exists when TestConfig reads it.
  MenuTest() : machine_(TestConfig(dir_.path())) {}

  // Runs the main menu once with the given keys; the exit code.
  int RunMenu(ScriptHost& host) {
    // The screen is cleared first, so MenuColumn sees only what the menu draws.
    return RunWith(machine_, host, [&](Machine& m) {
      m.console().ClearScreen();
      PlainMainMenu(m, state_);
    });
  }
  // What rows 8-14 at column 62 show: "row:label" for each row not blank.
  std::string MenuColumn() {
    // Each row is read 13 wide from column 62; all-blank rows are left out, giving text such as
    // "11:. ..intro.. . ".
    std::string shown;
    for (int row = 8; row <= 14; ++row) {
      const std::string label = ScreenText(machine_, 62, row, 13);
      if (label != std::string(13, ' ')) shown += std::to_string(row) + ":" + label + " ";
    }
    return shown;
  }

  IssueDir dir_;
  Machine machine_;
  ReaderState state_;
};

// The menu starts at choice 1 and wraps at both ends: Up from 1 gives 4 and Down from 4 gives 1.
// Capital 'P' moves down and 'H' moves up, so P, P, H ends on 2, while the lower-case letters and
// other keys are ignored. Enter or Esc ends the menu, with the key in LastKey and the position in
// MainChoice.
TEST_F(MenuTest, KeysMoveAndChoose) {
  struct Case {
    const char* what;
    std::vector<Keystroke> keys;
    std::uint8_t last_key;
    std::int16_t choice;
  };
  const auto ch = [](char c) { return *keys::ForCharacter(c); };
  const Case cases[] = {
      {"Enter on intro", {keys::kEnter}, 13, 1},
      {"Esc on intro", {keys::kEsc}, 27, 1},
      {"Up on intro wraps to leave", {keys::kUp, keys::kEnter}, 13, 4},
      {"Down on leave wraps to intro", {keys::kUp, keys::kDown, keys::kEsc}, 27, 1},
      {"Down twice", {keys::kDown, keys::kDown, keys::kEnter}, 13, 3},
      {"capital P and H", {ch('P'), ch('P'), ch('H'), keys::kEsc}, 27, 2},
      {"ignored keys", {ch('p'), ch('h'), keys::kLeft, keys::kRight, keys::kPgDn, ch('x'), keys::kEsc}, 27, 1},
      {"extended 13 and 27", {keys::kDown, kScan13}, 13, 2},
      {"extended 27", {keys::kUp, kScan27}, 27, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptHost host;
    for (Keystroke k : c.keys) host.Press(k);
    ASSERT_EQ(RunMenu(host), 0);
    EXPECT_EQ(state_.LastKey, c.last_key);
    EXPECT_EQ(state_.MainChoice, c.choice);
  }
}

// The resting label sits on row 11 in colour 11, and the cursor is parked at column 78, row 1.
TEST_F(MenuTest, RestingLabelAndCursor) {
  ScriptHost host;
  host.Then([&](Machine& m) {
        EXPECT_EQ(MenuColumn(), "11:. ..intro.. . ");
        EXPECT_EQ(AttributeAt(m, 62, 11) & 0x0F, 11);
        EXPECT_EQ(Cursor(m), (CursorPosition{78, 1}));
      })
      .Press(keys::kDown)
      .Then([&](Machine& m) {
        EXPECT_EQ(MenuColumn(), "11:.. artcles .. ");
        EXPECT_EQ(AttributeAt(m, 74, 11) & 0x0F, 11);
        EXPECT_EQ(Cursor(m), (CursorPosition{78, 1}));
      })
      .Press(keys::kEsc);
  ASSERT_EQ(RunMenu(host), 0);
}

// Sampling at each retrace records each distinct frame once. The old label moves down rows 12 to
// 14, and the new one enters at row 8 and moves down to row 10 before resting on row 11. Six 30 ms
// waits make 180 ms; the 200 ms bound leaves room for the final frame.
TEST_F(MenuTest, LabelsSlideOneRowEvery30Ms) {
  // Sample the column at every display frame while the labels move.
  std::vector<std::string> seen;
  ScriptHost host;
  host.on_retrace = [&](Machine&) {
    const std::string now = MenuColumn();
    if (!now.empty() && (seen.empty() || seen.back() != now)) seen.push_back(now);
  };
  Ticks pressed = 0, settled = 0;
  host.Then([&](Machine& m) { pressed = m.Now(); })
      .Press(keys::kDown)
      .Then([&](Machine& m) { settled = m.Now(); })
      .Press(keys::kUp)
      .Press(keys::kEsc);
  ASSERT_EQ(RunMenu(host), 0);
  // The old label leaves in cyan as its sliding form; the new one comes in
  // as its resting label, in cyan until it settles on row 11.
  const std::vector<std::string> expected = {
      "12:    intro     ", "13:    intro     ", "14:    intro     ",
      "8:.. artcles .. ", "9:.. artcles .. ", "10:.. artcles .. ",
      "10:   artcles    ", "9:   artcles    ", "8:   artcles    ",
      "14:. ..intro.. . ", "13:. ..intro.. . ", "12:. ..intro.. . ",
  };
  EXPECT_EQ(seen, expected);
  // Six waits of 30 ms a move.
  EXPECT_GE(settled - pressed, TicksFromMs(180));
  EXPECT_LT(settled - pressed, TicksFromMs(200));
}

// The menu flushes the key buffer after a move, so a second Down typed at once is lost and Enter
// picks 2. A Down pressed 50 ms into the slide is kept and moves the menu on to 3.
TEST_F(MenuTest, KeysTypedDuringASlideAreKeptAndKeysBeforeItAreNot) {
  // Two Downs typed at once: the flush after the first drops the second.
  ScriptHost host;
  host.Type({keys::kDown, keys::kDown}).Press(keys::kEnter);
  ASSERT_EQ(RunMenu(host), 0);
  EXPECT_EQ(state_.MainChoice, 2);

  // A Down typed while the label slides is taken by the next key wait.
  ScriptHost sliding;
  sliding
      .Then([&](Machine& m) {
        // Pressed by an event on the machine's clock, not by the script, so it arrives while the
        // label is still sliding.
        m.Schedule(m.Now() + TicksFromMs(50), [&m] { m.bios().PressKey(keys::kDown); });
      })
      .Press(keys::kDown)
      .Then([&](Machine&) { EXPECT_EQ(MenuColumn(), "11:.. reviews .. "); })
      .Press(keys::kEnter);
  ASSERT_EQ(RunMenu(sliding), 0);
  EXPECT_EQ(state_.MainChoice, 3);
}

// Fills on the left up to the width and keeps only the first `width` characters of a longer text;
// an empty text becomes all fill.
TEST(PadLeftTest, FillsOnTheLeftAndCuts) {
  struct Case {
    std::string_view text, padded;
  };
  for (const Case c : {Case{"short", ".............short"}, Case{"exactly eighteen!!", "exactly eighteen!!"},
                       Case{"twenty-five characters ok", "twenty-five charac"}, Case{"", ".................."}}) {
    EXPECT_EQ(PadLeft(c.text, 18, '.'), c.padded);
  }
}

class ListTest : public ::testing::Test {
 protected:
  // Slots 1-14 are filled and SectionLimit is 14, matching the size of the packs section.
  ListTest() : machine_(TestConfig(dir_.path())) {
    for (int n = 1; n <= 14; ++n) {
      index_.EntryTitles[static_cast<std::size_t>(n)] = "title " + std::to_string(n);
      index_.EntryDescriptions[static_cast<std::size_t>(n)] = "about " + std::to_string(n);
    }
    state_.SectionLimit = 14;
  }
  int RunList(ScriptHost& host) {
    return RunWith(machine_, host, [&](Machine& m) {
      m.console().ClearScreen();
      PlainEntryList(m, state_, index_);
    });
  }
  // A list row is 24 characters: two bracket characters, a two-digit number, the title
  // right-aligned in 18 with 0xFA fill, and two closing characters. For example, entry 3 gives
  // "((03", 11 fill bytes, "title 3" and "))".
  static std::string Row(std::string_view open, int entry, std::string_view close) {
    const std::string title = "title " + std::to_string(entry);
    const std::string number = (entry < 10 ? "0" : "") + std::to_string(entry);
    return std::string(open) + number + std::string(18 - title.size(), '\xFA') + title + std::string(close);
  }
  // Rows 5-9 at column 30: the neighbour or highlighted row, or blanks.
  void ExpectWindow(int selection) {
    for (int row = 5; row <= 9; ++row) {
      const int entry = selection + row - 7;
      std::string expected(24, ' ');
      if (entry >= 1 && entry <= state_.SectionLimit) {
        expected = row == 7 ? Row("((", entry, "))") : Row(".(", entry, ").");
      }
      EXPECT_EQ(ScreenText(machine_, 30, row, 24), expected) << "row " << row;
    }
    const std::string about = "about " + std::to_string(selection);
    EXPECT_EQ(ScreenText(machine_, 41 - static_cast<int>(about.size()) / 2, 14, static_cast<int>(about.size())),
              about);
  }

  IssueDir dir_;
  Machine machine_;
  ReaderState state_;
  IssueIndex index_;
};

TEST_F(ListTest, WindowAroundTheHighlight) {
  for (int selection : {1, 2, 3, 8, 13, 14}) {
    SCOPED_TRACE(selection);
    state_.Selection = static_cast<std::int16_t>(selection);
    ScriptHost host;
    host.Then([&](Machine& m) {
          ExpectWindow(selection);
          EXPECT_EQ(Cursor(m), (CursorPosition{54, 9}));
        })
        .Press(keys::kEsc);
    ASSERT_EQ(RunList(host), 0);
    EXPECT_EQ(state_.EntryNumber, selection);
    EXPECT_EQ(state_.LastKey, 27);
  }
}

// Brackets are colour 11, the highlighted number and title 15, neighbour rows 7, and the
// description 15.
TEST_F(ListTest, Colours) {
  state_.Selection = 2;
  ScriptHost host;
  host.Press(keys::kEnter);
  ASSERT_EQ(RunList(host), 0);
  struct Case {
    int column, row;
    std::uint8_t colour;
  };
  for (const Case c : {Case{30, 7, 11}, Case{32, 7, 15}, Case{40, 7, 15}, Case{53, 7, 11}, Case{30, 6, 11},
                       Case{32, 6, 7}, Case{45, 8, 7}, Case{52, 8, 11}, Case{38, 14, 15}}) {
    EXPECT_EQ(AttributeAt(machine_, c.column, c.row) & 0x0F, c.colour) << c.column << "," << c.row;
  }
}

// Up on the first entry and Down on the last leave the highlight in place. 'P' moves down, 'H'
// moves up, and 'h', 'p' and Left are ignored. The extended 13 ends the list with EntryNumber 3
// and LastKey 13.
TEST_F(ListTest, KeysMoveTheHighlightWithinTheSection) {
  state_.Selection = 1;
  state_.SectionLimit = 4;
  ScriptHost host;
  host.Press(keys::kUp)
      .Then([&](Machine&) { ExpectWindow(1); })
      .Press(keys::kDown).Char('P').Press(keys::kDown)
      .Then([&](Machine&) { ExpectWindow(4); })
      .Press(keys::kDown)
      .Then([&](Machine&) { ExpectWindow(4); })
      .Char('H').Char('h').Char('p').Press(keys::kLeft)
      .Then([&](Machine&) { ExpectWindow(3); })
      .Press(kScan13);
  ASSERT_EQ(RunList(host), 0);
  EXPECT_EQ(state_.EntryNumber, 3);
  EXPECT_EQ(state_.LastKey, 13);
}

TEST_F(ListTest, KeysTypedAheadAreDropped) {
  state_.Selection = 1;
  ScriptHost host;
  // Of three Downs typed at once only the first is taken and the rest are flushed, so the
  // highlight ends on 2.
  host.Type({keys::kDown, keys::kDown, keys::kDown})
      .Then([&](Machine&) { ExpectWindow(2); })
      .Press(keys::kEsc);
  ASSERT_EQ(RunList(host), 0);
}

// Each description is written centred with one blank on each side. A 72-character text starts at
// column 5 (41 - 36), and a 78-character one fills columns 2-79. An empty title slot still shows
// its number and all fill. The blank written first covers only columns 4-75.
TEST_F(ListTest, DescriptionsAreCentredAndUnfilledSlotsShowEmpty) {
  index_.EntryDescriptions[1] = std::string(72, 'd');
  index_.EntryDescriptions[2] = std::string(78, 'e');
  index_.EntryTitles[3] = "";
  index_.EntryDescriptions[3] = "";
  state_.Selection = 1;
  ScriptHost host;
  host.Then([&](Machine& m) {
        EXPECT_EQ(ScreenText(m, 4, 14, 74), " " + std::string(72, 'd') + " ");
      })
      .Press(keys::kDown)
      .Then([&](Machine& m) {
        EXPECT_EQ(ScreenText(m, 1, 14, 80), " " + std::string(78, 'e') + " ");
      })
      .Press(keys::kDown)
      .Then([&](Machine& m) {
        EXPECT_EQ(ScreenText(m, 30, 7, 24), "((03" + std::string(18, '\xFA') + "))");
        // The blank covers columns 4-75; a longer description's ends stay.
        EXPECT_EQ(ScreenText(m, 1, 14, 80), " ee" + std::string(72, ' ') + "eeee ");
      })
      .Press(keys::kEsc);
  ASSERT_EQ(RunList(host), 0);
}

}  // namespace
}  // namespace obelisk::reader::testing
