// Display-controller effects on virtual time: the CRTC register bits and
// port sequences, the wobble's split line frame by frame, and the
// scan-line scroll one position per display frame.
#include "video/display_effects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/video/fixture.h"
#include "video/timing.h"

namespace obelisk::video {
namespace {

using testing::CrtcTap;
using testing::MsFromTicks;
using testing::TestConfig;
using Access = CrtcTap::Access;

// Members are built in declaration order, so the machine exists before timing and effects are
// handed it; reordering these fields would give them an unconstructed machine.
struct Rig {
  Rig() : machine(TestConfig()), timing(machine), effects(machine, timing) {}
  Machine machine;
  Timing timing;
  DisplayEffects effects;
};

// Data accesses of a tap log without their times.
std::vector<Access> Untimed(std::vector<Access> log) {
  // Times are zeroed so that a log compares equal to an expected list written with 0 in every at
  // field.
  for (Access& a : log) a.at = 0;
  return log;
}

TEST(SetLineCompare, SplitsTheValueOverThreeRegisters) {
  // Each case gives the value, the low byte expected in register 18h, and whether bit 8 lands in
  // overflow bit 4 and bit 9 in maximum-scan-line bit 6; for example 400 = 190h gives 90h, with
  // bit 8 set and bit 9 clear.
  struct Case {
    std::uint16_t value;
    std::uint8_t reg18;
    bool overflow_bit4, max_scan_bit6;
    std::uint16_t decoded;
  };
  const Case cases[] = {
      {400, 0x90, true, false, 400},  {0, 0x00, false, false, 0},
      {0x2FF, 0xFF, false, true, 0x2FF}, {1023, 0xFF, true, true, 1023},
      {1024 + 5, 0x05, false, false, 5},  // only 10 bits are used
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value));
    // The real registers, write protection on as mode 3 leaves it: bit 4
    // of the overflow register stays writable.
    Rig rig;
    Vga& vga = rig.machine.vga();
    vga.set_crtc(0x07, c.overflow_bit4 ? 0x0F : 0x1F);
    vga.set_crtc(0x09, c.max_scan_bit6 ? 0x8F : 0xCF);
    rig.effects.SetLineCompare(c.value);
    EXPECT_EQ(vga.crtc(0x18), c.reg18);
    EXPECT_EQ(vga.crtc(0x07), c.overflow_bit4 ? 0x1F : 0x0F);
    EXPECT_EQ(vga.crtc(0x09), c.max_scan_bit6 ? 0xCF : 0x8F);
    EXPECT_EQ(vga.LineCompare(), c.decoded);
    EXPECT_EQ(vga.MaxScanLine(), 15);
  }
}

// Register 18h is written outright; 07h and 09h are read first and written back with only their
// one bit changed: 1Fh already has bit 4, and 4Fh loses bit 6 because 400 has no bit 9.
TEST(SetLineCompare, ReadModifyWriteSequence) {
  Rig rig;
  rig.machine.vga().set_crtc(0x07, 0x1F);
  rig.machine.vga().set_crtc(0x09, 0x4F);
  CrtcTap tap(rig.machine);
  rig.effects.SetLineCompare(400);
  const std::vector<Access> expected{
      {true, 0x18, 0x90, 0},  {false, 0x07, 0x1F, 0}, {true, 0x07, 0x1F, 0},
      {false, 0x09, 0x4F, 0}, {true, 0x09, 0x0F, 0},
  };
  EXPECT_EQ(Untimed(tap.log), expected);
}

TEST(SetStartAddress, LowByteThenHighByte) {
  Rig rig;
  CrtcTap tap(rig.machine);
  // 4000 = 0FA0h: A0h goes to register 0Dh, then 0Fh to 0Ch.
  rig.effects.SetStartAddress(4000);
  const std::vector<Access> expected{{true, 0x0D, 0xA0, 0}, {true, 0x0C, 0x0F, 0}};
  EXPECT_EQ(Untimed(tap.log), expected);
  EXPECT_EQ(rig.machine.vga().StartAddress(), 4000);
}

