#include "video/palette.h"

#include <algorithm>

#include "platform/machine.h"
#include "video/timing.h"

namespace obelisk::video {
namespace {

// The DAC: an index written to 3C7h selects an entry for reading, one
// written to 3C8h an entry for writing; 3C9h then carries red, green and
// blue in turn. One index serves both directions, so an access that
// begins while another is half done corrupts both.
constexpr std::uint16_t kDacReadIndex = 0x3C7;
constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;

constexpr std::uint8_t kMaxLevel = 63;
constexpr std::size_t kTextColourEntries = 64;
constexpr std::uint16_t kBackgroundStepMs = 10;

// The integer part of a running component. A running value may end a
// hair below 0 (50 steps of 0.76 down from 38); truncation toward zero
// writes 0 there. Beyond the second pass the colour would run on past
// either end and wrap into a bright byte; it stops at black or full
// intensity instead.
std::uint8_t Component(double running) {
  return static_cast<std::uint8_t>(std::clamp(running, 0.0, static_cast<double>(kMaxLevel)));
}

}  // namespace

Palette::Palette(Machine& machine, Timing& timing) : machine_(machine), timing_(timing) {}

DacColour Palette::GetDacEntry(std::uint8_t index) {
  // The tick handler writes entry 1 from interrupt time; it must not move
  // the DAC index between this index write and the third read.
  InterruptsOff guard(machine_);
  machine_.Out(kDacReadIndex, index);
  DacColour c;
  c.r = machine_.In(kDacData);
  c.g = machine_.In(kDacData);
  c.b = machine_.In(kDacData);
  return c;
}

void Palette::SetDacEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green,
                          std::uint8_t blue) {
  // An entry write reaches the DAC whole: no other entry write (the tick
  // handler's) between the index and the blue component.
  InterruptsOff guard(machine_);
  machine_.Out(kDacWriteIndex, index);
  machine_.Out(kDacData, red);
  machine_.Out(kDacData, green);
  machine_.Out(kDacData, blue);
}

void Palette::SetDacEntryBios(std::uint16_t index, std::uint8_t red, std::uint8_t green,
                              std::uint8_t blue) {
  InterruptsOff guard(machine_);
  machine_.video_bios().SetDacRegister(index, red, green, blue);
}

void Palette::SetBrightness(std::uint8_t level) {
  for (std::size_t i = 0; i < kTextColourEntries; ++i) {
    const DacColour& saved = SavedPalette[i];
    auto scale = [level](std::uint8_t c) {
      return static_cast<std::uint8_t>(c * level / kMaxLevel);
    };
    SetDacEntry(static_cast<std::uint8_t>(i), scale(saved.r), scale(saved.g), scale(saved.b));
  }
}

void Palette::FadeIn(std::uint16_t delay_ms) {
  for (int level = 0; level <= kMaxLevel; ++level) {
    SetBrightness(static_cast<std::uint8_t>(level));
    timing_.DelayMs(delay_ms);
  }
}

void Palette::FadeOut(std::uint16_t delay_ms) {
  for (std::size_t i = 0; i < kTextColourEntries; ++i) {
    SavedPalette[i] = GetDacEntry(static_cast<std::uint8_t>(i));
  }
  for (int level = kMaxLevel; level >= 0; --level) {
    SetBrightness(static_cast<std::uint8_t>(level));
    timing_.DelayMs(delay_ms);
  }
}

// A step that does not divide 63 would jump past the end and, the grey
// wrapping as an integer, never meet it exactly: the grey stops at the end
// instead. A step of 0 or less never gets there and writes nothing.
void Palette::BrightenBackground(std::int16_t step) {
  if (step <= 0) return;
  int v = 0;
  do {
    v = std::min(v + step, static_cast<int>(kMaxLevel));
    timing_.DelayMs(kBackgroundStepMs);
    const auto grey = static_cast<std::uint8_t>(v);
    SetDacEntry(0, grey, grey, grey);
    timing_.WaitRetrace();
  } while (v != kMaxLevel);
}

void Palette::DarkenBackground(std::int16_t step) {
  if (step <= 0) return;
  int v = kMaxLevel;
  do {
    v = std::max(v - step, 0);
    timing_.DelayMs(kBackgroundStepMs);
    const auto grey = static_cast<std::uint8_t>(v);
    SetDacEntry(0, grey, grey, grey);
    timing_.WaitRetrace();
  } while (v != 0);
}

void Palette::FadeDacEntry(std::uint8_t index, DacColour from, DacColour to, std::uint8_t steps,
                           std::uint8_t delay_ms, std::uint8_t passes) {
  std::array<double, 3> running{static_cast<double>(from.r), static_cast<double>(from.g),
                                static_cast<double>(from.b)};
  unsigned pass = 1;
  while (pass <= passes) {
    FadePass(index, from, to, steps, delay_ms, true, running);
    ++pass;
    // Every pass after the first goes back: a third would carry the colour
    // past where it started.
    while (pass <= passes) {
      FadePass(index, from, to, steps, delay_ms, false, running);
      ++pass;
    }
  }
}

void Palette::FadePass(std::uint8_t index, DacColour from, DacColour to, std::uint8_t steps,
                       std::uint8_t delay_ms, bool forward, std::array<double, 3>& running) {
  const std::array<int, 3> start{from.r, from.g, from.b};
  const std::array<int, 3> end{to.r, to.g, to.b};
  for (unsigned j = 1; j <= steps; ++j) {
    for (std::size_t c = 0; c < 3; ++c) {
      // The integer difference divided as a real: each step is the same
      // fraction, and the sum of them may end a hair off the target.
      if (start[c] > end[c]) {
        const double step = static_cast<double>(start[c] - end[c]) / steps;
        running[c] += forward ? -step : step;
      } else if (end[c] > start[c]) {
        const double step = static_cast<double>(end[c] - start[c]) / steps;
        running[c] += forward ? step : -step;
      }
    }
    SetDacEntryBios(index, Component(running[0]), Component(running[1]), Component(running[2]));
    // The runtime's ordinary wait, not DelayMs: the pace of these fades
    // does not rest on the calibrated loop.
    if (delay_ms > 0) machine_.console().Delay(delay_ms);
  }
}

}  // namespace obelisk::video
