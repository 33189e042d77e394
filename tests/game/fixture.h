// Shared by the block game's tests: a small PC at a fixed time with a game
// set up on it, keys typed ahead, and the character grid as either video
// mode shows it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "game/block_game_state.h"
#include "platform/machine.h"

namespace obelisk::game::testing {

inline MachineConfig TestConfig() {
  MachineConfig config;
  config.boot_time = CivilTime{1995, 6, 1, 12, 0, 0};
  config.audio_device = false;
  return config;
}

inline constexpr std::uint32_t kSeed = 0x1995;

inline void Type(Machine& m, std::initializer_list<Keystroke> keys) {
  for (const Keystroke k : keys) m.keyboard().Push(k);
}
inline Keystroke Key(char c) { return *keys::ForCharacter(c); }

// Board rows from the bottom up: rows[0] is row 16.
inline void FillFromBottom(BlockGameState& s, const std::vector<std::string_view>& rows) {
  int r = kBoardRows;
  for (const std::string_view text : rows) {
    std::copy_n(text.begin(), kBoardColumns, s.board[static_cast<std::size_t>(r - 1)].begin());
    --r;
  }
}

inline std::string RowText(const BlockGameState& s, int row) {
  const BoardRow& r = s.board[static_cast<std::size_t>(row - 1)];
  return std::string(r.begin(), r.end());
}

struct ScreenCell {
  std::uint8_t character;
  std::uint8_t colour;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// The cell at 1-based (column, row): in mode 100h what the teletype last
// drew there, in text mode the character and attribute in B800h.
inline ScreenCell CellAt(Machine& m, int column, int row) {
  const int index = (row - 1) * 80 + (column - 1);
  if (m.vga().graphics()) {
    const std::uint16_t cell = m.vga().teletype_cells()[static_cast<std::size_t>(index)];
    return {static_cast<std::uint8_t>(cell & 0xFF), static_cast<std::uint8_t>(cell >> 8)};
  }
  const auto at = static_cast<std::size_t>(index) * 2;
  return {m.vga().text()[at], m.vga().text()[at + 1]};
}

inline std::string TextAt(Machine& m, int column, int row, int length) {
  std::string text;
  for (int k = 0; k < length; ++k) text += static_cast<char>(CellAt(m, column + k, row).character);
  return text;
}

inline constexpr std::uint8_t kBlock = 219;

// A machine in text mode 3 with a game set up on it, shapes from kSeed.
struct GameRig {
  GameRig() : machine(TestConfig()), game(machine, kSeed) { game.InitBlockGame(); }
  BlockGameState& s() { return game.state(); }
  Machine machine;
  BlockGame game;
};

}  // namespace obelisk::game::testing
