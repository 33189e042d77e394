// DelayMs and WaitRetrace on virtual time: the calibration, the counted
// wait, the tick watch and the time-slice release, the retrace poll.
#include "video/timing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "tests/video/fixture.h"

namespace obelisk::video {
namespace {

using testing::AdvancePastTickEdge;
using testing::MsFromTicks;
using testing::TestConfig;

// One BIOS tick is 65536 input ticks, and the countdown runs 3 iterations
// per input tick: 196608 iterations from one tick edge to the next. The
// calibration starts a few bus cycles after the edge it waited for, so it
// counts a few iterations less; with the 27 of its start value that is
// 196 6xx iterations, and 55 ms a tick gives this many per millisecond.
constexpr std::uint32_t kLoopsPerMs = 3575;
constexpr double kTickMs = 65536.0 * 1000.0 / kTimerInputHz;  // 54.9254

// How a test's host answers interrupt 2Fh AX=1680h.
enum class HostKind {
  kNone,         // no multitasking host: AL comes back 80h
  kTickRelease,  // sleeps until the next BIOS tick has been counted
  kSmallPc,      // the small PC's own DOS: sleeps to its next event
};

struct Rig {
  explicit Rig(CpuClass cpu = CpuClass::k386, HostKind host = HostKind::kSmallPc)
      : machine(TestConfig(cpu)), timing(machine) {
    timing.SetTimeSliceRelease([this, host]() -> std::uint8_t {
      ++releases;
      switch (host) {
        case HostKind::kNone:
          machine.Advance(kServiceCallTicks);
          return 0x80;
        case HostKind::kTickRelease:
          machine.Advance(kServiceCallTicks);
          AdvancePastTickEdge(machine);
          return 0;
        case HostKind::kSmallPc:
          break;
      }
      return machine.dos().ReleaseTimeSlice();
    });
  }
  // Runs DelayMs(n) and gives back the virtual milliseconds it took.
  double TimedDelay(std::uint16_t n) {
    const Ticks start = machine.Now();
    timing.DelayMs(n);
    return MsFromTicks(machine.Now() - start);
  }
  void Calibrate() {
    timing.DelayMs(0);
    releases = 0;
  }

