// The text a display shows, cell by cell: what `snap` writes as .cells and
// what a terminal draws.
#include "platform/frame.h"

namespace obelisk {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kDisplayLines = 400;
constexpr int kLinesPerRow = kDisplayLines / kRows;
constexpr std::uint32_t kTextCells = Vga::kTextBytes / 2;

// The cell address a scan line starts from. The CRTC counts scan lines
// from the preset row scan on and steps one row of 80 cells each time the
// row scan passes the maximum scan line; on the line after the line
// compare it starts over from address 0 and row scan 0, which is how a
// split screen shows the start of memory below the split.
std::uint32_t RowAddressAt(const Frame& frame, int line) {
  const int cell_height = (frame.max_scan_line & 0x1F) + 1;
  if (line <= frame.line_compare) {
    const int scan = frame.preset_row_scan + line;
    return frame.start_address + static_cast<std::uint32_t>(scan / cell_height) * kColumns;
  }
  const int scan = line - frame.line_compare - 1;
  return static_cast<std::uint32_t>(scan / cell_height) * kColumns;
}

}  // namespace

std::array<std::uint8_t, 4000> Frame::VisibleCells() const {
  std::array<std::uint8_t, 4000> cells{};
  if (graphics) {
    for (std::size_t i = 0; i < teletype_cells.size(); ++i) {
      cells[2 * i] = static_cast<std::uint8_t>(teletype_cells[i] & 0xFF);
      cells[2 * i + 1] = static_cast<std::uint8_t>(teletype_cells[i] >> 8);
    }
    return cells;
  }
  // Row precision: each screen row shows the memory row under its middle
  // scan line, the row that fills most of it when the picture is scrolled
  // by scan lines or split part-way through a row.
  for (int row = 0; row < kRows; ++row) {
    const std::uint32_t address = RowAddressAt(*this, row * kLinesPerRow + kLinesPerRow / 2);
    for (int column = 0; column < kColumns; ++column) {
      const std::uint32_t cell = (address + static_cast<std::uint32_t>(column)) % kTextCells;
      const std::size_t out = static_cast<std::size_t>(row * kColumns + column) * 2;
      cells[out] = text[cell * 2];
      cells[out + 1] = text[cell * 2 + 1];
    }
  }
  return cells;
}

}  // namespace obelisk
