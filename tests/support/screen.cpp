/*
 * Reads a Machine's text-mode memory as a reader would see it. Each cell is two bytes, the
 * character and then the attribute, 80 cells to a row; every function indexes through CellOffset.
 */
#include "tests/support/screen.h"

#include "platform/machine.h"

namespace obelisk::testing {

// Example: column 1, row 2 gives ((2-1)*80 + 0)*2 = 160. No bounds are checked.
std::size_t CellOffset(int column, int row) { return static_cast<std::size_t>(((row - 1) * 80 + (column - 1)) * 2); }

std::string ScreenText(Machine& machine, int column, int row, int length) {
  const auto& memory = machine.vga().text();
  std::string text;
  for (int i = 0; i < length; ++i) text.push_back(static_cast<char>(memory[CellOffset(column + i, row)]));
  return text;
}

std::string RowText(Machine& machine, int row) { return ScreenText(machine, 1, row, 80); }

std::uint8_t CharacterAt(Machine& machine, int column, int row) { return machine.vga().text()[CellOffset(column, row)]; }

std::uint8_t AttributeAt(Machine& machine, int column, int row) {
  return machine.vga().text()[CellOffset(column, row) + 1];
}

std::string Screen(Machine& machine) {
  const auto& text = machine.vga().text();
  // 4000 is 80 columns times 25 rows times two bytes, with characters and attributes interleaved.
  return std::string(text.begin(), text.begin() + 4000);
}

}  // namespace obelisk::testing
