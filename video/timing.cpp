#include "video/timing.h"

#include "platform/machine.h"

namespace obelisk::video {
namespace {

// Bytes of the BIOS data area the waits read.
constexpr std::uint16_t kBda = bda::kSegment;
// 0040:0000 holds the first serial port's address, set at power-on and
// never changed: a byte the counted loop can watch without it firing.
constexpr std::uint16_t kReferenceByte = 0x0000;

// Input status register 1 sits 6 ports above the CRTC index port; bit 3 is
// high while the vertical retrace runs.
constexpr std::uint16_t kInputStatusOffset = 6;
constexpr std::uint8_t kVerticalRetrace = 0x08;

// The calibrating countdown starts from -28: once the tick ends it, the
// complement of what is left is the iterations run plus 27.
constexpr std::uint32_t kCalibrationStart = 0xFFFFFFE4u;
// A tick is taken as 55 ms (it is 54.9254 ms).
constexpr std::uint32_t kMsPerTick = 55;
// The first call's calibration lasts one to two ticks; it counts as this
// much of the request.
constexpr std::uint16_t kCalibrationCreditMs = 83;
// Below this many milliseconds a wait never goes to the host: a released
// time slice comes back only at a tick boundary.
constexpr std::uint16_t kReleaseThresholdMs = 100;
// 1191 ticks of 55 ms = 65505 ms is the largest tick count whose
// milliseconds fit in 16 bits; more ticks than that exceed any request.
constexpr std::uint32_t kMaxReleasedTicks = 1191;

}  // namespace

Timing::Timing(Machine& machine)
    : machine_(machine), release_([&machine] { return machine.dos().ReleaseTimeSlice(); }) {}

void Timing::WaitRetrace() {
  const std::uint16_t crtc = machine_.memory().Read16(kBda, bda::kCrtcBase);
  machine_.PollPortUntil(static_cast<std::uint16_t>(crtc + kInputStatusOffset), kVerticalRetrace,
                         kVerticalRetrace);
}

void Timing::DelayMs(std::uint16_t n) {
  if (LoopsPerMs == 0) {
    // Calibration waits for two changes of the tick counter, which stands
    // still while interrupts are disabled: a first call from inside an
    // interrupt handler would spin for ever. Such a call keeps its length
    // with the runtime's ordinary wait and leaves the calibration to the
    // next call from the main flow.
    if (!machine_.InterruptsEnabled()) {
      machine_.console().Delay(n);
      return;
    }
    LoopsPerMs = Calibrate();
    if (n <= kCalibrationCreditMs) return;
    n = static_cast<std::uint16_t>(n - kCalibrationCreditMs);
  }
  if (n == 0) return;

  Memory& memory = machine_.memory();
  const std::uint8_t reference = memory.Read8(kBda, kReferenceByte);
  // Only a 386 watches the tick counter (the release path works on 32-bit
  // quantities); an older processor watches the byte that never changes.
  const bool watch_ticks = machine_.runtime().cpu() == CpuClass::k386;
  const std::uint16_t watch = watch_ticks ? bda::kTickCount : kReferenceByte;
  const std::uint8_t remembered = watch_ticks ? memory.Read8(kBda, bda::kTickCount) : reference;

  n = CountedWait(n, watch, remembered, reference);
  if (n == 0) return;
  n = ReleaseToHost(n);
  if (n == 0) return;
  // The rest is counted with the watch off.
  CountedWait(n, kReferenceByte, reference, reference);
}

std::uint32_t Timing::Calibrate() {
  Memory& memory = machine_.memory();
  const std::uint8_t start = memory.Read8(kBda, bda::kTickCount);
  std::uint8_t fresh = start;
  while (fresh == start) fresh = memory.Read8(kBda, bda::kTickCount);
  // The same iteration the counted wait runs, so that one millisecond's
  // worth of it takes one millisecond.
  const std::uint32_t left = machine_.Countdown(kCalibrationStart, kBda, bda::kTickCount, fresh);
  return ~left / kMsPerTick;
}

std::uint16_t Timing::CountedWait(std::uint16_t n, std::uint16_t watch_offset,
                                  std::uint8_t remembered, std::uint8_t reference) {
  Memory& memory = machine_.memory();
  for (;;) {
    // Watching the unchanging byte, the countdown always runs to its end:
    // one millisecond.
    machine_.Countdown(LoopsPerMs, kBda, kReferenceByte, reference);
    const bool tick_edge = memory.Read8(kBda, watch_offset) != remembered;
    // n is not yet reduced for this millisecond; once the edge has passed
    // with fewer than 100 ms left, every further millisecond comes here.
    if (tick_edge && n >= kReleaseThresholdMs) return n;
    if (--n == 0) return 0;
  }
}

std::uint16_t Timing::ReleaseToHost(std::uint16_t n) {
  Memory& memory = machine_.memory();
  std::uint32_t previous = memory.Read32(kBda, bda::kTickCount);
  std::uint32_t left = n;
  for (;;) {
    // No multitasking host answered: count the rest.
    if (release_() != 0) return static_cast<std::uint16_t>(left);
    const std::uint32_t now = memory.Read32(kBda, bda::kTickCount);
    // The counter restarts from 0 at midnight; then only the ticks since
    // midnight count.
    const std::uint32_t elapsed = previous <= now ? now - previous : now;
    previous = now;
    if (elapsed > kMaxReleasedTicks) return 0;
    if (left <= elapsed * kMsPerTick) return 0;
    left -= elapsed * kMsPerTick;
    if (left < kReleaseThresholdMs) return static_cast<std::uint16_t>(left);
  }
}

}  // namespace obelisk::video