TEST(SetViewLine, WholeRowsInTheStartAddressTheRestInThePresetRowScan) {
  struct Case {
    std::uint16_t line, start;
    std::uint8_t preset;
  };
  // start = line / 16 x 80 and preset = line % 16: 37 is 2 rows of 80 and 5 scan lines, giving 160
  // and 5; 399 gives 24 rows, 1920, and 15.
  for (const Case& c : {Case{37, 160, 5}, Case{400, 2000, 0}, Case{0, 0, 0}, Case{15, 0, 15},
                        Case{16, 80, 0}, Case{399, 1920, 15}}) {
    SCOPED_TRACE(std::to_string(c.line));
    Rig rig;
    rig.machine.vga().set_crtc(0x08, 0x60 | 3);  // byte panning set: written as 0
    rig.effects.SetViewLine(c.line);
    EXPECT_EQ(rig.machine.vga().StartAddress(), c.start);
    EXPECT_EQ(rig.machine.vga().crtc(0x08), c.preset);
  }
}

TEST(SetViewLine, StartAddressBeforeTheRetracePresetRowScanDuringIt) {
  Rig rig;
  // f is the next frame; the call begins 1000 ticks after that frame starts, and the preset write
  // must then wait for the same frame's retrace.
  const std::uint64_t f = rig.machine.FrameNumber() + 1;
  rig.machine.AdvanceTo(DisplayTiming::FrameStart(f) + 1000);
  CrtcTap tap(rig.machine);
  rig.effects.SetViewLine(37);
  ASSERT_EQ(tap.log.size(), 3u);
  // Two 16-bit OUTs: each puts index and value in one bus cycle.
  EXPECT_EQ(tap.log[0], (Access{true, 0x0C, 0x00, DisplayTiming::FrameStart(f) + 1000}));
  // Here the high byte goes first and the low byte one tick later, the reverse of
  // SetStartAddress's order.
  EXPECT_EQ(tap.log[1], (Access{true, 0x0D, 0xA0, DisplayTiming::FrameStart(f) + 1001}));
  EXPECT_TRUE(tap.log[2].write);
  EXPECT_EQ(tap.log[2].index, 0x08);
  EXPECT_EQ(tap.log[2].value, 5);
  // Bit 3 of the input status, read at the write's own time, shows the vertical retrace was under
  // way.
  EXPECT_NE(rig.machine.vga().InputStatus(tap.log[2].at) & 0x08, 0);
  EXPECT_GE(tap.log[2].at, DisplayTiming::RetraceStart(f));
  // Returns once the retrace is over.
  EXPECT_EQ(rig.machine.Now(), DisplayTiming::RetraceEnd(f) + kPortAccessTicks);
}

