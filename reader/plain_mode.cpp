#include "reader/plain_mode.h"

#include <array>
#include <string_view>

#include "platform/machine.h"
#include "reader/art/catalogue.h"
#include "reader/entry_list.h"
#include "video/screen.h"

namespace obelisk::reader {
namespace {

constexpr int kMenuColumn = 62;
constexpr int kRestRow = 11;
constexpr int kTopRow = 8, kBottomRow = 14;
constexpr unsigned kSlideStepMs = 30;
constexpr std::uint8_t kLightCyan = 11, kCyan = 3;

// Indexed by MainChoice; every label is 13 characters.
constexpr std::array<std::string_view, 5> kRestLabels = {
    "", ". ..intro.. .", ".. artcles ..", ".. reviews ..", ". ..leave.. ."};
constexpr std::array<std::string_view, 5> kSlidingLabels = {
    "", "    intro    ", "   artcles   ", "   reviews   ", "    leave    "};
constexpr std::string_view kLabelBlank = "             ";

struct Section {
  std::string_view tag;
  std::uint8_t limit;
};
constexpr std::array<Section, 4> kSections = {{{"", 0}, {"intro", 4}, {"arti", 4}, {"packs", 14}}};
constexpr std::int16_t kLeave = 4;

void WriteLabel(Console& console, int row, std::string_view text) {
  console.GotoXY(kMenuColumn, row);
  console.Write(text);
}

// The old label slides from row 11 to the edge `away_row` (14 going down,
// 8 going up) while the new one comes in from the other edge to row 11;
// each position shows for one 30 ms step.
void SlideLabels(Console& console, std::string_view old_label, std::string_view new_label, int step) {
  const int away_row = step > 0 ? kBottomRow : kTopRow;
  const int enter_row = step > 0 ? kTopRow : kBottomRow;
  int row = kRestRow;
  do {
    WriteLabel(console, row, kLabelBlank);
    row += step;
    console.TextColor(kCyan);
    WriteLabel(console, row, old_label);
    console.Delay(kSlideStepMs);
    WriteLabel(console, row, kLabelBlank);
  } while (row != away_row);
  WriteLabel(console, away_row, kLabelBlank);
  row = enter_row;
  do {
    console.TextColor(kCyan);
    WriteLabel(console, row, new_label);
    console.Delay(kSlideStepMs);
    WriteLabel(console, row, kLabelBlank);
    row += step;
    WriteLabel(console, row, kLabelBlank);
  } while (row != kRestRow);
  console.TextColor(kLightCyan);
  WriteLabel(console, kRestRow, new_label);
}

bool IsMenuKey(std::uint8_t key) {
  return key == kKeyEnter || key == kKeyEsc || key == kKeyUp || key == kKeyDown;
}

}  // namespace

void PlainMainMenu(Machine& machine, ReaderState& state) {
  Console& console = machine.console();
  console.TextColor(kLightCyan);
  state.Selection = 1;
  WriteLabel(console, kRestRow, kRestLabels[1]);
  for (;;) {
    const std::string_view leaving = kSlidingLabels[static_cast<std::size_t>(state.Selection)];
    // The 0 of an extended key is simply not accepted; its scan code comes
    // with the next read and is compared like any character.
    std::uint8_t key = 0;
    do {
      console.GotoXY(78, 1);
      key = console.ReadKey();
    } while (!IsMenuKey(key));
    // Before the slide: keys typed while a label moves wait for the next
    // key read.
    video::FlushKeyboard(machine);
    if (key == kKeyDown) {
      state.Selection = static_cast<std::int16_t>(state.Selection == 4 ? 1 : state.Selection + 1);
      SlideLabels(console, leaving, kRestLabels[static_cast<std::size_t>(state.Selection)], +1);
    } else if (key == kKeyUp) {
      state.Selection = static_cast<std::int16_t>(state.Selection == 1 ? 4 : state.Selection - 1);
      SlideLabels(console, leaving, kRestLabels[static_cast<std::size_t>(state.Selection)], -1);
    } else {
      state.LastKey = key;
      state.MainChoice = state.Selection;
      return;
    }
  }
}

void PlainMode(Machine& machine, PlainModeState& state) {
  Console& console = machine.console();
  ReaderState& reader = state.reader;
  state.index.name = std::string(kIssueIndexName);
  for (;;) {
    console.ClearScreen();
    CopyScreenImage(machine, ScreenName::PlainScreen1);
    PlainMainMenu(machine, reader);
    if (reader.LastKey == kKeyEsc || reader.MainChoice == kLeave) break;
    reader.Selection = 1;
    const Section& section = kSections[static_cast<std::size_t>(reader.MainChoice)];
    reader.SectionTag = std::string(section.tag);
    reader.SectionLimit = section.limit;
    console.ClearScreen();
    CopyScreenImage(machine, ScreenName::PlainScreen2);
    LoadSectionList(machine, state.index, reader.SectionTag, reader.SectionLimit);
    for (;;) {
      PlainEntryList(machine, reader, state.index);
      if (reader.LastKey == kKeyEsc) {
        video::FlushKeyboard(machine);
        break;
      }
      LoadEntryDetails(machine, state.index, reader.SectionTag, reader.EntryNumber);
      console.ClearScreen();
      ViewArticle(machine, state.viewer, state.index.ArticleLines, reader.SectionTag,
                  state.index.ArticleTitle, state.index.ArticleAuthor, reader.EntryNumber);
      // The section is not read again, and Selection still holds the entry
      // just read, so the list reopens on it.
      console.ClearScreen();
      CopyScreenImage(machine, ScreenName::PlainScreen2);
    }
  }
  // The end picture goes over whatever is there, and stays with the text
  // mode when the program ends.
  CopyScreenImage(machine, ScreenName::PlainScreen3);
  console.GotoXY(1, 24);
}

}  // namespace obelisk::reader
