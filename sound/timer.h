// The timer service: takes over the timer interrupt (08h), runs channel 0
// of the interval timer at a chosen rate, calls one procedure on every tick
// and passes ticks on to the previous handler at the standard average rate,
// so the BIOS tick counter, the DOS clock and every interrupt 1Ch hook keep
// their pace. RestoreSystemClock sets the DOS clock from the real-time
// clock once the service is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/interrupts.h"

namespace obelisk {
class Machine;
}

namespace obelisk::sound {

// A procedure without arguments or result, run at interrupt time.
using TickCallback = std::function<void()>;

// The service's module state, all zero at program start.
struct TimerState {
  InterruptVector saved_vector;  // what vector 08h held at installation
  TickCallback tick_callback;
  std::uint16_t busy = 0;         // nonzero while the tick callback runs
  std::uint16_t installed = 0;    // 0 or 1
  std::uint16_t divisor = 0;      // channel 0's divisor, which the handler adds up
  std::uint16_t accumulator = 0;  // running sum of divisors, wrapping at 65536
};

class TimerService {
 public:
  // Channel 0's input clock; a divisor of 0 counts 65536 (18.2065 Hz).
  static constexpr std::uint32_t kInputClockHz = 1193182;
  // The lowest rate whose divisor fits in 16 bits.
  static constexpr std::uint16_t kMinRateHz = 19;

  explicit TimerService(Machine& machine);

  // Hooks interrupt 08h (once) and sets the standard rate; the tick
  // callback becomes the service's own empty procedure.
  void InstallTimer();
  // Gives interrupt 08h back and sets the standard rate (once).
  void RemoveTimer();
  // Reprograms channel 0 to `rate_hz`. Ignored while not installed, and
  // for rates below 19 Hz, which no divisor can reach.
  void SetTimerRate(std::uint16_t rate_hz);
  // The procedure run on every tick, from now on; InstallTimer replaces it.
  void SetTickCallback(TickCallback callback);
  // The interrupt 08h handler while installed.
  void TimerHandler();

  // The DOS time and date from the real-time clock (ports 70h/71h).
  void RestoreSystemClock();

  const TimerState& state() const { return *state_; }

 private:
  static void Handle(Machine& machine, TimerState& state);
  void ProgramChannel0(std::uint16_t divisor);

  Machine& machine_;
  // Shared with the installed vector, which may outlive this object.
  std::shared_ptr<TimerState> state_;
};

}  // namespace obelisk::sound
