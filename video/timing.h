// The magazine's own millisecond wait and the retrace wait: the timing
// every visual effect of the show mode rests on.
#pragma once

#include <cstdint>
#include <functional>

namespace obelisk {
class Machine;
}

namespace obelisk::video {

class Timing {
 public:
  // Interrupt 2Fh with AX = 1680h; gives back AL. A multitasking host that
  // honours the release answers 0; without one the call comes back with AL
  // unchanged (80h).
  using TimeSliceRelease = std::function<std::uint8_t()>;

  // The release goes to the small PC's DOS, which answers it by sleeping
  // to its next event.
  explicit Timing(Machine& machine);

  // Countdown iterations that take one millisecond; 0 until the first
  // DelayMs has calibrated the loop against the BIOS tick.
  std::uint32_t LoopsPerMs = 0;

  // Reads the input status register (CRTC base from 0040:0063, plus 6) until
  // vertical retrace is in progress. Returns at once during a retrace.
  void WaitRetrace();

  // Waits about `n` milliseconds: calibrates on the first call (which takes
  // one to two ticks and counts as 83 ms of the request), busy-waits below
  // 100 ms, and on a 386 hands long waits to a multitasking host in whole
  // ticks of 55 ms. Works with interrupts disabled once calibrated: the
  // tick counter then stands still and the wait is the counted loop alone.
  void DelayMs(std::uint16_t n);

  // Replaces the time-slice release (a host that does not release, or one
  // that answers differently).
  void SetTimeSliceRelease(TimeSliceRelease release) { release_ = std::move(release); }

 private:
  std::uint32_t Calibrate();
  // The counted wait from `n` down, watching the byte at 0040:watch_offset
  // for a tick edge. Returns the milliseconds still to wait when the edge
  // came with 100 or more left, 0 when the wait is over.
  std::uint16_t CountedWait(std::uint16_t n, std::uint16_t watch_offset, std::uint8_t remembered,
                            std::uint8_t reference);
  // The host release loop from `n` down; returns the milliseconds the
  // counted wait must still cover (0: the wait is over).
  std::uint16_t ReleaseToHost(std::uint16_t n);

  Machine& machine_;
  TimeSliceRelease release_;
};

}  // namespace obelisk::video
