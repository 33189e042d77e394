// Virtual time of the small PC and its ordered event queue.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace obelisk {

// Time inside the small PC is an integer count of the timer chip's input
// clock, 1 193 182 ticks a second (the PC's 14.31818 MHz crystal divided by
// 12). It moves only when the magazine touches hardware or waits.
using Ticks = std::uint64_t;

inline constexpr std::uint32_t kTimerInputHz = 1193182;

// What touching the hardware costs. An ISA bus cycle takes about 1 µs;
// a BIOS or DOS service call some tens of instructions more.
inline constexpr Ticks kPortAccessTicks = 1;
inline constexpr Ticks kBiosDataAccessTicks = 1;
inline constexpr Ticks kServiceCallTicks = 12;

constexpr Ticks TicksFromMs(std::uint64_t ms) {
  return (ms * kTimerInputHz + 500) / 1000;
}
constexpr Ticks TicksFromUs(std::uint64_t us) {
  return (us * kTimerInputHz + 500'000) / 1'000'000;
}
constexpr double SecondsFromTicks(Ticks t) {
  return static_cast<double>(t) / kTimerInputHz;
}

// Events due at a time, fired in time order; events at the same time fire
// in the order they were scheduled.
class EventQueue {
 public:
  using Callback = std::function<void()>;
  using Id = std::uint64_t;

  Id Schedule(Ticks at, Callback callback);
  void Cancel(Id id);
  std::optional<Ticks> NextTime() const;
  // Takes the earliest event due at or before `limit`, if there is one.
  bool PopDue(Ticks limit, Ticks& at, Callback& callback);
  bool empty() const { return events_.empty(); }

 private:
  struct Event {
    Ticks at;
    Id id;
    Callback callback;
  };
  std::vector<Event> events_;  // few at a time: a linear scan is fastest
  Id next_id_ = 1;
};

}  // namespace obelisk
