#include "video/screen.h"

#include <vector>

#include "platform/machine.h"

namespace obelisk::video {
namespace {

constexpr std::uint16_t kColourTextSegment = 0xB800;
constexpr std::uint16_t kMonoTextSegment = 0xB000;
constexpr std::uint8_t kMonoMode = 7;

// The cursor shapes are given in lines of an 8-line cell; the VGA's cursor
// emulation scales them to the font. Bit 5 of the start line switches the
// cursor off.
constexpr std::uint8_t kHiddenStart = 0x26, kHiddenEnd = 0x07;
constexpr std::uint8_t kBarStart = 0x05, kBarEnd = 0x06;

// The clamps compare as signed bytes, so 128-255 count as "1 or less".
std::uint8_t ClampSigned(std::uint8_t value, std::int8_t high) {
  const auto s = static_cast<std::int8_t>(value);
  if (s <= 1) return 1;
  if (s >= high) return static_cast<std::uint8_t>(high);
  return value;
}

}  // namespace

void WriteColoured(Machine& machine, std::uint8_t column, std::uint8_t row, std::string_view text,
                   std::uint8_t foreground, std::uint8_t background) {
  const auto attribute = static_cast<std::uint8_t>(foreground + background * 16);
  const std::uint16_t segment = machine.memory().Read8(bda::kSegment, bda::kVideoMode) == kMonoMode
                                    ? kMonoTextSegment
                                    : kColourTextSegment;
  // Row and column are reduced by 1 as bytes: row 0 wraps to 255.
  const auto row0 = static_cast<std::uint8_t>(row - 1);
  const auto column0 = static_cast<std::uint8_t>(column - 1);
  const auto offset = static_cast<std::uint16_t>((row0 * 80 + column0) * 2);
  if (text.empty()) return;
  std::vector<std::uint8_t> cells;
  cells.reserve(text.size() * 2);
  for (char c : text) {
    cells.push_back(static_cast<std::uint8_t>(c));
    cells.push_back(attribute);
  }
  machine.memory().Write(segment, offset, cells);
}

void ClearVideoMemory(Machine& machine) {
  machine.memory().Fill(kColourTextSegment, 0, 0, 65536);
}

void ShowCentredMessage(Machine& machine, std::string_view text, std::uint8_t row) {
  // Byte arithmetic: a text of 80 or more characters gives a column of 1 or
  // less (or a wrapped byte above 127), which PlaceCursor turns into 1.
  const auto column = static_cast<std::uint8_t>(41 - static_cast<int>(text.size() / 2));
  PlaceCursor(machine, column, row);
  machine.console().WriteLine(text);
}

void FlushKeyboard(Machine& machine) {
  // Interrupt 21h, AX = 0C06h, DL = FFh. The console keeps the scan code of
  // an extended key whose 0 it already handed out, so that survives.
  machine.dos().FlushKeyboardAndCheck();
}

void PlaceCursor(Machine& machine, std::uint8_t column, std::uint8_t row) {
  // Rows clamp at 28, not 25: the limit the magazine has always used.
  const std::uint8_t c = ClampSigned(column, 80);
  const std::uint8_t r = ClampSigned(row, 28);
  machine.video_bios().SetCursorPosition(0, static_cast<std::uint8_t>(r - 1),
                                         static_cast<std::uint8_t>(c - 1));
}

void HideCursor(Machine& machine) {
  machine.video_bios().SetCursorShape(kHiddenStart, kHiddenEnd);
}

void ShowCursor(Machine& machine) {
  machine.video_bios().SetCursorShape(kBarStart, kBarEnd);
}

std::string RightChars(std::string_view text, std::uint8_t count) {
  if (count >= text.size()) return std::string(text);
  return std::string(text.substr(text.size() - count));
}

std::string LeftChars(std::string_view text, std::uint8_t count) {
  return std::string(text.substr(0, count));
}

}  // namespace obelisk::video
