// The block game's rules on a text-mode screen: spawning, keys, turning,
// landing, clearing rows, scoring, the level and the fall wait.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/block_game_state.h"
#include "tests/game/fixture.h"

namespace obelisk::game {
namespace {

using testing::FillFromBottom;
using testing::GameRig;
using testing::Key;
using testing::kSeed;
using testing::RowText;
using testing::Type;

// Copies the first 4000 bytes of text memory, 80 x 25 cells of character plus attribute, so a test
// can prove a call left the whole screen unchanged.
std::vector<std::uint8_t> TextMemory(Machine& m) {
  return {m.vga().text().begin(), m.vga().text().begin() + 4000};
}

// Set-up empties the board and zeroes the counters. Reseeding the console with kSeed replays the
// draws: the first draw is the shape set up as next, which the spawn then uses as its orientation,
// and the second draw becomes the new preview.
TEST(BlockRules, FreshGameSpawnsTheSetUpShapeAndDrawsTheNextOne) {
  GameRig rig;
  for (int r = 1; r <= kBoardRows; ++r) EXPECT_EQ(RowText(rig.s(), r), "0000000000");
  EXPECT_EQ(rig.s().level, 0);
  EXPECT_EQ(rig.s().lines, 0);
  EXPECT_EQ(rig.s().score, 0);
  const int first = rig.s().next_shape;

  // An Esc typed ahead ends the game right after the first spawn, so the run returns without any
  // fall wait.
  Type(rig.machine, {keys::kEsc});
  rig.game.RunBlockGame();

  Console& console = rig.machine.console();
  console.SetRandSeed(kSeed);
  EXPECT_EQ(first, console.Random(7) + 1);
  EXPECT_EQ(rig.s().orientation, first);
  EXPECT_EQ(rig.s().next_shape, console.Random(7) + 1);
  EXPECT_TRUE(rig.s().game_over);
}

// Shape 1 from its spawn place, after the keys, merged by a final Esc.
TEST(BlockRules, BarSpawnsLyingOnRowOneAndTurnsOntoColumnSix) {
  // Each case starts a fresh rig with the lying bar (shape 1) as the next shape. Its keys run and
  // a final Esc merges the piece, so the board rows show where it stood.
  struct Case {
    std::vector<Keystroke> keys;
    std::array<const char*, 4> rows;  // board rows 1-4 after the Esc
    std::int32_t score;
  };
  // The lying bar spawns over columns 5-8 of row 1. One Up stands it on column 6 over rows 1-4,
  // and a second Up lays it back down. Two Downs move it to row 3 and earn 2 points.
  const std::vector<Case> cases = {
      {{keys::kEsc}, {"0000111100", "0000000000", "0000000000", "0000000000"}, 0},
      {{keys::kUp, keys::kEsc}, {"0000010000", "0000010000", "0000010000", "0000010000"}, 0},
      {{keys::kUp, keys::kUp, keys::kEsc}, {"0000111100", "0000000000", "0000000000", "0000000000"}, 0},
      // Down moves a row and earns a point a row; Esc merges where it is.
      {{keys::kDown, keys::kDown, keys::kEsc}, {"0000000000", "0000000000", "0000111100", "0000000000"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size());
    GameRig rig;
    rig.s().next_shape = 1;
    for (const Keystroke k : c.keys) rig.machine.keyboard().Push(k);
    rig.game.RunBlockGame();
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(RowText(rig.s(), r), c.rows[static_cast<std::size_t>(r - 1)]) << r;
    EXPECT_EQ(rig.s().score, c.score);
    EXPECT_TRUE(rig.s().game_over);
  }
}

// Collision is preset to true so the test can see RotatePiece clear it. A refused turn leaves the
// orientation and every byte of text memory as they were.
TEST(BlockRules, RefusedTurnsChangeAndDrawNothing) {
  struct Case {
    const char* what;
    int orientation, x, y;
    const char* blocker_row_2;  // board row 2
    int expected;
  };
  const Case cases[] = {
      {"square never turns", 2, 5, 1, "0000000000", 2},
      {"bar upright at the left wall", 8, 0, 1, "0000000000", 8},
      {"bar upright at the right wall", 8, 9, 1, "0000000000", 8},
      {"bar lying on the floor", 1, 5, 16, "0000000000", 1},
      {"bar lying under a block", 1, 5, 1, "0000010000", 1},
      {"T next to the left wall", 17, 0, 1, "0000000000", 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameRig rig;
    // Row 2 carries a blocker only in the case where the upright bar would need column 6 of rows
    // 1-4.
    std::copy_n(c.blocker_row_2, kBoardColumns, rig.s().board[1].begin());
    rig.s().orientation = c.orientation;
    rig.s().collision = true;
    const auto before = TextMemory(rig.machine);
    rig.game.RotatePiece(c.x, c.y);
    EXPECT_EQ(rig.s().orientation, c.expected);
    EXPECT_FALSE(rig.s().collision);
    EXPECT_EQ(TextMemory(rig.machine), before);
  }
}

// Each case runs a single HandleGameKey from x 5, y 5 with the lying bar. The letters k, m, h and
// p, in either case, act as the arrows with scan codes 4Bh, 4Dh, 48h and 50h. Space turns like Up
// but records 20h, and 'a' is stored as 'A' and moves nothing.
TEST(BlockRules, KeysActByTheirCodeWhetherArrowOrLetter) {
  struct Case {
    Keystroke key;
    int x, y, orientation, drop_points;
    std::uint8_t last_key;
  };
  const Case cases[] = {
      {keys::kLeft, 4, 5, 1, 0, 0x4B},  {Key('k'), 4, 5, 1, 0, 0x4B}, {Key('K'), 4, 5, 1, 0, 0x4B},
      {keys::kRight, 6, 5, 1, 0, 0x4D}, {Key('m'), 6, 5, 1, 0, 0x4D}, {Key('M'), 6, 5, 1, 0, 0x4D},
      {keys::kUp, 5, 5, 8, 0, 0x48},    {Key('h'), 5, 5, 8, 0, 0x48}, {Key('H'), 5, 5, 8, 0, 0x48},
      {keys::kSpace, 5, 5, 8, 0, 0x20}, {keys::kDown, 5, 6, 1, 1, 0x50}, {Key('p'), 5, 6, 1, 1, 0x50},
      {Key('P'), 5, 6, 1, 1, 0x50},     {Key('a'), 5, 5, 1, 0, 'A'},   {keys::kHome, 5, 5, 1, 0, 0x47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    GameRig rig;
    rig.s().orientation = 1;
    rig.s().x = 5;
    rig.s().y = 5;
    Type(rig.machine, {c.key});
    rig.game.HandleGameKey();
    EXPECT_EQ(rig.s().x, c.x);
    EXPECT_EQ(rig.s().y, c.y);
    EXPECT_EQ(rig.s().orientation, c.orientation);
    EXPECT_EQ(rig.s().drop_points, c.drop_points);
    EXPECT_EQ(rig.s().last_key, c.last_key);
    EXPECT_FALSE(rig.s().dropping);
    EXPECT_FALSE(rig.s().game_over);
    // The key is taken from the buffer, not just peeked at.
    EXPECT_FALSE(rig.machine.console().KeyPressed());
  }
}

// The lying bar at x 1 on row 16 is against the left wall and the floor, so Left and Down are both
// refused, and a refused Down earns no drop point.
TEST(BlockRules, MovesIntoWallsBlocksAndFloorAreRefused) {
  GameRig rig;
  BlockGameState& s = rig.s();
  s.orientation = 1;  // lying bar, columns x to x + 3
  s.x = 1;
  s.y = 16;
  Type(rig.machine, {keys::kLeft, keys::kDown});
  rig.game.HandleGameKey();
  rig.game.HandleGameKey();
  EXPECT_EQ(s.x, 1);
  EXPECT_EQ(s.y, 16);
  EXPECT_EQ(s.drop_points, 0);

  // At x 7 the bar covers columns 7-10, so Right would leave the board.
  s.x = 7;
  s.y = 3;
  Type(rig.machine, {keys::kRight});
  rig.game.HandleGameKey();
  EXPECT_EQ(s.x, 7);
  // From x 6 on row 4, Right would reach column 10 of row 4, and Down would reach column 6 of row
  // 5. Both are blocked.
  std::copy_n("0000000001", kBoardColumns, s.board[3].begin());  // row 4
  std::copy_n("0000010000", kBoardColumns, s.board[4].begin());  // row 5
  s.x = 6;
  s.y = 4;
  Type(rig.machine, {keys::kRight, keys::kDown});
  rig.game.HandleGameKey();
  rig.game.HandleGameKey();
  EXPECT_EQ(s.x, 6);
  EXPECT_EQ(s.y, 4);
}

// lines starts at 7, so the check shows that ClearFullRows adds the cleared count to it. The
// bottom-up lists start at row 16, and row 1 is always empty afterwards.
TEST(BlockRules, ClearFullRowsTakesEveryFullRowAndPullsTheRestDown) {
  struct Case {
    const char* what;
    std::vector<std::string_view> bottom_up;
    int cleared;
    std::vector<std::string_view> expected_bottom_up;
  };
  // Any digit counts as filled; a row is full when none of its cells is '0'.
  const std::string_view full = "1234567123";
  const std::vector<Case> cases = {
      {"nothing full", {"1110111111", "0000000001"}, 0, {"1110111111", "0000000001"}},
      {"four at once", {full, full, full, full, "1000000000"}, 4, {"1000000000", "0000000000"}},
      {"two adjacent", {full, full, "0100000000"}, 2, {"0100000000", "0000000000"}},
      {"two apart", {full, "0000011111", full, "0000000002"}, 2, {"0000011111", "0000000002", "0000000000"}},
      {"top row full", {"0000000001", "0000000000", "0000000000", "0000000000", "0000000000", "0000000000",
                        "0000000000", "0000000000", "0000000000", "0000000000", "0000000000", "0000000000",
                        "0000000000", "0000000000", "0000000000", full},
       1, {"0000000001", "0000000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameRig rig;
    rig.s().lines = 7;
    FillFromBottom(rig.s(), c.bottom_up);
    rig.game.ClearFullRows();
    EXPECT_EQ(rig.s().rows_cleared, c.cleared);
    EXPECT_EQ(rig.s().lines, 7 + c.cleared);
    for (std::size_t k = 0; k < c.expected_bottom_up.size(); ++k)
      EXPECT_EQ(RowText(rig.s(), kBoardRows - static_cast<int>(k)), c.expected_bottom_up[k]) << k;
    EXPECT_EQ(RowText(rig.s(), 1), "0000000000");
  }
}

// The score is 100 per row times one more than the level: 4 rows at level 0 give 400. Landing the
// bar in column 6 over rows 13-16 fills all four gap rows, and the 13 drop steps add 13 points.
TEST(BlockRules, FourRowsFromOneLandingScoreFourHundredPerLevelPlusDropPoints) {
  GameRig rig;
  BlockGameState& s = rig.s();
  const std::string_view gap = "1111101111";  // column 6 open
  FillFromBottom(s, {gap, gap, gap, gap});
  s.next_shape = 1;
  // Turn upright onto column 6 at rows 1-4, drop from row 1 to row 13:
  // 13 fall steps while dropping.
  Type(rig.machine, {keys::kUp, keys::kEnter, keys::kEsc});
  rig.game.RunBlockGame();
  EXPECT_EQ(s.lines, 4);
  EXPECT_EQ(s.level, 0);
  EXPECT_EQ(s.score, 400 + 13);
  for (int r = 5; r <= kBoardRows; ++r) EXPECT_EQ(RowText(s, r), "0000000000") << r;
}

// The table fits a level of lines / 10, capped at 21. For example, 209 lines plus 1 gives 210,
// which is level 21. The 220 and 251 cases stay at 21. The row is scored at the old level: level
// 20 gives 100 x 21 = 2100.
TEST(BlockRules, LevelFollowsTheLinesUpToTwentyOne) {
  struct Case {
    std::uint16_t level, lines;
    std::uint16_t expected_level;
    std::int32_t expected_score;
  };
  // One row cleared by a lying bar dropped from row 1 to row 16: 16 drop
  // points, scored at the level before it changes.
  const Case cases[] = {
      {0, 8, 0, 100 + 16},
      {0, 9, 1, 100 + 16},
      {5, 52, 5, 600 + 16},
      {20, 209, 21, 2100 + 16},
      {21, 219, 21, 2200 + 16},
      {21, 250, 21, 2200 + 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    GameRig rig;
    BlockGameState& s = rig.s();
    s.level = c.level;
    s.lines = c.lines;
    FillFromBottom(s, {"1111000011"});
    s.next_shape = 1;
    Type(rig.machine, {keys::kEnter, keys::kEsc});
    rig.game.RunBlockGame();
    EXPECT_EQ(s.lines, c.lines + 1);
    EXPECT_EQ(s.level, c.expected_level);
    EXPECT_EQ(s.score, c.expected_score);
  }
}

// At most one tick passes during the drop, so dropping never waits for a fall. The score of 6
// comes only from drop points, since no row fills.
TEST(BlockRules, EnterDropsWithoutWaitingAndEarnsAPointPerStep) {
  GameRig rig;
  BlockGameState& s = rig.s();
  // The square (columns 6-7) rests on row 8's block with its top at row 6:
  // five rows below its spawn place, six steps while dropping.
  FillFromBottom(s, {"0000000000", "0000000000", "0000000000", "0000000000", "0000000000", "0000000000",
                     "0000000000", "0000000000", "0000010000"});
  s.next_shape = 2;
  Type(rig.machine, {keys::kEnter, keys::kEsc});
  const std::uint32_t ticks_before = rig.machine.bios().TickCount();
  rig.game.RunBlockGame();
  EXPECT_LE(rig.machine.bios().TickCount() - ticks_before, 1u);
  EXPECT_EQ(s.score, 6);
  EXPECT_EQ(RowText(s, 6), "0000022000");
  EXPECT_EQ(RowText(s, 7), "0000022000");
}

// Rows 1-4 are blocked except column 10. The bar spawns onto them and overwrites columns 5-8 of
// row 1 where it stands. The score stays 50: there are no drop points, and no row is full while
// column 10 is open.
TEST(BlockRules, APieceSpawnedOntoBlocksIsMergedScoredAndEndsTheGame) {
  GameRig rig;
  BlockGameState& s = rig.s();
  for (int r = 1; r <= 4; ++r) std::copy_n("3333333330", kBoardColumns, s.board[static_cast<std::size_t>(r - 1)].begin());
  s.score = 50;
  s.next_shape = 1;
  const std::uint32_t ticks_before = rig.machine.bios().TickCount();
  rig.game.RunBlockGame();
  EXPECT_LE(rig.machine.bios().TickCount() - ticks_before, 1u);
  EXPECT_TRUE(s.game_over);
  EXPECT_EQ(RowText(s, 1), "3333111130");
  EXPECT_EQ(RowText(s, 2), "3333333330");
  EXPECT_EQ(s.score, 50);
}

// The start values straddle 16-bit word boundaries of the tick count and midnight. The elapsed
// ticks, taken modulo a day, still come to exactly 22.
TEST(BlockRules, WaitFallCountsTicksAcrossTheWordWrapAndMidnight) {
  const std::uint32_t starts[] = {0x12345, 0x1FFF0, 0x2FFFF, kTicksPerDay - 8, kTicksPerDay - 1};
  for (const std::uint32_t start : starts) {
    SCOPED_TRACE(start);
    GameRig rig;
    rig.machine.bios().SetTickCount(start);
    rig.game.WaitFall(22);
    const std::uint32_t end = rig.machine.bios().TickCount();
    EXPECT_EQ((end + kTicksPerDay - start) % kTicksPerDay, 22u);
  }
}

// A wait of zero or less handles exactly one key and returns: one Left moves the bar to x 4, and
// the second Left stays queued. In Now units, 65536 is about one tick, as the next test's schedule
// shows.
TEST(BlockRules, WaitFallOfZeroOrLessChecksForOneKeyAndReturns) {
  for (const std::int16_t ticks : {std::int16_t{0}, std::int16_t{-20}}) {
    GameRig rig;
    rig.s().orientation = 1;
    Type(rig.machine, {keys::kLeft, keys::kLeft});
    const Ticks before = rig.machine.Now();
    rig.game.WaitFall(ticks);
    EXPECT_LT(rig.machine.Now() - before, 65536u);
    EXPECT_EQ(rig.s().x, 4);
    EXPECT_EQ(rig.machine.keyboard().size(), 1u);
  }
}

// A key that arrives about five ticks in cuts the 22-tick wait short for both Enter and Esc.
TEST(BlockRules, WaitFallEndsEarlyOnDropOrEsc) {
  for (const Keystroke key : {keys::kEnter, keys::kEsc}) {
    GameRig rig;
    rig.machine.Schedule(rig.machine.Now() + 5 * 65536, [&] { rig.machine.keyboard().Push(key); });
    const std::uint32_t start = rig.machine.bios().TickCount();
    rig.game.WaitFall(22);
    const std::uint32_t waited = rig.machine.bios().TickCount() - start;
    EXPECT_GE(waited, 4u);
    EXPECT_LE(waited, 6u);
  }
}

}  // namespace
}  // namespace obelisk::game
