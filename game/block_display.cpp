// What the block game shows and the video mode it runs in: VESA mode 100h
// drawn through the BIOS teletype, or text mode 3 drawn straight into
// B800h, both at the same character positions (the preview aside).
#include <string>

#include "game/block_game_state.h"
#include "platform/machine.h"
#include "reader/art/catalogue.h"

namespace obelisk::game {

namespace {

constexpr std::uint16_t kTextSegment = 0xB800;
constexpr int kScreenColumns = 80;
constexpr int kScreenCells = 80 * 25;

constexpr std::uint8_t kBoardColour = 3;
constexpr std::uint8_t kPreviewColour = 7;
constexpr std::uint8_t kNumberColour = 15;

constexpr std::string_view kBlocks = "\xDB\xDB";  // two full blocks, code page 437
constexpr std::string_view kBlanks = "  ";

// Where the numbers go, right of the backdrop's labels.
constexpr int kNumberColumn = 27;
constexpr int kLevelRow = 9, kLinesRow = 10, kScoreRow = 11;

}  // namespace

void BlockGame::InitDisplay() {
  state_.origin_column = 34;
  state_.origin_row = 4;
  state_.drawing_path = GetVesaMode();
  const auto cells = reader::ScreenCells(reader::ScreenName::GameScreen);
  if (state_.drawing_path == kGraphicsMode) {
    // The teletype moves on from where the mode set left the cursor (top
    // left) and wraps after column 80, so the cells come out in reading
    // order. The bottom-right cell is left out: teletyping it would move
    // the cursor past the last row, and the BIOS would scroll the whole
    // backdrop up a row, off the well. A freshly set mode already shows
    // that cell blank, as the backdrop has it.
    for (int cell = 0; cell < kScreenCells - 1; ++cell) {
      const std::size_t at = static_cast<std::size_t>(cell) * 2;
      const char character = static_cast<char>(cells[at]);
      TeletypeString(std::string_view(&character, 1), cells[at + 1]);
    }
  } else if (state_.drawing_path == kTextMode) {
    machine_.memory().Write(kTextSegment, 0, cells);
  }
}

// --- Video BIOS ------------------------------------------------------------
// None of these looks at the status the BIOS returns in AX.

void BlockGame::SetVesaMode(std::uint16_t mode) {
  machine_.video_bios().VesaSetMode(mode);
  GetVesaInfo();
  GetVesaModeInfo(mode);
}

std::uint16_t BlockGame::GetVesaMode() {
  std::uint16_t mode = 0;
  machine_.video_bios().VesaGetMode(mode);
  return mode;
}

void BlockGame::GetVesaInfo() { machine_.video_bios().VesaControllerInfo(state_.vesa_info); }

void BlockGame::GetVesaModeInfo(std::uint16_t mode) { machine_.video_bios().VesaModeInfo(mode, state_.vesa_mode_info); }

void BlockGame::TeletypeString(std::string_view text, std::uint8_t colour) {
  for (const char c : text) machine_.video_bios().Teletype(static_cast<std::uint8_t>(c), colour);
}

void BlockGame::PutCellString(int x, int y, std::string_view text, std::uint8_t attribute) {
  Memory& memory = machine_.memory();
  int cell = y * kScreenColumns + x;
  for (const char c : text) {
    ++cell;
    const auto offset = static_cast<std::uint16_t>(cell * 2);
    memory.Write8(kTextSegment, offset, static_cast<std::uint8_t>(c));
    memory.Write8(kTextSegment, static_cast<std::uint16_t>(offset + 1), attribute);
  }
}

void BlockGame::DrawString(int column, int row, std::string_view text, std::uint8_t colour) {
  if (state_.drawing_path == kGraphicsMode) {
    machine_.console().GotoXY(column, row);
    TeletypeString(text, colour);
  } else if (state_.drawing_path == kTextMode) {
    PutCellString(column - 2, row - 1, text, colour);
  }
}

// --- The picture -----------------------------------------------------------

void BlockGame::DrawBoard() {
  const BlockGameState& s = state_;
  for (int r = 1; r <= kBoardRows; ++r) {
    for (int c = 1; c <= kBoardColumns; ++c) {
      const bool filled = s.board[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)] != '0';
      DrawString(s.origin_column + 2 * c - 1, s.origin_row + r, filled ? kBlocks : kBlanks, kBoardColour);
    }
  }
  // The numbers only grow, so a shorter old text never needs erasing.
  DrawString(kNumberColumn, kLevelRow, std::to_string(s.level), kNumberColour);
  DrawString(kNumberColumn, kLinesRow, std::to_string(s.lines), kNumberColour);
  DrawString(kNumberColumn, kScoreRow, std::to_string(s.score), kNumberColour);
}

void BlockGame::DrawNextPiece() {
  const PieceGrid& grid = state_.pieces[static_cast<std::size_t>(state_.next_shape - 1)];
  for (int r = 1; r <= kGridSize; ++r) {
    for (int c = 1; c <= kGridSize; ++c) {
      const bool filled = grid[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)] != '0';
      const std::string_view text = filled ? kBlocks : kBlanks;
      // The text path hands the graphics position to PutCellString as it
      // is, so there the preview sits two columns right and one row lower.
      // The backdrop's "next stone" label is on the row above both.
      if (state_.drawing_path == kGraphicsMode) {
        DrawString(2 * c + 20, r + 14, text, kPreviewColour);
      } else if (state_.drawing_path == kTextMode) {
        PutCellString(2 * c + 20, r + 14, text, kPreviewColour);
      }
    }
  }
}

void BlockGame::DrawPiece(int x, int y, bool shown) {
  const BlockGameState& s = state_;
  ForEachPieceCell(x, y, [&](int row, int column, char) {
    DrawString(s.origin_column + 2 * column - 1, s.origin_row + row, shown ? kBlocks : kBlanks, kBoardColour);
  });
}

}  // namespace obelisk::game
