// The animated main menu: its keys, the slides, the music and volume keys,
// the volume bar, and the hidden prompt.
#include <gtest/gtest.h>

#include <vector>

#include "reader/art/catalogue.h"
#include "show/main_menu.h"
#include "tests/show/fixture.h"

namespace obelisk::show::testing {
namespace {

// Rest labels indexed by MainChoice, whose values in these tests run 1 to 4; entry 0 is only a
// placeholder so the index can be the choice itself. A label at rest sits at column 62, row 11.
constexpr const char* kRestLabels[] = {"", ". ..intro.. .", ".. artcles ..", ".. reviews ..", ". ..leave.. ."};

// Members are built in declaration order, so issue_ exists before TestConfig(issue_) reads it and
// machine_ exists before fixture_ takes it; reordering the fields would hand the constructors
// unbuilt objects.
class MainMenuTest : public ::testing::Test {
 protected:
  MainMenuTest() : machine_(TestConfig(issue_)), fixture_(machine_) {}

  // Sound and the menu's screen up, then `body`.
  int Run(const std::function<void(Machine&, ShowState&)>& body) {
    // Sound is started before the menu screen goes up, and body runs last, against the fixture's
    // state; the program's result from RunWith is passed back.
    return RunWith(machine_, host_, [&](Machine& m) {
      fixture_.StartSound(m);
      fixture_.MenuUp(m);
      body(m, *fixture_.state);
    });
  }
  ShowState& state() { return *fixture_.state; }

