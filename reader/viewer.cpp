/*
 * Draws the viewer and runs its key loop. ViewArticle resets the top line, draws the frame and
 * header and picks the catalogue page. Then, for each key, it reads the key, lets ApplyScrollKey
 * move the top line and redraws the row-7 indicator and the window. ShowArticleWindow writes the
 * window straight into text video memory, while the indicator goes through the console.
 */
#include "reader/viewer.h"

#include <algorithm>
#include <vector>

#include "platform/machine.h"
#include "reader/reader_state.h"
#include "video/screen.h"

namespace obelisk::reader {
namespace {

// Scan codes of the cursor block; the capital letters I, Q, G and O share
// them.
constexpr std::uint8_t kKeyPageUp = 73, kKeyPageDown = 81, kKeyHome = 71, kKeyEnd = 79;

constexpr std::uint8_t kWhite = 15, kLightCyan = 11, kCyan = 3, kLightGrey = 7;
constexpr std::uint8_t kIndicatorRow = 7;

// Blank and black: what the window shows where there is no article line.
constexpr std::uint8_t kBlankCharacter = 0x20, kBlankAttribute = 0x00;

}  // namespace

void ViewArticle(Machine& machine, ViewerState& state, std::uint8_t page_length,
                 std::string_view tag, std::string_view title, std::string_view author,
                 std::int16_t entry) {
  Console& console = machine.console();
  state.ViewTopLine = 0;
  console.ClearScreen();
  CopyScreenImage(machine, ScreenName::ViewerFrame);
  // Written as they are: a text past column 80 runs on into the next row.
  video::PlaceCursor(machine, 65, 1);
  console.TextColor(kWhite);
  console.Write(author);
  video::PlaceCursor(machine, 65, 2);
  console.Write(title);
  // When the catalogue has no page for this tag and entry, ViewImage keeps the page from the
  // previous call.
  if (auto image = ArticleCatalogue(tag, entry)) state.ViewImage = image;
  DrawPageIndicator(machine, page_length, state.ViewTopLine);
  ShowArticleWindow(machine, state, state.ViewTopLine, kWindowLines);
  std::uint8_t key = 0;
  do {
    // Keys typed ahead are dropped before each read, so only the key pressed after the last redraw
    // counts.
    video::FlushKeyboard(machine);
    key = ReadViewerKey(machine);
    state.ViewTopLine = ApplyScrollKey(key, state.ViewTopLine, page_length);
    DrawPageIndicator(machine, page_length, state.ViewTopLine);
    ShowArticleWindow(machine, state, state.ViewTopLine, kWindowLines);
  } while (key != kKeyEsc && key != kKeyEnter);
}

std::uint8_t ReadViewerKey(Machine& machine) {
  std::uint8_t key = 0;
  while (key == 0) key = machine.console().ReadKey();
  return key;
}

std::int16_t ApplyScrollKey(std::uint8_t key, std::int16_t top, std::uint8_t page_length) {
  // For a 40-line page last_top is 23: Down stops at 23, PageDown from 5 gives 22 (5+34 < 40) and
  // from 10 gives 23. A page under 17 lines has last_top 0, and Down never moves.
  const int last_top = std::max(0, page_length - kWindowLines);
  int next = top;
  switch (key) {
    case kKeyUp:
      if (top > 0) next = top - 1;
      break;
    case kKeyDown:
      if (top < page_length - kWindowLines) next = top + 1;
      break;
    case kKeyPageUp:
      next = std::max(0, top - kWindowLines);
      break;
    case kKeyPageDown:
      next = top + 2 * kWindowLines < page_length ? top + kWindowLines : last_top;
      break;
    case kKeyHome:
      next = 0;
      break;
    case kKeyEnd:
      next = last_top;
      break;
    default:
      break;
  }
  return static_cast<std::int16_t>(next);
}

// Example: top 0 on a 40-line page gives last_line 17 and (3400+40)/80 = 43, for 42.5 per cent.
int PagePercentage(int last_line, int page_length) {
  if (page_length <= 0 || last_line >= page_length) return 100;
  // last_line / page_length x 100 to the nearest whole number, in integers
  // so that an exact half is exact and goes up.
  return (200 * last_line + page_length) / (2 * page_length);
}

void DrawPageIndicator(Machine& machine, std::uint8_t page_length, std::int16_t top) {
  Console& console = machine.console();
  console.TextColor(kLightCyan);
  const int last_line = top + kWindowLines;
  // Three digits each: a leading "0" over the justification blank. Columns
  // 4, 8 and 9 keep the frame's cells.
  video::PlaceCursor(machine, 1, kIndicatorRow);
  console.WriteNumber(last_line, 3);
  video::PlaceCursor(machine, 1, kIndicatorRow);
  // last_line is never below 17, so below 100 it has two digits, and the 0 lands on the one blank
  // in front of them.
  if (last_line < 100) console.Write("0");
  video::PlaceCursor(machine, 5, kIndicatorRow);
  if (page_length < 100) console.Write("0");
  console.WriteNumber(page_length);
  console.TextColor(kCyan);
  video::PlaceCursor(machine, 10, kIndicatorRow);
  // Clears columns 10-13 and puts the % at column 14 before the number is written over the first
  // three.
  console.Write("    %");
  video::PlaceCursor(machine, 10, kIndicatorRow);
  console.WriteNumber(PagePercentage(last_line, page_length), 3);
  console.TextColor(kLightGrey);
}

void ShowArticleWindow(Machine& machine, const ViewerState& state, std::int16_t top, int count) {
  std::vector<std::uint8_t> window;
  // The blank branch shows each cell as a character byte and an attribute byte. The whole window
  // is built first and then written as one block.
  window.reserve(static_cast<std::size_t>(count) * kLineBytes);
  for (int i = 0; i < count; ++i) {
    const int line = top + i;
    if (state.ViewImage && line >= 0 && line < state.ViewImage->lines) {
      const auto cells = state.ViewImage->cells.subspan(static_cast<std::size_t>(line) * kLineBytes, kLineBytes);
      window.insert(window.end(), cells.begin(), cells.end());
    } else {
      for (int column = 0; column < kScreenColumns; ++column) {
        window.push_back(kBlankCharacter);
        window.push_back(kBlankAttribute);
      }
    }
  }
  const auto offset = static_cast<std::uint16_t>((kWindowRow - 1) * kLineBytes);  // 0460h
  // Segment B800h is colour text-mode video memory, and this offset is the first cell of row 8.
  machine.memory().Write(0xB800, offset, window);
}

}  // namespace obelisk::reader
