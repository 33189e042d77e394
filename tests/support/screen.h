// Reading the text screen of a small PC in tests: what a reader would see
// at a column and row (both 1-based), straight from text memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace obelisk {
class Machine;
}

namespace obelisk::testing {

// Byte offset of the cell at (column, row) in text memory; the cells are
// contiguous, so a column past 80 continues on the next row.
std::size_t CellOffset(int column, int row);
// The characters of `length` cells from (column, row) on.
std::string ScreenText(Machine& machine, int column, int row, int length);
std::string RowText(Machine& machine, int row);
std::uint8_t CharacterAt(Machine& machine, int column, int row);
std::uint8_t AttributeAt(Machine& machine, int column, int row);
// The first screen's 4000 bytes of cells.
std::string Screen(Machine& machine);

}  // namespace obelisk::testing
