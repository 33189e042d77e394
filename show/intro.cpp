// The timed intro: captions typed over the logo screens, and palette
// entries used as inks. Text written in colour n shows palette entry n, so
// fading entry n makes everything drawn in colour n appear or vanish while
// the cells stay in video memory.
#include <array>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "reader/art/catalogue.h"
#include "show/screen_effects.h"
#include "show/show_mode.h"
#include "video/screen.h"

namespace obelisk::show {
namespace {

constexpr std::uint8_t kTextMode = 3;

constexpr DacColour kBlack{0, 0, 0};
constexpr DacColour Grey(std::uint8_t g) { return DacColour{g, g, g}; }
constexpr DacColour kTeal{0, 38, 38};

// Most single-entry fades: 50 steps of 5 ms.
constexpr std::uint8_t kFadeSteps = 50;
constexpr std::uint8_t kSlowFadeSteps = 100;
constexpr std::uint8_t kFadeStepMs = 5;

// The title logo's name letters are drawn in colours 1, 2, 3 and 5.
constexpr std::array<std::uint8_t, 3> kTitleTealEntries = {1, 2, 5};
constexpr std::array<std::uint8_t, 4> kNameFadeOrder = {3, 1, 2, 5};

enum class From { kLeft, kRight };

void SetEntry(ShowState& state, std::uint8_t index, DacColour c) { state.palette.SetDacEntry(index, c.r, c.g, c.b); }

void Fade(ShowState& state, std::uint8_t index, DacColour from, DacColour to, std::uint8_t steps = kFadeSteps) {
  state.palette.FadeDacEntry(index, from, to, steps, kFadeStepMs, 1);
}

void Type(Machine& machine, ShowState& state, std::string_view caption, From from) {
  state.Caption = std::string(caption);
  PlayKeyNote(machine, state);
  if (from == From::kLeft) {
    TypeCaptionFromLeft(machine, state);
  } else {
    TypeCaptionFromRight(machine, state);
  }
}

// Spaces at the cursor in the console's colour.
void Erase(Machine& machine, std::uint8_t column, std::uint8_t row, std::size_t count) {
  video::PlaceCursor(machine, column, row);
  machine.console().Write(std::string(count, ' '));
}

// One of the last three captions: typed on row 19, faded out by the tick
// handler, then the row wiped from `erase_column`.
void LowerCaption(Machine& machine, ShowState& state, std::string_view caption, From from,
                  std::uint8_t erase_column, std::size_t erase_count) {
  SetEntry(state, 1, Grey(50));
  Type(machine, state, caption, from);
  state.timing.DelayMs(1000);
  StartTimedFade(*state.tick);
  state.timing.DelayMs(750);
  Erase(machine, erase_column, 19, erase_count);
}

}  // namespace

void PlayIntro(Machine& machine, ShowState& state) {
  Console& console = machine.console();

  // The earlier logos, the lower one with the first caption.
  for (std::uint8_t entry = 2; entry <= 5; ++entry) SetEntry(state, entry, kBlack);
  reader::CopyScreenImage(machine, reader::ScreenName::ShowScreen3);
  SetEntry(state, 1, Grey(50));
  Type(machine, state, "what was once a dominant name in ascii", From::kLeft);
  state.timing.DelayMs(500);
  Fade(state, 4, kBlack, Grey(38));
  Fade(state, 5, kBlack, Grey(19));
  state.timing.DelayMs(1000);
  StartTimedFade(*state.tick);
  Fade(state, 4, Grey(38), kBlack);
  Fade(state, 5, Grey(19), kBlack);
  Erase(machine, 10, 13, 58);

  // The upper logo with the second caption.
  SetEntry(state, 1, Grey(50));
  Type(machine, state, "a leader in the ascii e-mag scene", From::kRight);
  state.timing.DelayMs(500);
  Fade(state, 2, kBlack, Grey(38));
  Fade(state, 3, kBlack, Grey(19));
  state.timing.DelayMs(1000);
  StartTimedFade(*state.tick);
  Fade(state, 2, Grey(38), kBlack);
  Fade(state, 3, Grey(19), kBlack);

  // A line written whole, faded in and out.
  video::ClearVideoMemory(machine);
  video::PlaceCursor(machine, 26, 13);
  console.Write("now becomes a new way of life");
  Fade(state, 1, kBlack, Grey(50));
  state.timing.DelayMs(1500);
  Fade(state, 1, Grey(50), kBlack);
  Erase(machine, 10, 13, 58);

  // A fresh mode, the crash and a white flash onto the title logo.
  video::ClearVideoMemory(machine);
  console.SetTextMode(kTextMode);
  video::HideCursor(machine);
  SetEntry(state, 4, Grey(19));
  for (std::uint8_t entry : kTitleTealEntries) SetEntry(state, entry, kTeal);
  machine.kit().PlaySample(0, *state.CrashSample);
  state.palette.BrightenBackground(63);
  reader::CopyScreenImage(machine, reader::ScreenName::ShowScreen1);
  state.palette.DarkenBackground(1);

  // The decorations go, then the name letters colour by colour.
  state.timing.DelayMs(1000);
  Fade(state, 4, Grey(19), kBlack, kSlowFadeSteps);
  state.timing.DelayMs(1000);
  for (std::uint8_t entry : kNameFadeOrder) Fade(state, entry, kTeal, kBlack);

  // The logo's body alone, and the subtitle fading in.
  reader::CopyScreenImage(machine, reader::ScreenName::ShowScreen2);
  console.TextColor(3);
  video::PlaceCursor(machine, 29, 17);
  state.CaptionRow = 19;
  console.Write("obelisk issue numba one");
  Fade(state, 3, kBlack, kTeal);

  // Three captions under it.
  console.TextColor(1);
  LowerCaption(machine, state, "a whole new out look on the ascii scene", From::kLeft, 15, 51);
  LowerCaption(machine, state, "brought to you by the makers of lantern and granite", From::kRight, 15, 51);
  LowerCaption(machine, state, "get ready to explore the obelisk theory", From::kLeft, 21, 39);

  // The menu's inks, and the music. Entry 3 stays teal and entry 5
  // black until the next text mode set.
  SetEntry(state, 1, DacColour{0, 0, 32});
  SetEntry(state, 2, DacColour{0, 32, 0});
  SetEntry(state, 4, DacColour{32, 0, 0});
  machine.kit().PlayMusic(*state.MusicModule);
}

}  // namespace obelisk::show
