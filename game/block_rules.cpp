// The block game's rules: set-up, the fall of each piece, the keys, turning,
// landing, clearing rows, scoring and the level.
#include <algorithm>
#include <string_view>

#include "game/block_game_state.h"
#include "platform/machine.h"

namespace obelisk::game {

namespace {

struct Orientation {
  std::array<std::string_view, kGridSize> rows;
  int successor;
};

// Orientations 1-7 are the shapes as they spawn, 8-19 their turned forms.
// No orientation has an empty grid row between filled ones, so the top
// filled grid row always lands on the piece's y.
constexpr std::array<Orientation, kOrientations> kPieceTable = {{
    {{"0000", "0000", "1111", "0000"}, 8},
    {{"0220", "0220", "0000", "0000"}, 2},
    {{"0000", "3330", "3000", "0000"}, 9},
    {{"0000", "4440", "0040", "0000"}, 12},
    {{"0000", "0550", "5500", "0000"}, 15},
    {{"0000", "6600", "0660", "0000"}, 16},
    {{"0000", "7770", "0700", "0000"}, 17},
    {{"0100", "0100", "0100", "0100"}, 1},
    {{"3300", "0300", "0300", "0000"}, 10},
    {{"0030", "3330", "0000", "0000"}, 11},
    {{"0300", "0300", "0330", "0000"}, 3},
    {{"0440", "0400", "0400", "0000"}, 13},
    {{"4000", "4440", "0000", "0000"}, 14},
    {{"0400", "0400", "4400", "0000"}, 4},
    {{"5000", "5500", "0500", "0000"}, 5},
    {{"0060", "0660", "0600", "0000"}, 6},
    {{"0700", "0770", "0700", "0000"}, 18},
    {{"0700", "7770", "0000", "0000"}, 19},
    {{"0700", "7700", "0700", "0000"}, 7},
}};

constexpr std::uint8_t kKeyLeft = 0x4B;   // Left arrow's scan code, and 'K'
constexpr std::uint8_t kKeyRight = 0x4D;  // Right arrow, 'M'
constexpr std::uint8_t kKeyUp = 0x48;     // Up arrow, 'H'
constexpr std::uint8_t kKeyDown = 0x50;   // Down arrow, 'P'
constexpr std::uint8_t kKeySpace = 0x20;
constexpr std::uint8_t kKeyEnter = 0x0D;
constexpr std::uint8_t kKeyEsc = 0x1B;

constexpr int kSpawnColumn = 5;
constexpr int kSpawnRow = 1;
constexpr int kLevelCap = 21;
// A landing can fill at most four rows; each scan removes a full row and
// everything it pulls down is looked at again by the next scan.
constexpr int kClearScans = 4;

// Low word of the BIOS tick counter; the BIOS data access costs bus time,
// so a loop that polls it sees the clock move.
std::uint16_t TickWord(Machine& machine) { return machine.memory().Read16(bda::kSegment, bda::kTickCount); }

}  // namespace

BoardRow EmptyRow() {
  BoardRow row;
  row.fill('0');
  return row;
}

int RotationSuccessor(int orientation) {
  return kPieceTable[static_cast<std::size_t>(orientation - 1)].successor;
}

bool RowIsFull(std::string_view row) { return row.find('0') == std::string_view::npos; }

BlockGame::BlockGame(Machine& machine, std::optional<std::uint32_t> seed) : machine_(machine), seed_(seed) {}

void BlockGame::InitBlockGame() {
  Console& console = machine_.console();
  if (seed_) {
    console.SetRandSeed(*seed_);
  } else {
    console.Randomize();
  }
  state_.board.fill(EmptyRow());
  for (std::size_t o = 0; o < kPieceTable.size(); ++o)
    for (std::size_t r = 0; r < kGridSize; ++r)
      std::copy_n(kPieceTable[o].rows[r].begin(), kGridSize, state_.pieces[o][r].begin());
  state_.game_over = false;
  state_.level = 0;
  state_.score = 0;
  state_.lines = 0;
  state_.next_shape = console.Random(kShapes) + 1;
  InitDisplay();
}

void BlockGame::RunBlockGame() {
  BlockGameState& s = state_;
  do {
    DrawBoard();
    s.collision = false;
    s.dropping = false;
    s.orientation = s.next_shape;
    s.next_shape = machine_.console().Random(kShapes) + 1;
    s.x = kSpawnColumn;
    s.y = kSpawnRow;
    s.drop_points = 0;
    DrawNextPiece();
    s.game_over = PieceCollides(kSpawnColumn, kSpawnRow);

    // A piece that collides where it spawns still takes one pass, without
    // waiting, and is merged there.
    do {
      DrawPiece(s.x, s.y, true);
      if (!s.dropping) WaitFall(static_cast<std::int16_t>(22 - 2 * s.level));
      if (s.dropping) ++s.drop_points;
      DrawPiece(s.x, s.y, false);
      ++s.y;
    } while (!PieceCollides(s.x, s.y) && !s.game_over);

    DrawPiece(s.x, s.y - 1, true);
    LandPiece(s.x, s.y - 1);
    ClearFullRows();
    s.score += (s.level + 1) * s.rows_cleared * 100 + s.drop_points;
    if (10 * s.level < s.lines && s.level < kLevelCap) s.level = static_cast<std::uint16_t>(s.lines / 10);
  } while (!s.game_over && s.last_key != kKeyEsc);
  // The board and tally are otherwise drawn only before the next piece:
  // the last landing's rows and points would never show.
  DrawBoard();
}

bool BlockGame::PieceCollides(int x, int y) {
  bool collides = false;
  ForEachPieceCell(x, y, [&](int row, int column, char) {
    // Cells outside the well are never read from the board.
    if (row > kBoardRows || column < 1 || column > kBoardColumns) {
      collides = true;
    } else if (state_.board[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] != '0') {
      collides = true;
    }
  });
  state_.collision = collides;
  return collides;
}

void BlockGame::LandPiece(int x, int y) {
  ForEachPieceCell(x, y, [&](int row, int column, char digit) {
    state_.board[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] = digit;
  });
}

void BlockGame::ClearFullRows() {
  BlockGameState& s = state_;
  s.rows_cleared = 0;
  for (int scan = 0; scan < kClearScans; ++scan) {
    for (int r = kBoardRows; r >= 1; --r) {
      const BoardRow& row = s.board[static_cast<std::size_t>(r - 1)];
      if (!RowIsFull(std::string_view(row.data(), row.size()))) continue;
      // The row that moves down into r is left for the next scan.
      for (int k = r; k >= 2; --k) s.board[static_cast<std::size_t>(k - 1)] = s.board[static_cast<std::size_t>(k - 2)];
      s.board[0] = EmptyRow();
      ++s.lines;
      ++s.rows_cleared;
    }
  }
}

void BlockGame::RotatePiece(int x, int y) {
  BlockGameState& s = state_;
  const int remembered = s.orientation;
  s.orientation = RotationSuccessor(remembered);
  if (PieceCollides(x, y)) {
    // No nudging away from walls or blocks: the turn is simply refused.
    s.orientation = remembered;
  } else if (s.orientation != 2) {
    const int turned = s.orientation;
    s.orientation = remembered;
    DrawPiece(x, y, false);
    s.orientation = turned;
    DrawPiece(x, y, true);
  }
  s.collision = false;
}

void BlockGame::HandleGameKey() {
  BlockGameState& s = state_;
  Console& console = machine_.console();
  auto key = static_cast<std::uint8_t>(Console::UpCase(static_cast<char>(console.ReadKey())));
  if (key == 0) key = console.ReadKey();
  s.last_key = key;

  const auto shift = [&](int dx) {
    if (PieceCollides(s.x + dx, s.y)) return;
    DrawPiece(s.x, s.y, false);
    s.x += dx;
    DrawPiece(s.x, s.y, true);
  };
  switch (key) {
    case kKeyLeft:
      shift(-1);
      break;
    case kKeyRight:
      shift(1);
      break;
    case kKeyUp:
    case kKeySpace:
      RotatePiece(s.x, s.y);
      break;
    case kKeyEnter:
      s.dropping = true;
      break;
    case kKeyDown:
      // At the floor nothing happens: landing is the fall loop's business.
      if (!PieceCollides(s.x, s.y + 1)) {
        DrawPiece(s.x, s.y, false);
        ++s.y;
        ++s.drop_points;
        DrawPiece(s.x, s.y, true);
      }
      break;
    case kKeyEsc:
      s.game_over = true;
      break;
    default:
      break;
  }
  s.collision = false;
}

void BlockGame::WaitFall(std::int16_t ticks) {
  const BlockGameState& s = state_;
  Console& console = machine_.console();
  // The ticks are counted step by step on the low word of the counter, so
  // the wait keeps its length across the word's wrap from FFFFh to 0 and
  // across midnight, where the BIOS restarts the counter from 0 (a step
  // backwards, counted as the one tick it is).
  std::uint16_t seen = TickWord(machine_);
  std::int32_t elapsed = 0;
  for (;;) {
    if (console.KeyPressed()) HandleGameKey();
    if (s.game_over || s.collision || s.dropping) return;
    const std::uint16_t now = TickWord(machine_);
    auto step = static_cast<std::uint16_t>(now - seen);
    if (step >= 0x8000) step = 1;
    elapsed += step;
    seen = now;
    if (elapsed >= ticks) return;
  }
}

}  // namespace obelisk::game
