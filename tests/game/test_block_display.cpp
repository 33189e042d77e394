// The block game's picture in both video modes, and the mode switch around
// a whole game.
#include <gtest/gtest.h>

#include <string>

#include "game/block_game.h"
#include "game/block_game_state.h"
#include "reader/art/catalogue.h"
#include "tests/game/fixture.h"

namespace obelisk::game {
namespace {

using testing::CellAt;
using testing::kBlock;
using testing::kSeed;
using testing::ScreenCell;
using testing::TestConfig;
using testing::TextAt;
using testing::Type;

// A game set up in one of its two video modes.
class BlockDisplay : public ::testing::TestWithParam<std::uint16_t> {
 protected:
  BlockDisplay() : machine_(TestConfig()), game_(machine_, kSeed) {
    game_.SetVesaMode(GetParam());
    game_.InitBlockGame();
  }
  bool graphics() const { return GetParam() == kGraphicsMode; }
  Machine machine_;
  BlockGame game_;
};

TEST_P(BlockDisplay, SetUpPicksThePathAndDrawsTheBackdrop) {
  EXPECT_EQ(game_.state().drawing_path, GetParam());
  EXPECT_EQ(machine_.vga().graphics(), graphics());
  const auto backdrop = reader::ScreenCells(reader::ScreenName::GameScreen);
  // Every cell but the bottom-right one, which the backdrop leaves blank;
  // the picture has not scrolled.
  for (int cell = 0; cell < 80 * 25 - 1; ++cell) {
    const ScreenCell expected{backdrop[static_cast<std::size_t>(cell) * 2],
                              backdrop[static_cast<std::size_t>(cell) * 2 + 1]};
    ASSERT_EQ(CellAt(machine_, cell % 80 + 1, cell / 80 + 1), expected) << cell;
  }
  EXPECT_EQ(TextAt(machine_, 22, 9, 4), "lvl:");
  EXPECT_EQ(TextAt(machine_, 21, 14, 11), "next stone:");
}

TEST_P(BlockDisplay, BoardAndNumbersSitInTheWell) {
  BlockGameState& s = game_.state();
  s.board[0][0] = '3';
  s.board[15][9] = '7';
  s.level = 7;
  s.lines = 12;
  s.score = 12345;
  game_.DrawBoard();
  const ScreenCell block{kBlock, 3}, blank{' ', 3};
  EXPECT_EQ(CellAt(machine_, 35, 5), block);
  EXPECT_EQ(CellAt(machine_, 36, 5), block);
  EXPECT_EQ(CellAt(machine_, 37, 5), blank);
  EXPECT_EQ(CellAt(machine_, 52, 20), blank);
  EXPECT_EQ(CellAt(machine_, 53, 20), block);
  EXPECT_EQ(CellAt(machine_, 54, 20), block);
  // The frame either side of the well is untouched.
  EXPECT_NE(CellAt(machine_, 34, 5).colour, 3);
  EXPECT_NE(CellAt(machine_, 55, 20).colour, 3);
  EXPECT_EQ(TextAt(machine_, 27, 9, 1), "7");
  EXPECT_EQ(TextAt(machine_, 27, 10, 2), "12");
  EXPECT_EQ(TextAt(machine_, 27, 11, 5), "12345");
  EXPECT_EQ(CellAt(machine_, 31, 11).colour, 15);
}

TEST_P(BlockDisplay, PieceIsDrawnAndErasedCellByCell) {
  BlockGameState& s = game_.state();
  s.orientation = 8;  // upright bar: column x + 1
  game_.DrawPiece(5, 1, true);
  for (int row = 5; row <= 8; ++row) {
    EXPECT_EQ(CellAt(machine_, 45, row), (ScreenCell{kBlock, 3})) << row;
    EXPECT_EQ(CellAt(machine_, 46, row), (ScreenCell{kBlock, 3})) << row;
  }
  const ScreenCell beside = CellAt(machine_, 47, 5);
  game_.DrawPiece(5, 1, false);
  for (int row = 5; row <= 8; ++row) EXPECT_EQ(TextAt(machine_, 45, row, 2), "  ") << row;
  EXPECT_EQ(CellAt(machine_, 47, 5), beside);
}

TEST_P(BlockDisplay, PreviewSitsWhereEachPathPutsIt) {
  game_.state().next_shape = 1;  // the lying bar: grid row 3 filled
  game_.DrawNextPiece();
  const int left = graphics() ? 22 : 24;
  const int top = graphics() ? 15 : 16;
  for (int r = 0; r < 4; ++r) {
    for (int column = left; column < left + 8; ++column) {
      const ScreenCell expected{r == 2 ? kBlock : std::uint8_t{' '}, 7};
      EXPECT_EQ(CellAt(machine_, column, top + r), expected) << column << "," << top + r;
    }
  }
  // Just outside the 8 x 4 area the backdrop shows through.
  const auto backdrop = reader::ScreenCells(reader::ScreenName::GameScreen);
  const auto at = static_cast<std::size_t>((top + 4 - 1) * 80 + (left - 1)) * 2;
  EXPECT_EQ(CellAt(machine_, left, top + 4).character, backdrop[at]);
}

// The last landing's cleared rows and points are on the screen when the
// game ends, for the closing key wait to show: here the square spawns onto
// a block of row 2, is merged where it is, fills row 1 and ends the game.
TEST_P(BlockDisplay, FinalLandingReachesTheTally) {
  BlockGameState& s = game_.state();
  s.board[0] = {'1', '1', '1', '1', '1', '0', '0', '1', '1', '1'};
  s.board[1] = {'0', '0', '0', '0', '0', '1', '0', '0', '0', '0'};
  s.next_shape = 2;
  game_.RunBlockGame();
  ASSERT_TRUE(s.game_over);
  ASSERT_EQ(s.score, 100);
  EXPECT_EQ(TextAt(machine_, 27, 10, 1), "1");
  EXPECT_EQ(TextAt(machine_, 27, 11, 3), "100");
  // Row 1 is cleared; the square's lower half stays on row 2.
  EXPECT_EQ(TextAt(machine_, 35, 5, 20), std::string(20, ' '));
  EXPECT_EQ(TextAt(machine_, 35, 6, 20), "          \xDB\xDB\xDB\xDB      ");
}

// Every shape's preview leaves the backdrop's label whole.
TEST_P(BlockDisplay, PreviewLeavesItsLabelWhole) {
  for (int shape = 1; shape <= kShapes; ++shape) {
    SCOPED_TRACE(shape);
    game_.state().next_shape = shape;
    game_.DrawNextPiece();
    EXPECT_EQ(TextAt(machine_, 21, 14, 11), "next stone:");
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, BlockDisplay, ::testing::Values(kTextMode, kGraphicsMode),
                         [](const auto& param_info) { return param_info.param == kGraphicsMode ? "Vesa100h" : "Text3"; });

TEST(BlockDisplayPath, AnyOtherModeDrawsNothing) {
  Machine machine(TestConfig());
  // A display the mode query reports as neither 100h nor 3.
  machine.memory().conventional()[0x400 + bda::kVideoMode] = 0x12;
  BlockGame game(machine, kSeed);
  game.InitBlockGame();
  game.state().board[15].fill('1');
  game.DrawBoard();
  game.DrawNextPiece();
  game.DrawPiece(5, 1, true);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(TextAt(machine, 1, row, 80), std::string(80, ' ')) << row;
}

// Answers the game's closing key wait: looks at the screen, then presses.
class ClosingKeyHost : public Host {
 public:
  explicit ClosingKeyHost(Keystroke key) : key_(key) {}
  void OnKeyWait(Machine& m) override {
    ++waits;
    graphics_while_waiting = m.vga().graphics();
    label_while_waiting = TextAt(m, 22, 9, 4);
    m.keyboard().Push(key_);
  }
  int waits = 0;
  bool graphics_while_waiting = false;
  std::string label_while_waiting;

 private:
  Keystroke key_;
};

TEST(PlayBlockGame, KeepsThePictureUntilAKeyThenRestoresTextMode) {
  for (const Keystroke closing : {testing::Key('x'), keys::kDown}) {
    Machine machine(TestConfig());
    ClosingKeyHost host(closing);
    machine.SetHost(&host);
    Type(machine, {keys::kEsc});
    PlayBlockGame(machine, kSeed);
    EXPECT_EQ(host.waits, 1);
    EXPECT_TRUE(host.graphics_while_waiting);
    EXPECT_EQ(host.label_while_waiting, "lvl:");
    EXPECT_FALSE(machine.vga().graphics());
    EXPECT_EQ(machine.memory().Peek8(bda::kSegment, bda::kVideoMode), 3);
    // The closing key is taken whole: nothing is left for the menu.
    EXPECT_FALSE(machine.console().KeyPressed());
    EXPECT_EQ(TextAt(machine, 22, 9, 4), "    ");
    machine.SetHost(nullptr);
  }
}

// Without the VESA extension mode 100h cannot be set: the game takes the
// text path, copies its backdrop, and closes in text mode 3 again.
TEST(PlayBlockGame, WithoutVesaPlaysInTextMode) {
  MachineConfig config = TestConfig();
  config.vesa = false;
  Machine machine(config);
  ClosingKeyHost host(testing::Key('x'));
  machine.SetHost(&host);
  Type(machine, {keys::kEsc});
  PlayBlockGame(machine, kSeed);
  EXPECT_EQ(host.waits, 1);
  EXPECT_FALSE(host.graphics_while_waiting);
  EXPECT_EQ(host.label_while_waiting, "lvl:");
  EXPECT_EQ(machine.memory().Peek8(bda::kSegment, bda::kVideoMode), 3);
  machine.SetHost(nullptr);
}

}  // namespace
}  // namespace obelisk::game