TEST(SplitScreenWobble, SplitLineFrameByFrame) {
  Rig rig;
  // The first DelayMs calibrates; running it here keeps that wait out of the span timed from
  // start.
  rig.timing.DelayMs(0);
  CrtcTap tap(rig.machine);
  std::vector<std::uint16_t> lines;  // after each SetLineCompare
  // Register 09h is the last of SetLineCompare's writes, so the line compare read at this point is
  // the complete new value.
  tap.on_write = [&](std::uint8_t index, std::uint8_t) {
    if (index == 0x09) lines.push_back(rig.machine.vga().LineCompare());
  };
  const Ticks start = rig.machine.Now();
  rig.effects.SplitScreenWobble();

  // SetLineCompare(0) and the incoming picture's start address come first.
  ASSERT_GE(tap.log.size(), 7u);
  EXPECT_EQ(tap.log[0].index, 0x18);
  // Entries 0 to 4 are SetLineCompare's write of 18h and its read-write pairs on 07h and 09h; the
  // start address 4000 follows, low byte then high.
  EXPECT_EQ(tap.log[5], (Access{true, 0x0D, 4000 & 0xFF, tap.log[5].at}));
  EXPECT_EQ(tap.log[6], (Access{true, 0x0C, 4000 >> 8, tap.log[6].at}));
  // One value for the opening SetLineCompare(0) and one for each of frames 0 to 399, hence lines[1
  // + frame] below.
  ASSERT_EQ(lines.size(), 1u + 400u);
  EXPECT_EQ(lines[0], 0);
  struct Frame {
    int frame;
    std::uint16_t line;
  };
  const Frame frames[] = {
      {0, 0},      // sin 0
      {30, 80},    // 50.0001 + 30
      {90, 189},   // sin(90 x 3.1416 / 180) x 100 = 99.99999: 99 + 90
      {200, 166},  // -34.2 truncated toward zero: -34 + 200
      {375, 400},  // angle 15: 25 + 375
      {376, 400},  // angle 16: 27 + 376 = 403, clamped
      {399, 400},
  };
  for (const Frame& f : frames) EXPECT_EQ(lines[1 + f.frame], f.line) << "frame " << f.frame;
  for (std::uint16_t line : lines) EXPECT_LE(line, 400);

  // The start address goes back to 0; the line compare stays at 400.
  EXPECT_EQ(rig.machine.vga().StartAddress(), 0);
  EXPECT_EQ(rig.machine.vga().LineCompare(), 400);
  // The final two accesses put the start address back to 0, low byte then high.
  EXPECT_EQ(Untimed({tap.log.end() - 2, tap.log.end()}),
            (std::vector<Access>{{true, 0x0D, 0, 0}, {true, 0x0C, 0, 0}}));
  // Paced by DelayMs(5) alone.
  EXPECT_NEAR(MsFromTicks(rig.machine.Now() - start), 2000.0, 5.0);
}

// The view position set at each preset-row-scan write, with its frame.
struct ViewStep {
  std::uint16_t start;
  std::uint8_t preset;
  std::uint64_t frame;
};

// A member pointer lets both scroll directions be recorded the same way; the start address read at
// a preset write is the one already in place, since it is written before the preset.
std::vector<ViewStep> RecordScroll(Rig& rig, void (DisplayEffects::*scroll)()) {
  CrtcTap tap(rig.machine);
  std::vector<ViewStep> steps;
  tap.on_write = [&](std::uint8_t index, std::uint8_t value) {
    if (index == 0x08) steps.push_back({rig.machine.vga().StartAddress(), value, rig.machine.FrameNumber()});
  };
  (rig.effects.*scroll)();
  return steps;
}

TEST(ScrollView, TwentyScanLinesPerFrameAndTheLastPositionSetOnItsOwn) {
  Rig rig;
  const std::vector<ViewStep> down = RecordScroll(rig, &DisplayEffects::ScrollViewDown);
  ASSERT_EQ(down.size(), 21u);
  for (std::size_t i = 0; i < down.size(); ++i) {
    const int line = static_cast<int>(i) * 20;
    EXPECT_EQ(down[i].start, line / 16 * 80) << "position " << i;
    EXPECT_EQ(down[i].preset, line % 16) << "position " << i;
    EXPECT_EQ(down[i].frame, down[0].frame + i) << "one position a frame";
  }
  EXPECT_EQ(rig.effects.ViewLine, 400);
  EXPECT_EQ(rig.machine.vga().StartAddress(), 2000);
  EXPECT_EQ(rig.machine.vga().PresetRowScan(), 0);

  const std::vector<ViewStep> up = RecordScroll(rig, &DisplayEffects::ScrollViewUp);
  ASSERT_EQ(up.size(), 21u);
  for (std::size_t i = 0; i < up.size(); ++i) {
    const int line = 400 - static_cast<int>(i) * 20;
    EXPECT_EQ(up[i].start, line / 16 * 80) << "position " << i;
    EXPECT_EQ(up[i].preset, line % 16) << "position " << i;
    EXPECT_EQ(up[i].frame, up[0].frame + i) << "one position a frame";
  }
  EXPECT_EQ(rig.effects.ViewLine, 0);
  EXPECT_EQ(rig.machine.vga().StartAddress(), 0);
}

}  // namespace
}  // namespace obelisk::video
