// The show mode's state: what the driver owns and the menus, captions,
// wipes and the tick handler share, for the whole run of the show mode.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/kit.h"
#include "reader/issue_index.h"
#include "reader/reader_state.h"
#include "reader/viewer.h"
#include "show/tick_handler.h"
#include "sound/loader.h"
#include "sound/setup.h"
#include "sound/timer.h"
#include "video/display_effects.h"
#include "video/palette.h"
#include "video/timing.h"

namespace obelisk {
class Machine;
}

namespace obelisk::show {

// A whole screen of cells: 25 rows of 80 (character, attribute).
using ScreenBuffer = std::array<std::uint8_t, 4000>;

// The main menu's own state.
struct MenuState {
  std::string current_label;   // the label on show or sliding away
  std::string incoming_label;  // set by DecorateLabel
  std::int16_t row = 0;        // where a sliding label is
};

struct ShowState {
  // Lends Timing and Palette to the tick handler for as long as this state
  // lives; the destructor takes them back with both switches off.
  ShowState(Machine& machine, std::shared_ptr<TickState> tick_state);
  ~ShowState();
  ShowState(const ShowState&) = delete;
  ShowState& operator=(const ShowState&) = delete;

  // One calibration, one SavedPalette and one set of display effects for
  // the driver and the tick handler alike.
  video::Timing timing;
  video::Palette palette;
  video::DisplayEffects effects;
  std::shared_ptr<TickState> tick;

  sound::SetupState setup;
  sound::Loader loader;  // holds LoadErrorCode
  sound::TimerService timer;

  std::int16_t Volume = 255;  // music volume 0..255
  std::uint8_t MusicOn = 1;   // 0 once the reader stopped the music
  obelisk::SoundConfig SoundConfig;
  ModuleRecord* MusicModule = nullptr;
  SampleRecord* WooshSample = nullptr;
  SampleRecord* CrashSample = nullptr;
  char NoteKey = 0;           // the key whose note PlayKeyNote plays
  std::string Caption;        // what the typing operations show
  std::int16_t CaptionRow = 0;
  ScreenBuffer MenuBackdrop{};
  ScreenBuffer ListBackdrop{};
  ScreenBuffer BlankBuffer{};

  // Selection, LastKey, MainChoice, SectionTag, SectionLimit, EntryNumber:
  // the same meaning as in the plain mode, kept apart from it.
  reader::ReaderState reader;
  reader::IssueIndex index;
  reader::ViewerState viewer;
  MenuState menu;
};

}  // namespace obelisk::show
