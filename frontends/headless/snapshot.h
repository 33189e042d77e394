// What `snap` writes and what `expect` reads: the screen as an image, as
// text and as cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/frame.h"

namespace obelisk::headless {

using VisibleCells = std::array<std::uint8_t, 4000>;

// Row `row` (1-based) of the visible cells as Unicode, 80 characters.
std::u32string RowText(const VisibleCells& cells, int row);
std::string ToUtf8(std::u32string_view text);

// The 25 visible rows as UTF-8, one a line: what NAME.txt holds.
std::string ScreenText(const VisibleCells& cells);

// Whether the row shows `text` from `column` (1-based) on. Blanks compare
// equal whichever blank byte (00h, 20h, FFh) shows them.
bool RowShows(const VisibleCells& cells, int column, int row, std::u32string_view text);

// NAME.png (the rendered frame), NAME.txt (the 25 visible rows as UTF-8,
// one a line) and NAME.cells (the 4000 bytes of visible cells). Missing
// parent folders are made. False with the reason on failure.
bool WriteSnapshot(const Frame& frame, const std::string& name, std::string* error);

}  // namespace obelisk::headless
