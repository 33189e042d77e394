// Direct screen writing and the cursor: the small text-screen operations
// the menus, captions and setup pages share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace obelisk {
class Machine;
}

namespace obelisk::video {

// Writes `text` as cells straight into text memory from (column, row),
// 1-based, in foreground + background x 16. No clipping and no wrapping
// logic: past column 80 the text runs on into the next row, because the
// rows lie back to back in memory. The cursor does not move.
void WriteColoured(Machine& machine, std::uint8_t column, std::uint8_t row, std::string_view text,
                   std::uint8_t foreground, std::uint8_t background);

// All 64 KiB of text memory (every page) to character 0, attribute 0.
void ClearVideoMemory(Machine& machine);

// `text` centred on `row` through the console, in its current colour,
// followed by a line end.
void ShowCentredMessage(Machine& machine, std::string_view text, std::uint8_t row);

// Discards every keystroke waiting in the type-ahead buffer.
void FlushKeyboard(Machine& machine);

// Moves the hardware cursor of page 0; column and row are clamped as
// signed bytes to 1..80 and 1..28.
void PlaceCursor(Machine& machine, std::uint8_t column, std::uint8_t row);
void HideCursor(Machine& machine);
void ShowCursor(Machine& machine);  // a two-line bar

// The last / first `count` characters of `text`; a count beyond the text's
// length gives the whole text.
std::string RightChars(std::string_view text, std::uint8_t count);
std::string LeftChars(std::string_view text, std::uint8_t count);

}  // namespace obelisk::video