  Machine machine;
  Timing timing;
  int releases = 0;
};

TEST(DelayMsCalibration, FirstCallCalibratesOnceWhateverTheTickPhase) {
  struct Case {
    Ticks phase;  // input ticks after a tick edge at which the call starts
    std::uint16_t n;
  };
  for (const Case& c : {Case{0, 0}, Case{20000, 25}, Case{65000, 83}, Case{40000, 25}}) {
    SCOPED_TRACE("phase " + std::to_string(c.phase) + ", n " + std::to_string(c.n));
    Rig rig;
    AdvancePastTickEdge(rig.machine);
    rig.machine.Advance(c.phase);
    const double ms = rig.TimedDelay(c.n);
    EXPECT_EQ(rig.timing.LoopsPerMs, kLoopsPerMs);
    // Waits for a fresh tick, then counts through one whole tick.
    EXPECT_GT(ms, kTickMs);
    EXPECT_LT(ms, 2 * kTickMs + 0.1);
    EXPECT_EQ(rig.releases, 0);
    // Calibrated for good: the next call does not wait for a tick.
    EXPECT_NEAR(rig.TimedDelay(5), 5.0, 0.05);
    EXPECT_EQ(rig.timing.LoopsPerMs, kLoopsPerMs);
  }
}

TEST(DelayMsCalibration, CalibrationCountsAs83Ms) {
  auto first_call = [](std::uint16_t n) { return Rig().TimedDelay(n); };
  const double calibration = first_call(25);
  EXPECT_DOUBLE_EQ(first_call(83), calibration);
  EXPECT_NEAR(first_call(84) - calibration, 1.0, 0.01);
  EXPECT_NEAR(first_call(93) - calibration, 10.0, 0.05);
}

TEST(DelayMsCalibration, AFirstCallWithInterruptsDisabledWaitsWithoutCalibrating) {
  // The tick counter stands still with interrupts off: calibrating there
  // would never end. The call keeps its length and leaves the calibration
  // to the main flow.
  Rig rig;
  rig.machine.DisableInterrupts();
  const std::uint32_t ticks = rig.machine.bios().TickCount();
  EXPECT_NEAR(rig.TimedDelay(30), 30.0, 0.05);
  EXPECT_EQ(rig.timing.LoopsPerMs, 0u);
  EXPECT_EQ(rig.machine.bios().TickCount(), ticks);
  rig.machine.EnableInterrupts();
  rig.timing.DelayMs(0);
  EXPECT_EQ(rig.timing.LoopsPerMs, kLoopsPerMs);
}

TEST(DelayMs, ShortWaitsAreCountedOnEveryProcessor) {
  for (CpuClass cpu : {CpuClass::k8086, CpuClass::k286, CpuClass::k386}) {
    for (std::uint16_t n : std::initializer_list<std::uint16_t>{0, 1, 5, 55, 99}) {
      SCOPED_TRACE("cpu " + std::to_string(static_cast<int>(cpu)) + ", n " + std::to_string(n));
      Rig rig(cpu);
      rig.Calibrate();
      // 99 ms crosses at least one tick edge, but never goes to the host.
      EXPECT_NEAR(rig.TimedDelay(n), n, 0.002 * n + 0.01);
      EXPECT_EQ(rig.releases, 0);
    }
  }
}

TEST(DelayMs, LongWaitsAndTheHostRelease) {
  struct Case {
    const char* name;
    CpuClass cpu;
    HostKind host;
    int releases_min, releases_max;
    double ms_min, ms_max;
  };
  // Each call starts just after a tick edge, so the counted loop meets the
  // next edge in its 55th millisecond, with 946 ms still to wait besides
  // that one. A counted millisecond is 0.99985 ms of virtual time.
  const Case cases[] = {
      // One attempt at the edge; AL comes back non-zero and the 946 ms are
      // counted after the 55: the millisecond that saw the edge is not
      // taken off.
      {"no multitasking host", CpuClass::k386, HostKind::kNone, 1, 1, 1000.6, 1001.0},
      // 946 - 16 x 55 = 66 < 100: sixteen released ticks end at the 17th
      // edge (933.7 ms), then 66 ms are counted.
      {"host releases whole ticks", CpuClass::k386, HostKind::kTickRelease, 16, 16, 999.6, 999.8},
      // The small PC also wakes at each display retrace, where no tick has
      // passed: several releases per tick, the same 16 ticks taken off.
      {"small PC's DOS", CpuClass::k386, HostKind::kSmallPc, 17, 80, 999.6, 999.8},
      // No tick watch, no release: 1000 counted milliseconds.
      {"80286", CpuClass::k286, HostKind::kTickRelease, 0, 0, 999.8, 999.9},
      {"8086", CpuClass::k8086, HostKind::kSmallPc, 0, 0, 999.8, 999.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.cpu, c.host);
    rig.Calibrate();
    AdvancePastTickEdge(rig.machine);
    const double ms = rig.TimedDelay(1000);
    EXPECT_GE(rig.releases, c.releases_min);
    EXPECT_LE(rig.releases, c.releases_max);
    EXPECT_GE(ms, c.ms_min);
    EXPECT_LE(ms, c.ms_max);
  }
}

TEST(DelayMs, MidnightDuringAReleasedWaitCountsTicksSinceMidnightOnly) {
  auto released_wait = [](bool across_midnight, int& releases) {
    Rig rig(CpuClass::k386, HostKind::kTickRelease);
    rig.Calibrate();
    // Two ticks before the wrap once the counted part has met its edge.
    if (across_midnight) rig.machine.bios().SetTickCount(kTicksPerDay - 4);
    AdvancePastTickEdge(rig.machine);
    const double ms = rig.TimedDelay(1000);
    releases = rig.releases;
    return ms;
  };
  int plain_releases = 0, midnight_releases = 0;
  const double plain = released_wait(false, plain_releases);
  const double midnight = released_wait(true, midnight_releases);
  // The tick that wrapped the counter to 0 reads as 0 ticks elapsed: one
  // more release and one tick longer.
  EXPECT_EQ(midnight_releases, plain_releases + 1);
  EXPECT_NEAR(midnight - plain, kTickMs, 0.01);
}

TEST(DelayMs, WithInterruptsDisabledTheWaitIsCountedAlone) {
  // As inside the tick handler: the counter stands still, the watch never
  // fires, and a long wait never reaches the host.
  Rig rig(CpuClass::k386, HostKind::kTickRelease);
  rig.Calibrate();
  rig.machine.DisableInterrupts();
  const std::uint32_t ticks = rig.machine.bios().TickCount();
  EXPECT_NEAR(rig.TimedDelay(1000), 1000.0, 1.0);
  EXPECT_EQ(rig.releases, 0);
  EXPECT_EQ(rig.machine.bios().TickCount(), ticks);
  // The request latched meanwhile is taken once interrupts are back.
  rig.machine.EnableInterrupts();
  EXPECT_EQ(rig.machine.bios().TickCount(), ticks + 1);
}

TEST(DelayMs, TheTickHandlersWaitsLengthenTheMainFlowsWait) {
  // The VU meters wait 1 ms four times per tick inside the user tick, with
  // interrupts disabled, while the main flow may itself be in DelayMs: the
  // main flow is suspended meanwhile, and each wait keeps its length.
  Rig rig(CpuClass::k386, HostKind::kNone);
  rig.Calibrate();
  int ticks = 0;
  double handler_ms = 0;
  rig.machine.SetVector(0x1C, InterruptVector([&] {
                          ++ticks;
                          for (int voice = 0; voice < 4; ++voice) handler_ms += rig.TimedDelay(1);
                        }));
  AdvancePastTickEdge(rig.machine);
  ticks = 0;
  handler_ms = 0;
  const double ms = rig.TimedDelay(99);
  EXPECT_EQ(ticks, 1);
  EXPECT_NEAR(handler_ms, 4.0, 0.01);
  EXPECT_NEAR(ms, 99.0 + handler_ms, 0.05);
}

TEST(WaitRetrace, ReturnsAtTheStartOfTheNextRetraceOrAtOnceDuringOne) {
  struct Case {
    const char* name;
    std::uint16_t crtc_base;  // the BIOS's word at 0040:0063
    Ticks after_retrace_start;
    bool in_retrace;
  };
  const Ticks frame = DisplayTiming::FrameStart(1);
  const Ticks retrace = DisplayTiming::RetraceEnd(0) - DisplayTiming::RetraceStart(0);
  const Case cases[] = {
      {"colour, mid-frame", 0x3D4, frame / 2, false},
      {"colour, during the retrace", 0x3D4, retrace / 2, true},
      {"colour, just after the retrace", 0x3D4, retrace + 1, false},
      {"monochrome", 0x3B4, frame / 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(TestConfig());
    Timing timing(m);
    m.memory().conventional()[0x400 + bda::kCrtcBase] = static_cast<std::uint8_t>(c.crtc_base);
    m.memory().conventional()[0x401 + bda::kCrtcBase] = static_cast<std::uint8_t>(c.crtc_base >> 8);
    const std::uint64_t f = m.FrameNumber() + 2;
    m.AdvanceTo(DisplayTiming::RetraceStart(f) + c.after_retrace_start);
    const Ticks start = m.Now();
    timing.WaitRetrace();
    // One read of the BIOS word, then status reads until bit 3 shows.
    const Ticks expected_end = c.in_retrace ? start + kBiosDataAccessTicks + kPortAccessTicks
                                            : DisplayTiming::RetraceStart(f + 1) + kPortAccessTicks;
    EXPECT_EQ(m.Now(), expected_end);
  }
}

}  // namespace
}  // namespace obelisk::video
