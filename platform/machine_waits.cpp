// The machine's constant-time busy waits: a port polled until a bit
// pattern shows, and the countdown loop that watches a memory byte.
#include <limits>
#include <stdexcept>

#include "platform/machine.h"

namespace obelisk {

namespace {
constexpr std::uint16_t kColourStatusPort = 0x3DA;
constexpr std::uint16_t kMonoStatusPort = 0x3BA;
}  // namespace

// Each iteration of the plain loop reads the port at Now() and then lets one
// bus cycle pass, which fires the events that fall due. Between two events
// the status is a function of time alone, so the first matching read is
// found from the display timing instead of by reading.
std::uint8_t Machine::PollPortUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t expected) {
  const std::uint16_t decoded = port & 0x3FF;
  if (decoded != kColourStatusPort && decoded != kMonoStatusPort) {
    for (;;) {
      const std::uint8_t value = In(port);
      if ((value & mask) == expected) return value;
    }
  }
  // The register only ever shows active display (00h), blanking (01h) and
  // vertical retrace (09h).
  bool possible = false;
  for (const int status : {0x00, 0x01, 0x09}) possible |= (status & mask) == expected;
  if (!possible) throw std::logic_error("PollPortUntil: the input status never shows this pattern");
  for (;;) {
    const std::optional<Ticks> next = events_.NextTime();
    // The reads at now_ .. next-1 happen before the next event fires; with
    // no event at all, one frame shows every state.
    const Ticks last = next ? (*next > now_ ? *next - 1 : now_) : now_ + DisplayTiming::FrameStart(1);
    const std::optional<Ticks> hit = vga_.FirstStatusMatch(now_, last, mask, expected);
    if (hit) {
      now_ = *hit;
      const std::uint8_t value = ports_.Read(port);
      Advance(kPortAccessTicks);
      return value;
    }
    now_ = last;
    ports_.Read(port);
    Advance(kPortAccessTicks);
  }
}

// Only a firing event (a handler or the host writing memory) can change
// the watched byte, so the loop is run in stretches from event to event.
// Iteration i of a stretch completes at now_ + (remainder + i) / rate
// ticks; the remainder carries the fraction of a tick over to the next
// call so that long runs of short waits do not drift.
std::uint32_t Machine::Countdown(std::uint32_t k, std::uint16_t segment, std::uint16_t offset,
                                 std::uint8_t remembered) {
  constexpr std::uint64_t kRate = kCountdownIterationsPerTick;
  auto run_iterations = [this](std::uint64_t n) {
    const std::uint64_t total = countdown_remainder_ + n;
    countdown_remainder_ = static_cast<std::uint32_t>(total % kRate);
    AdvanceTo(now_ + total / kRate);
  };

  // Decrements left before the count would pass below zero.
  std::uint64_t left = static_cast<std::uint64_t>(k) + 1;
  if (memory_.Peek8(segment, offset) != remembered) {
    run_iterations(1);
    return k - 1;  // k = 0 wraps to FFFFFFFFh, the run-out answer
  }
  for (;;) {
    const std::optional<Ticks> next = events_.NextTime();
    std::uint64_t fit = std::numeric_limits<std::uint64_t>::max();
    if (next) fit = *next > now_ ? (*next - now_) * kRate - countdown_remainder_ - 1 : 0;
    if (left <= fit) {
      run_iterations(left);
      return 0xFFFFFFFF;
    }
    // Up to and including the iteration that reaches the event's time.
    run_iterations(fit + 1);
    left -= fit + 1;
    if (left == 0) return 0xFFFFFFFF;
    if (memory_.Peek8(segment, offset) != remembered) return static_cast<std::uint32_t>(left - 1);
  }
}

}  // namespace obelisk
