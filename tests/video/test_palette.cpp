// Palette control and fades on virtual time: the DAC accesses, the
// brightness scale and its pairing of FadeOut and FadeIn, the background
// flash, the single-entry fade and entry writes shared with a tick handler.
#include "video/palette.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/machine.h"
#include "tests/video/fixture.h"
#include "video/timing.h"

namespace obelisk::video {
namespace {

using testing::DacTrace;
using testing::MsFromTicks;
using testing::TestConfig;

constexpr DacColour kBlack{0, 0, 0};

struct Rig {
  Rig() : machine(TestConfig()), timing(machine), palette(machine, timing) {}
  void Calibrate() { timing.DelayMs(0); }
  std::array<DacColour, 64> Shown() {
    std::array<DacColour, 64> entries;
    for (int i = 0; i < 64; ++i) entries[i] = machine.vga().dac(static_cast<std::uint8_t>(i));
    return entries;
  }

  Machine machine;
  Timing timing;
  Palette palette;
};

TEST(DacEntries, PortsAndBiosWriteWhatThePortsReadBack) {
  Rig rig;
  rig.palette.SetDacEntry(200, 12, 34, 56);
  EXPECT_EQ(rig.palette.GetDacEntry(200), (DacColour{12, 34, 56}));
  // The DAC keeps 6 bits of each component.
  rig.palette.SetDacEntry(201, 64 + 5, 128 + 63, 255);
  EXPECT_EQ(rig.palette.GetDacEntry(201), (DacColour{5, 63, 63}));
  rig.palette.SetDacEntryBios(7, 1, 2, 3);
  EXPECT_EQ(rig.palette.GetDacEntry(7), (DacColour{1, 2, 3}));
  // Entry writes leave the interrupt flag as they found it.
  EXPECT_TRUE(rig.machine.InterruptsEnabled());
}

TEST(SetBrightness, ScalesTheSavedPaletteDroppingRemainders) {
  struct Case {
    std::uint8_t saved, level, shown;
  };
  const Case cases[] = {
      {63, 31, 31}, {1, 31, 0}, {63, 63, 63}, {1, 63, 1}, {40, 32, 20},
      {62, 1, 0},   {63, 1, 1}, {63, 0, 0},   {32, 62, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.saved) + " at level " + std::to_string(c.level));
    Rig rig;
    rig.palette.SavedPalette.fill(DacColour{c.saved, 0, c.saved});
    rig.palette.SavedPalette[63] = DacColour{0, c.saved, 0};
    rig.palette.SetBrightness(c.level);
    EXPECT_EQ(rig.machine.vga().dac(0), (DacColour{c.shown, 0, c.shown}));
    EXPECT_EQ(rig.machine.vga().dac(63), (DacColour{0, c.shown, 0}));
  }
}

TEST(Fades, FadeOutThenFadeInReturnsExactlyToTheCapturedColours) {
  Rig rig;
  rig.Calibrate();
  rig.palette.SetDacEntry(1, 50, 50, 50);
  const std::array<DacColour, 64> before = rig.Shown();
  const DacColour entry_64 = rig.machine.vga().dac(64);

  // Delay 0: black at once, nothing but the port accesses.
  Ticks start = rig.machine.Now();
  rig.palette.FadeOut(0);
  EXPECT_LT(MsFromTicks(rig.machine.Now() - start), 20.0);
  EXPECT_EQ(rig.palette.SavedPalette, before);
  for (const DacColour& c : rig.Shown()) EXPECT_EQ(c, kBlack);
  EXPECT_EQ(rig.machine.vga().dac(64), entry_64);  // only the text colours

  // 64 levels, each followed by its wait.
  start = rig.machine.Now();
  rig.palette.FadeIn(10);
  EXPECT_NEAR(MsFromTicks(rig.machine.Now() - start), 640.0, 15.0);
  EXPECT_EQ(rig.Shown(), before);
}

TEST(Fades, FadeInWithoutAFadeOutLeavesTheTextColoursBlack) {
  Rig rig;
  rig.palette.FadeIn(1);
  for (const DacColour& c : rig.Shown()) EXPECT_EQ(c, kBlack);
}

TEST(BackgroundFlash, GreyStepsOfEntry0) {
  struct Case {
    const char* name;
    bool brighten;
    std::int16_t step;
    std::size_t writes;
    std::uint8_t first, last;
  };
  const Case cases[] = {
      {"white in one step", true, 63, 1, 63, 63},
      {"dies away in 63 steps", false, 1, 63, 62, 0},
      {"brighten by 21", true, 21, 3, 21, 63},
      // A step that does not divide 63 stops at the end instead of running
      // past it for ever.
      {"brighten by 2", true, 2, 32, 2, 63},
      {"darken by 10", false, 10, 7, 53, 0},
      {"brighten by 0", true, 0, 0, 0, 0},
      {"darken by -1", false, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.Calibrate();
    DacTrace trace(rig.machine, 0);
    const Ticks start = rig.machine.Now();
    if (c.brighten) {
      rig.palette.BrightenBackground(c.step);
    } else {
      rig.palette.DarkenBackground(c.step);
    }
    ASSERT_EQ(trace.writes.size(), c.writes);
    EXPECT_EQ(trace.merged, 0);
    if (c.writes == 0) continue;
    EXPECT_EQ(trace.writes.front(), (DacColour{c.first, c.first, c.first}));
    EXPECT_EQ(trace.writes.back(), (DacColour{c.last, c.last, c.last}));
    // 10 ms and up to one frame's retrace wait per step.
    const double ms = MsFromTicks(rig.machine.Now() - start);
    EXPECT_GE(ms, 10.0 * static_cast<double>(c.writes));
    EXPECT_LE(ms, 24.4 * static_cast<double>(c.writes));
  }
}

TEST(FadeDacEntry, FirstAndLastWrites) {
  struct Case {
    const char* name;
    DacColour from, to;
    std::uint8_t steps, delay_ms, passes;
    std::size_t writes;
    DacColour first, last;
  };
  const Case cases[] = {
      // The tick handler's caption fade: 0.5 a step.
      {"grey 50 to black", {50, 50, 50}, kBlack, 100, 5, 1, 100, {49, 49, 49}, kBlack},
      // 50 steps of 0.76: in double precision the sum up ends a hair above
      // 38 and the sum down a hair below 0, which still writes 0.
      {"black to (0,38,38)", kBlack, {0, 38, 38}, 50, 5, 1, 50, kBlack, {0, 38, 38}},
      {"(0,38,38) to black", {0, 38, 38}, kBlack, 50, 5, 1, 50, {0, 37, 37}, kBlack},
      {"(0,38,38) to black in 30", {0, 38, 38}, kBlack, 30, 30, 1, 30, {0, 36, 36}, kBlack},
      // Here the sum stays a hair below 38 and the last write is 37.
      {"black to (0,38,38) in 30", kBlack, {0, 38, 38}, 30, 1, 1, 30, {0, 1, 1}, {0, 37, 37}},
      {"grey 19 to black in 100", {19, 19, 19}, kBlack, 100, 5, 1, 100, {18, 18, 18}, kBlack},
      {"one step", kBlack, {0, 38, 38}, 1, 1, 1, 1, {0, 38, 38}, {0, 38, 38}},
      {"equal components", {19, 19, 19}, {19, 19, 19}, 10, 2, 1, 10, {19, 19, 19}, {19, 19, 19}},
      {"mixed directions", {10, 0, 63}, {0, 20, 63}, 10, 1, 1, 10, {9, 2, 63}, {0, 20, 63}},
      {"there and back", kBlack, {50, 50, 50}, 50, 1, 2, 100, {1, 1, 1}, kBlack},
      {"no steps", kBlack, {50, 50, 50}, 0, 5, 1, 0, kBlack, kBlack},
      {"no passes", kBlack, {50, 50, 50}, 50, 5, 0, 0, kBlack, kBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.palette.SetDacEntry(3, 7, 7, 7);
    DacTrace trace(rig.machine, 3);
    const Ticks start = rig.machine.Now();
    rig.palette.FadeDacEntry(3, c.from, c.to, c.steps, c.delay_ms, c.passes);
    ASSERT_EQ(trace.writes.size(), c.writes);
    EXPECT_EQ(trace.merged, 0);
    if (c.writes > 0) {
      EXPECT_EQ(trace.writes.front(), c.first);
      EXPECT_EQ(trace.writes.back(), c.last);
      if (c.from == c.to) {
        for (const DacColour& w : trace.writes) EXPECT_EQ(w, c.from);
      }
    }
    // The runtime's ordinary wait after every write: DelayMs is never
    // called, so nothing was calibrated.
    EXPECT_NEAR(MsFromTicks(rig.machine.Now() - start), static_cast<double>(c.writes * c.delay_ms),
                0.05 + 0.02 * static_cast<double>(c.writes));
    EXPECT_EQ(rig.timing.LoopsPerMs, 0u);
  }
}

TEST(FadeDacEntry, PassesBeyondTwoStopAtBlackInsteadOfWrapping) {
  // Every pass after the first goes backward; the third carries the colour
  // below black, where a wrapped byte would flash at full intensity.
  Rig rig;
  DacTrace trace(rig.machine, 2);
  rig.palette.FadeDacEntry(2, kBlack, {0, 38, 38}, 50, 1, 3);
  ASSERT_EQ(trace.writes.size(), 150u);
  EXPECT_EQ(trace.writes[49], (DacColour{0, 38, 38}));
  for (std::size_t i = 99; i < 150; ++i) EXPECT_EQ(trace.writes[i], kBlack) << "write " << i;
}

TEST(Concurrency, ATickHandlerWritingEntry1NeverSplitsAnEntryAccess) {
  // Like the VU meters: the user tick writes entry 1 from interrupt time
  // while the main flow streams whole palettes in and out of the DAC. An
  // entry access split by the handler's would leave an entry stale (its
  // last components go to the handler's next entry) or read a wrong one.
  Rig rig;
  int handler_runs = 0;
  rig.machine.SetVector(0x1C, InterruptVector([&rig, &handler_runs] {
                          rig.palette.SetDacEntry(1, 0, 0, 45);
                          ++handler_runs;
                        }));
  for (int i = 0; i < 64; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    rig.palette.SavedPalette[i] = DacColour{v, static_cast<std::uint8_t>(63 - v), v};
  }
  const std::array<std::uint8_t, 2> levels{63, 21};
  int mismatches = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::uint8_t level = levels[round % 2];
    rig.palette.SetBrightness(level);
    for (int i = 0; i < 64; ++i) {
      if (i == 1) continue;
      const DacColour& saved = rig.palette.SavedPalette[i];
      const DacColour expected{static_cast<std::uint8_t>(saved.r * level / 63),
                               static_cast<std::uint8_t>(saved.g * level / 63),
                               static_cast<std::uint8_t>(saved.b * level / 63)};
      const auto index = static_cast<std::uint8_t>(i);
      if (rig.machine.vga().dac(index) != expected) ++mismatches;
      if (rig.palette.GetDacEntry(index) != expected) ++mismatches;
    }
  }
  EXPECT_GT(handler_runs, 25);
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace obelisk::video
