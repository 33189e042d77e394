/*
 * Draws and drives the entry list of one section. Each pass of PlainEntryList blanks and redraws
 * the window: up to two earlier entries on rows 6 and 5, the highlighted one on row 7, up to two
 * later ones on rows 8 and 9, and the highlighted entry's description centred on row 14. Titles
 * and descriptions come from the IssueIndex tables filled beforehand by LoadSectionList, while
 * Selection and SectionLimit in ReaderState bound what is shown.
 */
#include "reader/entry_list.h"

#include "platform/machine.h"
#include "video/screen.h"

namespace obelisk::reader {
namespace {

constexpr int kListColumn = 30;
constexpr int kHighlightRow = 7;
constexpr std::uint8_t kDescriptionRow = 14;
constexpr int kDescriptionBlankColumn = 4;
constexpr std::size_t kTitleWidth = 18;
constexpr char kTitleFill = static_cast<char>(250);  // a centred dot in code page 437
constexpr std::string_view kRowBlank = "                        ";  // 24
constexpr std::string_view kDescriptionBlank =
    "                                                                        ";  // 72

constexpr std::uint8_t kLightCyan = 11, kWhite = 15, kLightGrey = 7;

// Returns an empty string for an entry outside 1..kEntrySlots, so such an entry number draws as
// empty instead of indexing past the tables.
const std::string& Slot(const std::array<std::string, kEntrySlots + 1>& table, int entry) {
  static const std::string kNone;
  return entry >= 1 && entry <= static_cast<int>(kEntrySlots) ? table[static_cast<std::size_t>(entry)] : kNone;
}

void WriteAt(Console& console, int column, int row, std::string_view text) {
  console.GotoXY(column, row);
  console.Write(text);
}

// "((" 01 title "))" for the highlighted entry, ".(" 01 title ")." for its
// neighbours; the brackets in light cyan.
void WriteListRow(Console& console, const IssueIndex& index, int entry, int row, bool highlighted) {
  console.GotoXY(kListColumn, row);
  console.TextColor(kLightCyan);
  console.Write(highlighted ? "((" : ".(");
  console.TextColor(highlighted ? kWhite : kLightGrey);
  // Zero-pads to two digits: entry 7 prints 07, and entry 12 prints 12.
  if (entry < 10) console.Write("0");
  console.WriteNumber(entry);
  // This is an 18-character field: a 5-character title gets 13 dots before it, and a longer title
  // is cut to its first 18 characters.
  console.Write(PadLeft(Slot(index.EntryTitles, entry), kTitleWidth, kTitleFill));
  console.TextColor(kLightCyan);
  console.Write(highlighted ? "))" : ").");
}

bool IsListKey(std::uint8_t key) {
  return key == kKeyEnter || key == kKeyEsc || key == kKeyUp || key == kKeyDown;
}

}  // namespace

std::string PadLeft(std::string_view text, std::size_t width, char fill) {
  if (text.size() >= width) return std::string(text.substr(0, width));
  return std::string(width - text.size(), fill) + std::string(text);
}

void PlainEntryList(Machine& machine, ReaderState& state, const IssueIndex& index) {
  Console& console = machine.console();
  for (;;) {
    WriteAt(console, kListColumn, kHighlightRow - 1, kRowBlank);
    WriteAt(console, kListColumn, kHighlightRow - 2, kRowBlank);
    // Clamps a Selection of 0 or below to 1 before drawing; the upper bound comes only from the
    // Down key's check against SectionLimit.
    if (state.Selection < 1) state.Selection = 1;
    const int selection = state.Selection;
    if (selection >= 2) WriteListRow(console, index, selection - 1, kHighlightRow - 1, false);
    if (selection >= 3) WriteListRow(console, index, selection - 2, kHighlightRow - 2, false);

    WriteAt(console, kDescriptionBlankColumn, kDescriptionRow, kDescriptionBlank);
    console.TextColor(kWhite);
    video::ShowCentredMessage(machine, Slot(index.EntryDescriptions, selection), kDescriptionRow);

    WriteAt(console, kListColumn, kHighlightRow, kRowBlank);
    WriteListRow(console, index, selection, kHighlightRow, true);
    console.TextColor(kLightGrey);
    for (int i = 1; i <= 2; ++i) {
      WriteAt(console, kListColumn, kHighlightRow + i, kRowBlank);
      // Below the highlight, rows past SectionLimit stay blank: with a limit of 4 and entry 4
      // highlighted, rows 8 and 9 are only cleared.
      if (selection + i <= state.SectionLimit) {
        WriteListRow(console, index, selection + i, kHighlightRow + i, false);
      }
    }

    // The flush comes before every read, also between the 0 and the scan
    // code of an extended key: the console holds that scan code itself, so
    // the flush leaves it, while keys typed during the redraw are dropped.
    std::uint8_t key = 0;
    do {
      video::FlushKeyboard(machine);
      key = console.ReadKey();
    } while (!IsListKey(key));

    if (key == kKeyUp) {
      if (state.Selection > 1) --state.Selection;
    } else if (key == kKeyDown) {
      if (state.Selection < state.SectionLimit) ++state.Selection;
    } else {
      state.LastKey = key;
      state.EntryNumber = state.Selection;
      return;
    }
  }
}

}  // namespace obelisk::reader
