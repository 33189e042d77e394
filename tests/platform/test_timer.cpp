// The timer chip, the interrupt controller's latch, the BIOS tick and the
// machine's countdown wait.
#include <gtest/gtest.h>

#include <vector>

#include "helpers.h"

namespace obelisk {
namespace {

using testing::TestConfig;

// A vector-08h handler that notes when it ran and acknowledges at once.
struct IrqLog {
  std::vector<Ticks> times;
  void Install(Machine& m) {
    m.SetVector(8, InterruptVector([this, &m] {
      times.push_back(m.Now());
      m.Out(0x20, 0x20);
    }));
  }
};

void Program(Machine& m, std::uint16_t divisor) {
  InterruptsOff off(m);
  m.Out(0x43, 0x36);
  m.Out(0x40, static_cast<std::uint8_t>(divisor));
  m.Out(0x40, static_cast<std::uint8_t>(divisor >> 8));
}

TEST(TimerChip, RaisesIrq0EveryDivisorTicks) {
  Machine m(TestConfig());
  IrqLog log;
  log.Install(m);
  m.AdvanceTo(4 * 65536);
  EXPECT_EQ(log.times, (std::vector<Ticks>{65536, 2 * 65536, 3 * 65536, 4 * 65536}));

  // 36h, then the count low byte and high byte: 8522 = 214Ah, 140.01 Hz.
  // The new period starts when the high byte arrives.
  log.times.clear();
  Program(m, 8522);
  EXPECT_EQ(m.timer().divisor(), 8522u);
  const Ticks start = m.Now() - 1;  // the high byte's bus cycle
  m.Advance(3 * 8522);
  ASSERT_EQ(log.times.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(log.times[i], start + (i + 1) * 8522);

  // A count of 0 means 65536; a command for channel 2 (the speaker) leaves
  // channel 0 alone; access mode 1 takes the low byte alone.
  Program(m, 0);
  EXPECT_EQ(m.timer().divisor(), 65536u);
  m.Out(0x43, 0xB6);
  m.Out(0x43, 0x16);
  m.Out(0x40, 0x10);
  EXPECT_EQ(m.timer().divisor(), 16u);
  // Until the high byte completes the count, the old one runs.
  m.Out(0x43, 0x36);
  m.Out(0x40, 0x00);
  EXPECT_EQ(m.timer().divisor(), 16u);
  m.Out(0x40, 0x01);
  EXPECT_EQ(m.timer().divisor(), 256u);
}

TEST(BiosTick, CounterKeepsPaceOverOneVirtualHour) {
  Machine m(TestConfig());
  EXPECT_EQ(m.bios().TickCount(), 0u);
  m.AdvanceTo(3600 * Ticks{kTimerInputHz});
  // 18.2065 Hz x 3600 s = 65543.4 ticks.
  EXPECT_NEAR(static_cast<double>(m.bios().TickCount()), 18.2065 * 3600, 1.0);
  EXPECT_EQ(m.pic().lost_requests(), 0u);
}

TEST(BiosTick, BootTimeSetsTheCounter) {
  MachineConfig config = TestConfig();
  config.boot_time.hour = 12;
  Machine m(config);
  EXPECT_EQ(m.bios().TickCount(), 786520u);  // half of 1800B0h
  const DosTime t = m.dos().GetTime();
  EXPECT_EQ(t.hour, 12);
  EXPECT_EQ(t.minute, 0);
}

TEST(BiosTick, MidnightWrapsTheCounterAndAdvancesTheDosDate) {
  MachineConfig config = TestConfig();
  config.boot_time = CivilTime{2024, 2, 28, 23, 59, 59};
  Machine m(config);
  EXPECT_EQ(m.bios().TickCount(), 1573021u);
  m.Advance(19 * 65536 - 1);
  EXPECT_EQ(m.bios().TickCount(), 1573039u);
  EXPECT_EQ(m.memory().Peek8(0x40, 0x70), 0);
  m.Advance(1);
  EXPECT_EQ(m.bios().TickCount(), 0u);
  EXPECT_EQ(m.memory().Peek8(0x40, 0x70), 1);
  const DosDate date = m.dos().GetDate();
  EXPECT_EQ(date.year, 2024);
  EXPECT_EQ(date.month, 2);
  EXPECT_EQ(date.day, 29);
  EXPECT_EQ(m.memory().Peek8(0x40, 0x70), 0) << "DOS reads and clears the flag";
  EXPECT_EQ(m.dos().GetDate().day, 29);
}

TEST(InterruptController, LatchesOneRequestWhileInterruptsAreDisabled) {
  Machine m(TestConfig());
  IrqLog log;
  log.Install(m);
  m.DisableInterrupts();
  m.AdvanceTo(3 * 65536 + 100);
  EXPECT_TRUE(log.times.empty());
  EXPECT_TRUE(m.pic().pending());
  EXPECT_EQ(m.pic().lost_requests(), 2u);
  m.EnableInterrupts();  // STI: the latched request is taken at once
  EXPECT_EQ(log.times, (std::vector<Ticks>{3 * 65536 + 100}));
  EXPECT_FALSE(m.pic().pending());

  // POPF with IF set dispatches the same way.
  m.DisableInterrupts();
  m.AdvanceTo(4 * 65536 + 5);
  m.RestoreInterruptState(true);
  EXPECT_EQ(log.times.back(), 4 * 65536 + 5);
}

TEST(InterruptController, NothingDispatchedBeforeEndOfInterrupt) {
  Machine m(TestConfig());
  std::vector<Ticks> times;
  m.SetVector(8, InterruptVector([&] { times.push_back(m.Now()); }));  // never acknowledges
  m.AdvanceTo(3 * 65536);
  EXPECT_EQ(times, (std::vector<Ticks>{65536}));
  EXPECT_TRUE(m.pic().in_service());
  EXPECT_TRUE(m.pic().pending());
  m.Out(0x20, 0x20);
  EXPECT_EQ(times, (std::vector<Ticks>{65536, 3 * 65536})) << "the latched request follows the EOI at once";
}

TEST(InterruptController, HandlerThatRunsLongNestsAfterItsEoi) {
  Machine m(TestConfig());
  Program(m, 1000);
  std::vector<Ticks> entries;
  int depth = 0, max_depth = 0;
  m.SetVector(8, InterruptVector([&] {
    entries.push_back(m.Now());
    max_depth = std::max(max_depth, ++depth);
    if (entries.size() == 1) {
      m.Out(0x20, 0x20);
      m.EnableInterrupts();
      m.Advance(2500);  // two more periods fall due in here
    } else {
      m.Out(0x20, 0x20);
    }
    --depth;
  }));
  const Ticks start = m.Now();
  m.Advance(2000);
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(max_depth, 2);
  EXPECT_GE(m.Now(), start + 2000);
  EXPECT_TRUE(m.InterruptsEnabled());
}

TEST(InterruptFlag, InterruptAndCallAsInterrupt) {
  Machine m(TestConfig());
  std::vector<bool> seen;
  m.SetVector(0x60, InterruptVector([&] {
    seen.push_back(m.InterruptsEnabled());
    m.EnableInterrupts();  // a handler may STI; IRET restores the caller's flag
  }));
  m.Interrupt(0x60);
  EXPECT_TRUE(m.InterruptsEnabled());
  m.DisableInterrupts();
  m.Interrupt(0x60);
  EXPECT_FALSE(m.InterruptsEnabled());
  m.EnableInterrupts();
  m.CallAsInterrupt(m.GetVector(0x60));
  m.DisableInterrupts();
  m.CallAsInterrupt(m.GetVector(0x60));
  EXPECT_FALSE(m.InterruptsEnabled());
  EXPECT_EQ(seen, (std::vector<bool>{false, false, true, false}));

  // An empty vector is a bare IRET; copies of a vector compare equal.
  m.Interrupt(0x61);
  const InterruptVector saved = m.GetVector(0x60);
  EXPECT_TRUE(saved == m.GetVector(0x60));
  EXPECT_FALSE(saved == InterruptVector([] {}));

  // The flag comes back also when the program ends inside the handler.
  m.EnableInterrupts();
  m.SetVector(0x62, InterruptVector([&] { throw ProgramExit{1}; }));
  EXPECT_THROW(m.Interrupt(0x62), ProgramExit);
  EXPECT_TRUE(m.InterruptsEnabled());
}

TEST(Countdown, StopsAtTheTickChange) {
  Machine m(TestConfig());
  // Calibration as the delay code does it: from FFFFFFE4h, watching the low
  // byte of the tick counter from the start of a fresh tick.
  const std::uint8_t tick = m.memory().Peek8(0x40, 0x6C);
  const std::uint32_t k = m.Countdown(0xFFFFFFE4u, 0x40, 0x6C, tick);
  EXPECT_EQ(~k, 27u + 3 * 65536) << "iterations per tick plus 27";
  EXPECT_EQ(m.bios().TickCount(), 1u);
  EXPECT_EQ(m.Now(), 65536u + 1) << "the handler's EOI is one bus cycle";

  // A second calibration from the tick edge measures the same.
  const std::uint32_t again = m.Countdown(0xFFFFFFE4u, 0x40, 0x6C, m.memory().Peek8(0x40, 0x6C));
  EXPECT_EQ(~again, 27u + 3 * 65536 - 3);
}

TEST(Countdown, RunsToItsEndWithInterruptsOff) {
  Machine m(TestConfig());
  m.DisableInterrupts();
  const std::uint8_t tick = m.memory().Peek8(0x40, 0x6C);
  // 300001 iterations: 100000.33 ticks, past the IRQ at 65536 which waits.
  EXPECT_EQ(m.Countdown(300000, 0x40, 0x6C, tick), 0xFFFFFFFFu);
  EXPECT_EQ(m.Now(), 100000u);
  EXPECT_EQ(m.bios().TickCount(), 0u);
  EXPECT_TRUE(m.pic().pending());
  // The fraction carries over: two more single iterations make a tick.
  m.Countdown(0, 0x40, 0x00, m.memory().Peek8(0x40, 0x00));
  EXPECT_EQ(m.Now(), 100000u);
  m.Countdown(0, 0x40, 0x00, m.memory().Peek8(0x40, 0x00));
  EXPECT_EQ(m.Now(), 100001u);
}

TEST(Countdown, ByteAlreadyChangedStopsAfterOneIteration) {
  Machine m(TestConfig());
  EXPECT_EQ(m.Countdown(10, 0x40, 0x00, 0x12), 9u);
  EXPECT_EQ(m.Countdown(0, 0x40, 0x00, 0x12), 0xFFFFFFFFu);
}

// 2^32 iterations are 24 virtual minutes: computed event by event, not
// iterated, so this returns at once.
TEST(Countdown, LongRunsTakeConstantHostTime) {
  Machine m(TestConfig());
  const std::uint8_t reference = m.memory().Peek8(0x40, 0x00);
  EXPECT_EQ(m.Countdown(0xFFFFFFFFu, 0x40, 0x00, reference), 0xFFFFFFFFu);
  // Plus one bus cycle for each timer handler's EOI on the way.
  EXPECT_EQ(m.Now(), (Ticks{1} << 32) / 3 + m.bios().TickCount());
  EXPECT_NEAR(static_cast<double>(m.bios().TickCount()), SecondsFromTicks(m.Now()) * 18.2065, 1.0);
}

}  // namespace
}  // namespace obelisk
