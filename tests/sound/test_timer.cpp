// The timer service: what it writes to the interval timer, when the
// previous handler runs, and that the BIOS tick keeps its pace.
#include <gtest/gtest.h>

#include "sound/timer.h"
#include "tests/sound/fixture.h"

namespace obelisk::sound {
namespace {

struct PortWrite {
  std::uint16_t port;
  std::uint8_t value;
  friend bool operator==(const PortWrite&, const PortWrite&) = default;
  friend std::ostream& operator<<(std::ostream& os, const PortWrite& w) {
    return os << std::hex << w.port << "<-" << int{w.value};
  }
};

MachineConfig Config(CivilTime boot = {1995, 6, 1, 12, 0, 0}) {
  MachineConfig config;
  config.boot_time = boot;
  config.audio_device = false;
  return config;
}

class TimerTest : public ::testing::Test {
 protected:
  TimerTest() : machine(Config()), service(machine) {
    // Writes to the interval timer are logged and passed on.
    machine.ports().Register(0x43, nullptr, [this](std::uint8_t v) {
      timer_writes.push_back({0x43, v});
      machine.timer().WriteCommand(v);
    });
    machine.ports().Register(0x40, nullptr, [this](std::uint8_t v) {
      timer_writes.push_back({0x40, v});
      machine.timer().WriteCounter(v);
    });
    // The BIOS handler stays the previous handler; the test sees each of
    // its runs, numbered by the service's ticks so far.
    machine.SetVector(0x08, InterruptVector([this] {
      previous_runs.push_back(ticks);
      machine.bios().TimerInterrupt();
    }));
    bios_vector = machine.GetVector(0x08);
  }

  void CountTicks() {
    service.SetTickCallback([this] { ++ticks; });
  }
  // Lets `n` more ticks of the service's rate pass.
  void RunTicks(int n) {
    const int target = ticks + n;
    while (ticks < target) machine.AdvanceToNextEvent();
  }

