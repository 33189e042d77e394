// The block game's module state and its operations: the rules live in
// block_rules.cpp, the video mode and every drawing in block_display.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace obelisk {
class Machine;
}

namespace obelisk::game {

inline constexpr int kBoardRows = 16;
inline constexpr int kBoardColumns = 10;
inline constexpr int kOrientations = 19;
inline constexpr int kShapes = 7;
inline constexpr int kGridSize = 4;

// The video modes the game knows: VESA 640x400x256 and 80x25 colour text.
inline constexpr std::uint16_t kGraphicsMode = 0x100;
inline constexpr std::uint16_t kTextMode = 3;

// One row of the well as text: '0' empty, '1'-'7' the shape that landed.
using BoardRow = std::array<char, kBoardColumns>;
// Row 1 (top) is index 0.
using BlockBoard = std::array<BoardRow, kBoardRows>;
// One orientation: 4 grid rows of 4 digit characters.
using PieceGrid = std::array<std::array<char, kGridSize>, kGridSize>;
// Orientation 1 is index 0.
using PieceTable = std::array<PieceGrid, kOrientations>;

// Ten empty cells.
BoardRow EmptyRow();
// The orientation one turn produces from `orientation` (1-19).
int RotationSuccessor(int orientation);
// True when the row holds no empty cell.
bool RowIsFull(std::string_view row);

struct BlockGameState {
  BlockBoard board{};
  PieceTable pieces{};
  int orientation = 1;  // current piece, 1-19
  int next_shape = 1;   // 1-7, also the next piece's orientation
  int x = 5;            // column of grid column 1
  int y = 1;            // board row of the top filled grid row
  std::int32_t score = 0;
  std::uint16_t lines = 0;
  std::uint16_t level = 0;  // 0-21
  std::uint16_t drop_points = 0;
  std::uint16_t rows_cleared = 0;  // by the current landing
  bool dropping = false;
  bool game_over = false;
  bool collision = false;  // result of the last PieceCollides
  std::uint8_t last_key = 0;

  // Display: the mode found at set-up picks the drawing path (kGraphicsMode
  // teletype, kTextMode direct cells, anything else draws nothing).
  std::uint16_t drawing_path = 0;
  int origin_column = 34;
  int origin_row = 4;
  std::array<std::uint8_t, 512> vesa_info{};
  std::array<std::uint8_t, 256> vesa_mode_info{};
};

class BlockGame {
 public:
  // Without a seed the random shapes are seeded from the time of day, as
  // the game does; a seed makes the sequence of shapes fixed.
  explicit BlockGame(Machine& machine, std::optional<std::uint32_t> seed = std::nullopt);

  BlockGameState& state() { return state_; }
  const BlockGameState& state() const { return state_; }

  // --- Rules -------------------------------------------------------------
  void InitBlockGame();
  // Plays until the game is over or Esc is pressed.
  void RunBlockGame();
  bool PieceCollides(int x, int y);
  void LandPiece(int x, int y);
  void ClearFullRows();
  void RotatePiece(int x, int y);
  void HandleGameKey();
  // Handles keys until `ticks` BIOS ticks have passed (at once for 0 or
  // less) or the piece must move on.
  void WaitFall(std::int16_t ticks);

  // --- Display and video modes -------------------------------------------
  void SetVesaMode(std::uint16_t mode);
  std::uint16_t GetVesaMode();
  void GetVesaInfo();
  void GetVesaModeInfo(std::uint16_t mode);
  void TeletypeString(std::string_view text, std::uint8_t colour);
  // Character k (from 1) of `text` into cell y * 80 + x + k of B800h.
  void PutCellString(int x, int y, std::string_view text, std::uint8_t attribute);
  void DrawBoard();
  void DrawNextPiece();
  void DrawPiece(int x, int y, bool shown);

 private:
  // The display part of set-up: origin, drawing path, backdrop.
  void InitDisplay();
  // `text` at the 1-based (column, row) on the current drawing path.
  void DrawString(int column, int row, std::string_view text, std::uint8_t colour);
  // Calls fn(board row, board column, digit) for every filled grid cell of
  // the current orientation placed at (x, y).
  template <typename Fn>
  void ForEachPieceCell(int x, int y, Fn fn) const;

  Machine& machine_;
  std::optional<std::uint32_t> seed_;
  BlockGameState state_;
};

template <typename Fn>
void BlockGame::ForEachPieceCell(int x, int y, Fn fn) const {
  const PieceGrid& grid = state_.pieces[static_cast<std::size_t>(state_.orientation - 1)];
  int row = y;
  for (const auto& grid_row : grid) {
    bool filled_row = false;
    for (int c = 0; c < kGridSize; ++c) {
      const char digit = grid_row[static_cast<std::size_t>(c)];
      if (digit == '0') continue;
      filled_row = true;
      fn(row, x + c, digit);
    }
    // Empty grid rows take no board row.
    if (filled_row) ++row;
  }
}

}  // namespace obelisk::game