  IssueCopy issue_;
  Machine machine_;
  ShowFixture fixture_;
  ScriptHost host_;
};

TEST_F(MainMenuTest, KeysMoveWrapAndEnd) {
  // Each keystroke is pressed at its own key wait. last_key holds the ASCII code the menu ended
  // on: 13 for Enter, 27 for Esc.
  struct Case {
    const char* what;
    std::vector<Keystroke> keys;  // one a key wait
    std::int16_t choice;
    std::uint8_t last_key;
  };
  const Case cases[] = {
      {"Enter on intro", {keys::kEnter}, 1, 13},
      {"Down", {keys::kDown, keys::kEnter}, 2, 13},
      {"Up on intro wraps to leave", {keys::kUp, keys::kEnter}, 4, 13},
      {"Down on leave wraps to intro", {keys::kUp, keys::kDown, keys::kEnter}, 1, 13},
      {"P and H as letters", {*keys::ForCharacter('P'), *keys::ForCharacter('P'), *keys::ForCharacter('H'),
                              keys::kEnter}, 2, 13},
      {"other keys do nothing",
       {*keys::ForCharacter('h'), *keys::ForCharacter('x'), keys::kLeft, keys::kRight, keys::kPgDn, keys::kEnter},
       1, 13},
      {"Esc keeps the label", {keys::kDown, keys::kDown, keys::kEsc}, 3, 27},
  };
  // Each case builds its own issue, machine and fixture rather than using the test's members, so
  // no choice or key carries over from one case to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IssueCopy issue;
    Machine machine(TestConfig(issue));
    ShowFixture fixture(machine);
    ScriptHost host;
    for (Keystroke k : c.keys) host.Press(k);
    RunWith(machine, host, [&](Machine& m) {
      fixture.StartSound(m);
      fixture.MenuUp(m);
      ShowMainMenu(m, *fixture.state);
    });
    EXPECT_EQ(fixture.state->reader.MainChoice, c.choice);
    EXPECT_EQ(fixture.state->reader.LastKey, c.last_key);
    // The label left at rest names the final choice. In the Esc case two Downs give choice 3, and
    // the reviews label stays up.
    EXPECT_EQ(ScreenText(machine, 62, 11, 13), kRestLabels[c.choice]);
    EXPECT_EQ(AttributeAt(machine, 62, 11), 0x0B);
    EXPECT_EQ(Cursor(machine), (CursorPosition{78, 1}));
  }
}

// What rows 8-14 of the frame show, one entry each time it changes: the row
// of a label, its text and its colour (blank states left out).
struct LabelAt {
  int row;
  std::string text;
  int colour;
  friend bool operator==(const LabelAt&, const LabelAt&) = default;
};

// Rows showing 13 blanks are skipped. An entry is appended only when it differs from the last one,
// so retraces that change nothing add nothing. On Down the old label, in its plain sliding form,
// moves down from row 12 to 14 while the new one enters at row 8 and moves down to 11, where it
// turns 0x0B and gains its dots. Up runs the same in reverse.
TEST_F(MainMenuTest, LabelsSlideThroughTheFrame) {
  std::vector<LabelAt> seen;
  auto record = [&seen](Machine& m) {
    for (int row = 8; row <= 14; ++row) {
      const std::string text = ScreenText(m, 62, row, 13);
      if (text == std::string(13, ' ')) continue;
      const LabelAt at{row, text, AttributeAt(m, 62, row)};
      if (seen.empty() || !(seen.back() == at)) seen.push_back(at);
    }
  };
  // The recorder is installed at the first key wait, before Down is pressed. Each following Then
  // calls record once more, so the frame as it stands at that key wait is included too.
  host_.Then([&](Machine&) { host_.on_retrace = record; }).Press(keys::kDown);
  host_.Then([&](Machine& m) {
         record(m);
         const std::vector<LabelAt> down = {
             {12, "    intro    ", 0x03},  {13, "    intro    ", 0x03},  {14, "    intro    ", 0x03},
             {8, ".. artcles ..", 0x03},  {9, ".. artcles ..", 0x03},  {10, ".. artcles ..", 0x03},
             {11, ".. artcles ..", 0x0B}};
         EXPECT_EQ(seen, down);
         seen.clear();
       })
      .Press(keys::kUp);
  host_.Then([&](Machine& m) {
         record(m);
         const std::vector<LabelAt> up = {
             {10, "   artcles   ", 0x03}, {9, "   artcles   ", 0x03},  {8, "   artcles   ", 0x03},
             {14, ". ..intro.. .", 0x03}, {13, ". ..intro.. .", 0x03}, {12, ". ..intro.. .", 0x03},
             {11, ". ..intro.. .", 0x0B}};
         EXPECT_EQ(seen, up);
       })
      .Press(keys::kEsc);
  Run([](Machine& m, ShowState& s) { ShowMainMenu(m, s); });
  // Three key waits: Down, Up and Esc.
  EXPECT_EQ(host_.key_waits(), 3);
}

// Keys typed while a label slides are read next; keys waiting behind an
// accepted key are dropped.
TEST_F(MainMenuTest, KeysBehindAnAcceptedKeyAreDropped) {
  // All three Downs are queued at a single key wait. Only the first moves the menu and the two
  // behind it are dropped, so Enter confirms choice 2, not 4.
  host_.Type({keys::kDown, keys::kDown, keys::kDown}).Press(keys::kEnter);
  Run([](Machine& m, ShowState& s) { ShowMainMenu(m, s); });
  EXPECT_EQ(state().reader.MainChoice, 2);
}

TEST_F(MainMenuTest, MusicKeysSwitchTheModuleAndTheMarks) {
  const SoundKit& kit = machine_.kit();
  // Row 9 holds the play mark (0x10) at column 14 and the stop mark (0xFE) at column 34. Their
  // inks swap with the state: 10 and 4 while playing, 2 and 12 while stopped.
  auto marks = [](Machine& m, std::uint8_t play, std::uint8_t stop) {
    EXPECT_EQ(CharacterAt(m, 14, 9), 0x10);
    EXPECT_EQ(AttributeAt(m, 14, 9), play);
    EXPECT_EQ(CharacterAt(m, 34, 9), 0xFE);
    EXPECT_EQ(AttributeAt(m, 34, 9), stop);
  };
  // The playing module is saved so the check after 'p' can tell that the same music object is
  // still in use and nothing was restarted.
  const KitMusic* playing = nullptr;
  host_.Then([&](Machine& m) {
         marks(m, 10, 4);
         playing = kit.music();
         ASSERT_NE(playing, nullptr);
       })
      .Char('p');
  host_.Then([&](Machine& m) {
         SCOPED_TRACE("'p' while it plays only redraws");
         marks(m, 10, 4);
         EXPECT_EQ(kit.music(), playing);
         EXPECT_EQ(state().MusicOn, 1);
       })
      .Char('s');
  host_.Then([&](Machine& m) {
         marks(m, 2, 12);
         EXPECT_EQ(kit.music(), nullptr);
         EXPECT_EQ(state().MusicOn, 0);
       })
      .Char('s');
  host_.Then([&](Machine& m) {
         marks(m, 2, 12);
         EXPECT_EQ(state().MusicOn, 0);
       })
      .Char('p');
  host_.Then([&](Machine& m) {
         SCOPED_TRACE("'p' starts the module from its beginning");
         marks(m, 10, 4);
         ASSERT_NE(kit.music(), nullptr);
         EXPECT_EQ(kit.music()->order(), 0);
         EXPECT_EQ(state().MusicOn, 1);
       })
      .Press(keys::kEnter);
  // The module is started before the menu so it has moved on from its start. The later order() of
  // 0 therefore shows that 'p' restarted it.
  Run([](Machine& m, ShowState& s) {
    // The module has played a while before the menu.
    m.kit().PlayMusic(*s.MusicModule);
    ShowMainMenu(m, s);
  });
}

TEST_F(MainMenuTest, VolumeBarCells) {
  struct Case {
    std::int16_t volume;
    int lit;
  };
  // Lit cells come to volume / 15, rounded down, at most 15. So 14 lights 0 cells, 100 lights 6,
  // 224 lights 14, 225 lights 15, and 240 reaches the cap of 15. The bar spans columns 17 to 31 of
  // row 9: lit cells are character 196 in 0x0B, unlit ones '-' in 0x03.
  Run([](Machine& m, ShowState& s) {
    for (const Case c : {Case{0, 0}, Case{14, 0}, Case{15, 1}, Case{100, 6}, Case{220, 14}, Case{224, 14},
                         Case{225, 15}, Case{240, 15}, Case{255, 15}}) {
      SCOPED_TRACE(c.volume);
      s.Volume = c.volume;
      ApplyVolume(m, s);
      EXPECT_EQ(m.kit().music_volume(), c.volume);
      for (int cell = 0; cell < 15; ++cell) {
        const bool lit = cell < c.lit;
        EXPECT_EQ(CharacterAt(m, 17 + cell, 9), lit ? 196 : '-') << cell;
        EXPECT_EQ(AttributeAt(m, 17 + cell, 9), lit ? 0x0B : 0x03) << cell;
      }
    }
  });
}

// The kit is set to 3 first, so the check can show that ']' at 255 still sends 255 to the kit even
// though Volume stays the same.
TEST_F(MainMenuTest, VolumeKeysStepByFiveAndAlwaysTellTheKit) {
  host_.Then([&](Machine& m) { m.kit().SetMusicVolume(3); }).Char(']');
  host_.Then([&](Machine& m) {
    SCOPED_TRACE("']' at 255");
    EXPECT_EQ(state().Volume, 255);
    EXPECT_EQ(m.kit().music_volume(), 255);
  });
  // Three steps of 5 take 255 to 240. That lights all 15 cells, up to column 31.
  for (int i = 0; i < 3; ++i) host_.Char('[');
  host_.Then([&](Machine& m) {
    EXPECT_EQ(state().Volume, 240);
    EXPECT_EQ(m.kit().music_volume(), 240);
    EXPECT_EQ(CharacterAt(m, 31, 9), 196);
  });
  // Four more steps reach 220, which lights 14 cells: column 30 lights and column 31 goes out.
  for (int i = 0; i < 4; ++i) host_.Char('[');
  host_.Then([&](Machine& m) {
    EXPECT_EQ(state().Volume, 220);
    EXPECT_EQ(CharacterAt(m, 30, 9), 196);
    EXPECT_EQ(CharacterAt(m, 31, 9), '-');
  });
  // 44 steps of 5 take 220 exactly to 0. The next '[' at 0 has to set the kit again after it is
  // reset to 3.
  for (int i = 0; i < 44; ++i) host_.Char('[');
  host_.Then([&](Machine& m) {
         EXPECT_EQ(state().Volume, 0);
         m.kit().SetMusicVolume(3);
       })
      .Char('[');
  host_.Then([&](Machine& m) {
         SCOPED_TRACE("'[' at 0");
         EXPECT_EQ(state().Volume, 0);
         EXPECT_EQ(m.kit().music_volume(), 0);
       })
      .Char(']');
  host_.Then([&](Machine&) { EXPECT_EQ(state().Volume, 5); }).Press(keys::kEsc);
  Run([](Machine& m, ShowState& s) { ShowMainMenu(m, s); });
}

// The cases are a prefix of the word, the word in upper case, and nothing typed. Each one returns
// to the intro choice, even though Down had moved to articles before Tab.
TEST_F(MainMenuTest, HiddenPromptWithAWrongWordReturnsToIntro) {
  for (const char* word : {"thistl", "THISTLE", ""}) {
    SCOPED_TRACE(std::string("word \"") + word + "\"");
    IssueCopy issue;
    Machine machine(TestConfig(issue));
    ShowFixture fixture(machine);
    ScriptHost host;
    host.Press(keys::kDown).Press(keys::kTab);
    host.Then([&](Machine& m) {
      EXPECT_EQ(fixture.tick->VuEnabled, 0);
      EXPECT_EQ(Screen(m), Cells(reader::ScreenCells(reader::ScreenName::ShowScreen7)));
      EXPECT_EQ(Cursor(m), (CursorPosition{28, 16}));
    });
    host.Text(word).Press(keys::kEnter);
    host.Then([&](Machine& m) {
          EXPECT_EQ(fixture.tick->VuEnabled, 1);
          EXPECT_EQ(ScreenText(m, 62, 11, 13), ". ..intro.. .");
          // The indicator and the bar show the backdrop's own cells.
          const auto backdrop = reader::ScreenCells(reader::ScreenName::ShowScreen4);
          // Row 9 at columns 14, 17, 31 and 34 (the play mark, both ends of the bar, and the stop
          // mark) must match ShowScreen4's own cells. The offset 8 * 80 counts row 9 from zero.
          for (int column : {14, 17, 31, 34}) {
            const auto at = static_cast<std::size_t>((8 * 80 + column - 1) * 2);
            EXPECT_EQ(CharacterAt(m, column, 9), backdrop[at]) << column;
            EXPECT_EQ(AttributeAt(m, column, 9), backdrop[at + 1]) << column;
          }
        })
        .Press(keys::kEnter);
    RunWith(machine, host, [&](Machine& m) {
      fixture.StartSound(m);
      fixture.MenuUp(m);
      ShowMainMenu(m, *fixture.state);
    });
    EXPECT_EQ(fixture.state->reader.MainChoice, 1);
  }
}

}  // namespace
}  // namespace obelisk::show::testing