  Machine machine;
  TimerService service;
  std::vector<PortWrite> timer_writes;
  InterruptVector bios_vector;
  std::vector<int> previous_runs;
  int ticks = 0;
};

TEST_F(TimerTest, InstallHooksTheVectorAtTheStandardRateWithAnEmptyCallback) {
  CountTicks();  // before installation: replaced by the empty procedure
  service.InstallTimer();
  EXPECT_EQ(timer_writes, (std::vector<PortWrite>{{0x43, 0x36}, {0x40, 0}, {0x40, 0}}));
  EXPECT_EQ(machine.timer().divisor(), 65536u);
  EXPECT_EQ(service.state().divisor, 0xFFFF);
  EXPECT_EQ(service.state().installed, 1);
  EXPECT_FALSE(machine.GetVector(0x08) == bios_vector);
  EXPECT_TRUE(machine.InterruptsEnabled());

  // A second installation changes nothing.
  timer_writes.clear();
  const InterruptVector hooked = machine.GetVector(0x08);
  service.InstallTimer();
  EXPECT_TRUE(timer_writes.empty());
  EXPECT_TRUE(machine.GetVector(0x08) == hooked);

  // The callback set before installation is gone. With the sum of 0FFFFh
  // the previous handler misses the first tick and runs on every later one.
  machine.Advance(3 * 65536 + 100);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(previous_runs.size(), 2u);
  EXPECT_EQ(machine.pic().lost_requests(), 0u);
}

TEST_F(TimerTest, RatesGiveTheirDivisorAndPortBytes) {
  struct Case {
    std::uint16_t rate_hz;
    std::uint16_t divisor;
    std::uint8_t low, high;
  };
  service.InstallTimer();
  for (const Case& c : {Case{140, 8522, 0x4A, 0x21}, Case{19, 62799, 0x4F, 0xF5}, Case{1000, 1193, 0xA9, 0x04}}) {
    SCOPED_TRACE(c.rate_hz);
    timer_writes.clear();
    service.SetTimerRate(c.rate_hz);
    EXPECT_EQ(service.state().divisor, c.divisor);
    EXPECT_EQ(timer_writes, (std::vector<PortWrite>{{0x43, 0x36}, {0x40, c.low}, {0x40, c.high}}));
    EXPECT_EQ(machine.timer().divisor(), c.divisor);
  }
  // Rates no 16-bit divisor reaches are ignored.
  timer_writes.clear();
  for (std::uint16_t rate : std::initializer_list<std::uint16_t>{18, 1, 0}) service.SetTimerRate(rate);
  EXPECT_TRUE(timer_writes.empty());
  EXPECT_EQ(service.state().divisor, 1193);
}

TEST_F(TimerTest, RateIsIgnoredWhileNotInstalled) {
  service.SetTimerRate(140);
  EXPECT_TRUE(timer_writes.empty());
  EXPECT_EQ(service.state().divisor, 0);
  EXPECT_EQ(machine.timer().divisor(), 65536u);
}

TEST_F(TimerTest, PreviousHandlerRunsOnEachCarryAt140Hz) {
  service.InstallTimer();
  service.SetTimerRate(140);
  CountTicks();
  RunTicks(62);
  EXPECT_EQ(previous_runs, (std::vector<int>{8, 16, 24, 31, 39, 47, 54, 62}));
  EXPECT_EQ(machine.pic().lost_requests(), 0u);
}

TEST_F(TimerTest, WholeHourKeepsTheBiosTickAtItsStandardPace) {
  // The same hour on a machine left at the standard rate.
  Machine standard(Config());
  const std::uint32_t standard_start = standard.bios().TickCount();
  standard.Advance(3600ull * kTimerInputHz);
  const std::uint32_t standard_ticks = standard.bios().TickCount() - standard_start;
  ASSERT_EQ(standard_ticks, 65543u);  // 18.2065 Hz

  service.InstallTimer();
  service.SetTimerRate(140);
  CountTicks();
  const std::uint32_t start = machine.bios().TickCount();
  machine.Advance(3600ull * kTimerInputHz);
  const std::uint32_t bios_ticks = machine.bios().TickCount() - start;
  EXPECT_NEAR(static_cast<double>(bios_ticks), standard_ticks, 1.0);
  EXPECT_NEAR(ticks, 3600.0 * kTimerInputHz / 8522, 1.0);  // 140.012 Hz
  EXPECT_EQ(machine.pic().lost_requests(), 0u);
}

TEST_F(TimerTest, TickDuringTheCallbackSkipsItButStillChains) {
  service.InstallTimer();
  service.SetTimerRate(140);
  int nested_entries = 0;
  service.SetTickCallback([this, &nested_entries] {
    ++ticks;
    if (ticks != 1) return;
    // A long callback that lets interrupts in: three more ticks arrive.
    EXPECT_EQ(service.state().busy, 1);
    machine.Out(0x20, 0x20);
    machine.EnableInterrupts();
    const std::uint16_t before = service.state().accumulator;
    machine.Advance(3 * 8522);
    nested_entries = static_cast<std::uint16_t>(service.state().accumulator - before) / 8522;
    machine.DisableInterrupts();
  });
  RunTicks(1);
  EXPECT_EQ(nested_entries, 3);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(service.state().busy, 0);
  RunTicks(1);  // the next tick runs the callback again
  EXPECT_EQ(machine.pic().lost_requests(), 0u);
}

TEST_F(TimerTest, RemoveGivesTheVectorBackOnce) {
  service.InstallTimer();
  service.SetTimerRate(140);
  CountTicks();
  RunTicks(10);
  timer_writes.clear();
  service.RemoveTimer();
  EXPECT_EQ(timer_writes, (std::vector<PortWrite>{{0x43, 0x36}, {0x40, 0}, {0x40, 0}}));
  EXPECT_TRUE(machine.GetVector(0x08) == bios_vector);
  EXPECT_EQ(service.state().installed, 0);
  EXPECT_EQ(service.state().divisor, 8522);  // kept, as the accumulator

  timer_writes.clear();
  service.RemoveTimer();
  EXPECT_TRUE(timer_writes.empty());
  const std::size_t runs = previous_runs.size();
  machine.Advance(2 * 65536);
  EXPECT_EQ(ticks, 10);
  EXPECT_EQ(previous_runs.size(), runs + 2);  // the BIOS handler alone, at 18.2 Hz
}

TEST(RestoreSystemClockTest, DosClockComesFromTheRealTimeClock) {
  for (const CivilTime& boot :
       {CivilTime{1995, 6, 1, 12, 0, 0}, CivilTime{1999, 12, 31, 23, 59, 30}, CivilTime{2000, 1, 1, 0, 0, 5},
        CivilTime{2026, 3, 14, 8, 30, 15}}) {
    SCOPED_TRACE(boot.year);
    Machine machine(Config(boot));
    TimerService service(machine);
    machine.dos().SetDate(1988, 2, 3);
    machine.dos().SetTime(1, 2, 3, 4);
    service.RestoreSystemClock();

    const DosDate date = machine.dos().GetDate();
    EXPECT_EQ(date.year, boot.year);
    EXPECT_EQ(date.month, boot.month);
    EXPECT_EQ(date.day, boot.day);
    const DosTime time = machine.dos().GetTime();
    const int hundredths = ((time.hour * 60 + time.minute) * 60 + time.second) * 100 + time.hundredths;
    const int expected = ((boot.hour * 60 + boot.minute) * 60 + boot.second) * 100;
    EXPECT_NEAR(hundredths, expected, 6);  // the tick counter's 5.5-hundredth grain
  }
}

}  // namespace
}  // namespace obelisk::sound
