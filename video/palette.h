// Palette control and fades: the show mode's colour effects are made by
// rewriting DAC registers, never by redrawing.
#pragma once

#include <array>
#include <cstdint>

#include "platform/vga.h"

namespace obelisk {
class Machine;
}

namespace obelisk::video {

class Timing;

class Palette {
 public:
  // The whole-screen fades wait with `timing`'s DelayMs; the single-entry
  // fade uses the runtime's ordinary millisecond wait.
  Palette(Machine& machine, Timing& timing);

  // Entries 0-63 (every text colour) as the last FadeOut found them; black
  // until then. SetBrightness and FadeIn scale it.
  std::array<DacColour, 64> SavedPalette{};

  // One DAC register through ports 3C7h/3C9h.
  DacColour GetDacEntry(std::uint8_t index);
  // One DAC register through ports 3C8h/3C9h.
  void SetDacEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  // One DAC register through the video BIOS (interrupt 10h, AX = 1010h).
  void SetDacEntryBios(std::uint16_t index, std::uint8_t red, std::uint8_t green,
                       std::uint8_t blue);

  // Entries 0-63 as SavedPalette x level / 63, remainders dropped.
  void SetBrightness(std::uint8_t level);
  // Levels 0 up to 63, DelayMs(delay_ms) after each.
  void FadeIn(std::uint16_t delay_ms);
  // Captures entries 0-63 into SavedPalette, then levels 63 down to 0,
  // DelayMs(delay_ms) after each. The screen ends black and a later FadeIn
  // brings the captured colours back.
  void FadeOut(std::uint16_t delay_ms);

  // Entry 0 as a grey rising from 0 to 63 by `step` (10 ms and a retrace
  // wait per step). The show mode flashes the background with step 63.
  void BrightenBackground(std::int16_t step);
  // Entry 0 as a grey falling from 63 to 0 by `step`.
  void DarkenBackground(std::int16_t step);

  // Moves entry `index` from one colour to the other in `steps` equal
  // real-valued steps, writing the integer part of the running colour
  // through the video BIOS after each and waiting `delay_ms` (if not 0).
  // The first pass goes forward, every later pass backward; passes = 2
  // goes there and back.
  void FadeDacEntry(std::uint8_t index, DacColour from, DacColour to, std::uint8_t steps,
                    std::uint8_t delay_ms, std::uint8_t passes);

 private:
  void FadePass(std::uint8_t index, DacColour from, DacColour to, std::uint8_t steps,
                std::uint8_t delay_ms, bool forward, std::array<double, 3>& running);

  Machine& machine_;
  Timing& timing_;
};

}  // namespace obelisk::video
