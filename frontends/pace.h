// Virtual time against the wall clock for the front ends a person watches:
// at the PC's own pace, or faster while the reader fast-forwards.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/clock.h"

namespace obelisk {

// The host's fast-forward key. F9: the magazine reads no function key but
// F1, and neither desktops nor terminal emulators keep F9 for themselves
// (F10 opens terminals' menus, F11 makes them full screen, F12 drops down
// Guake and Yakuake and is the window's screenshot key).
inline constexpr const char* kFastForwardKeyName = "F9";
// How much faster virtual time runs while fast-forwarding, at most: the
// 27-second intro in under three.
inline constexpr int kFastForwardSpeed = 10;

// Which wall-clock moment each virtual tick is due at: virtual tick
// `anchor_ticks` at wall time `anchor_wall`, and `speed` virtual seconds to
// each wall second from there. A change of speed starts a new anchor where
// the old one had got to, so virtual time never jumps.
class WallPace {
 public:
  using Clock = std::chrono::steady_clock;

  bool anchored() const { return anchored_; }
  int speed() const { return speed_; }

  void Anchor(Clock::time_point now, std::uint64_t ticks) {
    anchored_ = true;
    anchor_wall_ = now;
    anchor_ticks_ = ticks;
  }
  void Forget() { anchored_ = false; }
  // Moves every due time later (positive) or earlier: how the sound
  // device's fill bends the pace.
  void Shift(Clock::duration by) { anchor_wall_ += by; }

  // From `now` on (the machine at `ticks`), `speed` virtual seconds a
  // wall second.
  void SetSpeed(int speed, Clock::time_point now, std::uint64_t ticks) {
    if (speed == speed_) return;
    speed_ = speed < 1 ? 1 : speed;
    Anchor(now, ticks);
  }

  Clock::time_point Due(std::uint64_t ticks) const {
    // Whole seconds apart from the rest, so that hours of reading do not
    // overflow the nanoseconds.
    const std::uint64_t run = (ticks >= anchor_ticks_ ? ticks - anchor_ticks_ : 0) / static_cast<std::uint64_t>(speed_);
    const std::uint64_t ns = run / kTimerInputHz * 1'000'000'000ull + run % kTimerInputHz * 1'000'000'000ull / kTimerInputHz;
    return anchor_wall_ + std::chrono::nanoseconds(static_cast<std::int64_t>(ns));
  }

 private:
  bool anchored_ = false;
  Clock::time_point anchor_wall_;
  std::uint64_t anchor_ticks_ = 0;
  int speed_ = 1;
};

// How far one retrace's due time moves (WallPace::Shift) so that virtual
// time follows a sound device's own clock: in proportion to how far the
// sound queued for the device (`fill_bytes`) strays from its target, 100 µs
// of a 14.27 ms retrace (0.7 %) for each `step_bytes` (a desktop device's
// period, about 23 ms of sound), and never more than 300 µs (2.1 %). A
// device's clock can run off the wall clock's by a few tenths of a per cent
// (SDL's own timed devices do), so a fixed small step would let it run
// dry; in proportion, the fill settles where the bend matches the drift. A
// device up to 1 % off is followed with the fill a period or more above
// empty, and no tempo change the ear could notice.
inline std::chrono::microseconds PaceShiftForFill(std::size_t fill_bytes, std::size_t target_bytes,
                                                  std::size_t step_bytes) {
  constexpr std::int64_t kShiftPerStepUs = 100, kMaxShiftUs = 300;
  if (step_bytes == 0) return {};
  const std::int64_t off = static_cast<std::int64_t>(fill_bytes) - static_cast<std::int64_t>(target_bytes);
  return std::chrono::microseconds(
      std::clamp(off * kShiftPerStepUs / static_cast<std::int64_t>(step_bytes), -kMaxShiftUs, kMaxShiftUs));
}

}  // namespace obelisk
