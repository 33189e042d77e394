#include "sound/timer.h"

#include "platform/machine.h"

namespace obelisk::sound {
namespace {

constexpr std::uint8_t kTimerVector = 0x08;

// Interval timer: 43h the mode register, 40h channel 0's count.
// Command 36h: channel 0, low byte then high byte, mode 3 (square wave),
// binary counting.
constexpr std::uint16_t kTimerCommandPort = 0x43;
constexpr std::uint16_t kTimerChannel0Port = 0x40;
constexpr std::uint8_t kChannel0SquareWave = 0x36;

// Interrupt controller: the non-specific end-of-interrupt command.
constexpr std::uint16_t kPicCommandPort = 0x20;
constexpr std::uint8_t kEndOfInterrupt = 0x20;

// The nearest 16-bit value to 65536: until a rate is set, the previous
// handler misses one tick in 65536.
constexpr std::uint16_t kStandardDivisorSum = 0xFFFF;

// Real-time clock: 70h selects a register, 71h reads it.
constexpr std::uint16_t kCmosIndexPort = 0x70;
constexpr std::uint16_t kCmosDataPort = 0x71;
constexpr std::uint8_t kRtcSeconds = 0, kRtcMinutes = 2, kRtcHours = 4;
constexpr std::uint8_t kRtcDay = 7, kRtcMonth = 8, kRtcYear = 9;

std::uint8_t ReadRtc(Machine& machine, std::uint8_t index) {
  machine.Out(kCmosIndexPort, index);
  const std::uint8_t bcd = machine.In(kCmosDataPort);
  return static_cast<std::uint8_t>((bcd >> 4) * 10 + (bcd & 0x0F));
}

}  // namespace

TimerService::TimerService(Machine& machine)
    : machine_(machine), state_(std::make_shared<TimerState>()) {}

void TimerService::ProgramChannel0(std::uint16_t divisor) {
  // A tick between the two count bytes would find the timer half programmed.
  InterruptsOff off(machine_);
  machine_.Out(kTimerCommandPort, kChannel0SquareWave);
  machine_.Out(kTimerChannel0Port, static_cast<std::uint8_t>(divisor & 0xFF));
  machine_.Out(kTimerChannel0Port, static_cast<std::uint8_t>(divisor >> 8));
}

void TimerService::InstallTimer() {
  TimerState& state = *state_;
  if (state.installed != 0) return;
  state.tick_callback = [] {};
  Dos& dos = machine_.dos();
  state.saved_vector = dos.GetVector(kTimerVector);
  state.busy = 0;
  dos.SetVector(kTimerVector, InterruptVector([&machine = machine_, shared = state_] {
                  Handle(machine, *shared);
                }));
  ProgramChannel0(0);
  state.divisor = kStandardDivisorSum;
  ++state.installed;
}

void TimerService::RemoveTimer() {
  TimerState& state = *state_;
  if (state.installed == 0) return;
  ProgramChannel0(0);
  machine_.dos().SetVector(kTimerVector, state.saved_vector);
  --state.installed;
}

void TimerService::SetTimerRate(std::uint16_t rate_hz) {
  TimerState& state = *state_;
  if (state.installed == 0) return;
  // Below 19 Hz the divisor would need more than 16 bits; such a rate is
  // refused rather than wrapped into a much faster one.
  if (rate_hz < kMinRateHz) return;
  state.divisor = static_cast<std::uint16_t>(kInputClockHz / rate_hz);
  ProgramChannel0(state.divisor);
}

void TimerService::SetTickCallback(TickCallback callback) {
  // The handler runs only when the machine lets time pass, never inside
  // this assignment, so it sees the old procedure or the new one whole.
  state_->tick_callback = std::move(callback);
}

void TimerService::TimerHandler() { Handle(machine_, *state_); }

void TimerService::Handle(Machine& machine, TimerState& state) {
  // A tick that arrives while the callback still runs (it may enable
  // interrupts) skips the callback but still chains or acknowledges.
  if (state.busy == 0) {
    state.busy = 1;
    state.tick_callback();
    state.busy = 0;
  }
  const std::uint32_t sum = static_cast<std::uint32_t>(state.accumulator) + state.divisor;
  state.accumulator = static_cast<std::uint16_t>(sum);
  if (sum > 0xFFFF) {
    // The previous handler advances the BIOS tick counter, runs 1Ch and
    // acknowledges the interrupt controller itself.
    machine.CallAsInterrupt(state.saved_vector);
  } else {
    machine.Out(kPicCommandPort, kEndOfInterrupt);
  }
}

void TimerService::RestoreSystemClock() {
  const std::uint8_t seconds = ReadRtc(machine_, kRtcSeconds);
  const std::uint8_t minutes = ReadRtc(machine_, kRtcMinutes);
  const std::uint8_t hours = ReadRtc(machine_, kRtcHours);
  Dos& dos = machine_.dos();
  dos.SetTime(hours, minutes, seconds, 0);
  const std::uint8_t day = ReadRtc(machine_, kRtcDay);
  const std::uint8_t month = ReadRtc(machine_, kRtcMonth);
  const std::uint8_t year = ReadRtc(machine_, kRtcYear);
  // The clock keeps only the year within its century. DOS dates run from
  // 1980, so 80-99 are the 1900s and 00-79 the 2000s.
  const auto full_year = static_cast<std::uint16_t>(year >= 80 ? 1900 + year : 2000 + year);
  dos.SetDate(full_year, month, day);
}

}  // namespace obelisk::sound
