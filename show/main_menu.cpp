#include "show/main_menu.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "game/block_game.h"
#include "platform/machine.h"
#include "reader/art/catalogue.h"
#include "show/screen_effects.h"
#include "show/tick_handler.h"
#include "video/screen.h"

namespace obelisk::show {
namespace {

constexpr std::uint8_t kMenuColumn = 62;
constexpr std::int16_t kRestRow = 11, kTopRow = 8, kBottomRow = 14;
constexpr std::uint16_t kSlideStepMs = 30;
constexpr std::uint8_t kRestColour = 11, kSlideColour = 3;

// Indexed by Selection; every label is 13 characters. A label leaving the
// frame is shown plain; the one at rest, dotted.
constexpr std::array<std::string_view, 5> kPlainLabels = {
    "", "    intro    ", "   artcles   ", "   reviews   ", "    leave    "};
constexpr std::array<std::string_view, 5> kDottedLabels = {
    "", ". ..intro.. .", ".. artcles ..", ".. reviews ..", ". ..leave.. ."};
constexpr std::string_view kLabelBlank = "             ";

// Where the hidden cursor waits while a key is read.
constexpr std::uint8_t kKeyCursorColumn = 78, kKeyCursorRow = 1;

constexpr std::uint8_t kKeyTab = 9;
constexpr std::uint8_t kKeyEnter = 13, kKeyEsc = 27;
constexpr std::uint8_t kKeyUp = 72, kKeyDown = 80;  // scan codes, also 'H' and 'P'
constexpr std::uint8_t kKeyPlay = 'p', kKeyStop = 's';
constexpr std::uint8_t kKeyLouder = ']', kKeySofter = '[';

// The music indicator on the backdrop, and its colours on black.
constexpr std::uint8_t kPlayMarkColumn = 14, kStopMarkColumn = 34, kIndicatorRow = 9;
constexpr std::string_view kPlayMark = "\x10", kStopMark = "\xFE";
constexpr std::uint8_t kPlayOn = 10, kStopOn = 4;    // light green, red
constexpr std::uint8_t kPlayOff = 2, kStopOff = 12;  // green, light red

// The volume bar: 15 cells from column 17 of row 9.
constexpr std::uint8_t kBarColumn = 17, kBarRow = 9;
constexpr int kBarCells = 15;
constexpr int kVolumePerCell = 15;
constexpr std::int16_t kVolumeStep = 5, kMaxVolume = 255;
constexpr std::uint8_t kBarLit = 196, kBarUnlit = '-';
constexpr std::uint8_t kBarLitColour = 11, kBarUnlitColour = 3;

// The hidden prompt.
constexpr std::uint8_t kPromptColumn = 28, kPromptRow = 16;
constexpr std::uint8_t kPromptLength = 7;
constexpr std::string_view kSecretWord = "thistle";
constexpr std::uint16_t kPromptFadeMs = 15, kMenuFadeInMs = 10;

bool IsMenuKey(std::uint8_t key) {
  return key == kKeyEnter || key == kKeyEsc || key == kKeyUp || key == kKeyDown || key == kKeyStop ||
         key == kKeyPlay || key == kKeyLouder || key == kKeySofter;
}

std::uint8_t RowByte(std::int16_t row) { return static_cast<std::uint8_t>(row); }

void Blank(Machine& machine, std::int16_t row) { video::WriteColoured(machine, kMenuColumn, RowByte(row), kLabelBlank, 0, 0); }

void DrawLabel(Machine& machine, ShowState& state, std::int16_t row, std::uint8_t colour) {
  video::WriteColoured(machine, kMenuColumn, RowByte(row), state.menu.current_label, colour, 0);
}

void RestLabel(Machine& machine, ShowState& state) {
  state.timing.WaitRetrace();
  DrawLabel(machine, state, kRestRow, kRestColour);
}

// The old label slides from the resting row to `away_row` and is gone; the
// new one comes in from `enter_row` to rest. Each position shows for one
// 30 ms step.
void Slide(Machine& machine, ShowState& state, int step, std::int16_t away_row, std::int16_t enter_row) {
  std::int16_t& row = state.menu.row;
  row = kRestRow;
  do {
    Blank(machine, row);
    row = static_cast<std::int16_t>(row + step);
    state.timing.WaitRetrace();
    DrawLabel(machine, state, row, kSlideColour);
    state.timing.DelayMs(kSlideStepMs);
    Blank(machine, row);
  } while (row != away_row);
  Blank(machine, away_row);
  state.menu.current_label = state.menu.incoming_label;
  row = enter_row;
  do {
    state.timing.WaitRetrace();
    DrawLabel(machine, state, row, kSlideColour);
    state.timing.DelayMs(kSlideStepMs);
    Blank(machine, row);
    row = static_cast<std::int16_t>(row + step);
    Blank(machine, row);
  } while (row != kRestRow);
  RestLabel(machine, state);
}

void MoveDown(Machine& machine, ShowState& state) {
  std::int16_t& selection = state.reader.Selection;
  selection = static_cast<std::int16_t>(selection == 4 ? 1 : selection + 1);
  DecorateLabel(state);
  Slide(machine, state, +1, kBottomRow, kTopRow);
}

void MoveUp(Machine& machine, ShowState& state) {
  std::int16_t& selection = state.reader.Selection;
  selection = static_cast<std::int16_t>(selection == 1 ? 4 : selection - 1);
  DecorateLabel(state);
  Slide(machine, state, -1, kTopRow, kBottomRow);
}

void DrawMarks(Machine& machine, std::uint8_t play_colour, std::uint8_t stop_colour) {
  video::WriteColoured(machine, kPlayMarkColumn, kIndicatorRow, kPlayMark, play_colour, 0);
  video::WriteColoured(machine, kStopMarkColumn, kIndicatorRow, kStopMark, stop_colour, 0);
}

std::string_view LabelOf(const std::array<std::string_view, 5>& labels, std::int16_t selection) {
  return labels[static_cast<std::size_t>(std::clamp<std::int16_t>(selection, 1, 4))];
}

}  // namespace

void ShowMainMenu(Machine& machine, ShowState& state) {
  reader::ReaderState& reader = state.reader;
  for (;;) {
    reader.Selection = 1;
    state.menu.current_label = std::string(kDottedLabels[1]);
    video::WriteColoured(machine, kMenuColumn, kRestRow, state.menu.current_label, kRestColour, 0);
    bool restart = false;
    while (!restart) {
      state.menu.current_label = std::string(LabelOf(kPlainLabels, reader.Selection));
      // Keys are not flushed before the read: keys typed while the menu was
      // prepared, or during a slide, are read next.
      for (;;) {
        video::PlaceCursor(machine, kKeyCursorColumn, kKeyCursorRow);
        reader.LastKey = machine.console().ReadKey();
        if (reader.LastKey == kKeyTab) {
          HiddenPrompt(machine, state);
          restart = true;
          break;
        }
        if (IsMenuKey(reader.LastKey)) break;
      }
      if (restart) break;
      // Keys already waiting behind the accepted one are dropped.
      video::FlushKeyboard(machine);
      switch (reader.LastKey) {
        case kKeyPlay: TurnMusicOn(machine, state); break;
        case kKeyStop: TurnMusicOff(machine, state); break;
        case kKeyLouder: VolumeUp(machine, state); break;
        case kKeySofter: VolumeDown(machine, state); break;
        case kKeyDown: MoveDown(machine, state); break;
        case kKeyUp: MoveUp(machine, state); break;
        default:
          reader.MainChoice = reader.Selection;
          return;
      }
    }
  }
}

void DecorateLabel(ShowState& state) {
  state.menu.incoming_label = std::string(LabelOf(kDottedLabels, state.reader.Selection));
}

void TurnMusicOn(Machine& machine, ShowState& state) {
  DrawMarks(machine, kPlayOn, kStopOn);
  if (state.MusicOn == 0) {
    state.MusicOn = 1;
    if (state.MusicModule) machine.kit().PlayMusic(*state.MusicModule);
  }
}

void TurnMusicOff(Machine& machine, ShowState& state) {
  DrawMarks(machine, kPlayOff, kStopOff);
  if (state.MusicOn == 1) {
    machine.kit().StopMusic();
    state.MusicOn = 0;
  }
}

void ApplyVolume(Machine& machine, ShowState& state) {
  machine.kit().SetMusicVolume(static_cast<std::uint8_t>(state.Volume));
  const int lit = std::min(state.Volume / kVolumePerCell, kBarCells);
  for (int cell = 0; cell < kBarCells; ++cell) {
    const bool on = cell < lit;
    const std::string text(1, static_cast<char>(on ? kBarLit : kBarUnlit));
    video::WriteColoured(machine, static_cast<std::uint8_t>(kBarColumn + cell), kBarRow, text,
                         on ? kBarLitColour : kBarUnlitColour, 0);
  }
}

// The kit hears the volume on every press, also when it did not change.
void VolumeUp(Machine& machine, ShowState& state) {
  if (state.Volume < kMaxVolume) state.Volume = static_cast<std::int16_t>(state.Volume + kVolumeStep);
  ApplyVolume(machine, state);
}

void VolumeDown(Machine& machine, ShowState& state) {
  if (state.Volume > 0) state.Volume = static_cast<std::int16_t>(state.Volume - kVolumeStep);
  ApplyVolume(machine, state);
}

// The music indicator and the volume bar are not drawn again: until the
// next music or volume key they show the backdrop's own cells.
void HiddenPrompt(Machine& machine, ShowState& state) {
  DisableVuMeters(*state.tick);
  state.palette.FadeOut(kPromptFadeMs);
  reader::CopyScreenImage(machine, reader::ScreenName::ShowScreen7);
  state.palette.FadeIn(kPromptFadeMs);
  video::PlaceCursor(machine, kPromptColumn, kPromptRow);
  const std::string word = ReadPromptLine(machine, kPromptLength);
  if (word == kSecretWord) {
    game::PlayBlockGame(machine);
    // The game's mode set on the way out shows the cursor again and loads
    // the standard font, which has no bar at character 228: the menu keeps
    // the cursor hidden and its meters drawn as bars, not as sigmas.
    video::HideCursor(machine);
    LoadVuGlyph(machine, *state.tick);
  }
  state.palette.FadeOut(kPromptFadeMs);
  reader::CopyScreenImage(machine, reader::ScreenName::ShowScreen4);
  state.palette.FadeIn(kMenuFadeInMs);
  EnableVuMeters(*state.tick);
}

std::string ReadPromptLine(Machine& machine, std::uint8_t max_length) {
  // Capacity byte, count byte, then room for the characters and the
  // carriage return.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(max_length) + 3, 0);
  buffer[0] = static_cast<std::uint8_t>(max_length + 1);
  machine.dos().BufferedInput(buffer);
  const std::size_t count = std::min<std::size_t>(buffer[1], max_length);
  return std::string(buffer.begin() + 2, buffer.begin() + 2 + static_cast<std::ptrdiff_t>(count));
}

}  // namespace obelisk::show
