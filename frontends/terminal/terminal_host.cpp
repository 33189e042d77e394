// Pacing, input and drawing at each retrace.
#include "frontends/terminal/terminal_host.h"

#include <algorithm>

#include "platform/machine.h"

namespace obelisk::terminal {
namespace {

// Behind the wall clock by more than this (the process was stopped, or the
// host was busy), the machine does not race to catch up: its virtual time
// is tied to the wall clock afresh.
constexpr auto kMaxLag = std::chrono::milliseconds(250);
// Behind by more than two frames, a frame is drawn at most this often.
constexpr auto kLaggingFrameInterval = std::chrono::milliseconds(50);
constexpr auto kFrameTime = std::chrono::microseconds(14'268);

std::chrono::nanoseconds DurationOfTicks(std::uint64_t ticks) {
  return std::chrono::nanoseconds(static_cast<std::int64_t>(ticks * 1'000'000'000ull / kTimerInputHz));
}

std::uint64_t SteadyMs(std::chrono::steady_clock::time_point t) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

}  // namespace

TerminalHost::TerminalHost(TtySession& tty, ColourMode mode)
    : tty_(tty), builder_(mode), encoder_(mode), frame_(std::make_unique<Frame>()) {}

void TerminalHost::OnRetrace(Machine& machine) {
  Pace(machine);
  Draw(machine);
}

void TerminalHost::Pace(Machine& machine) {
  Clock::time_point now = Clock::now();
  auto due = [&] { return anchor_wall_ + DurationOfTicks(machine.Now() - anchor_ticks_); };
  if (!anchored_ || now > due() + kMaxLag) {
    anchored_ = true;
    anchor_wall_ = now;
    anchor_ticks_ = machine.Now();
  }
  lagging_ = now > due() + 2 * kFrameTime;
  for (;;) {
    TakeSignals(machine);
    now = Clock::now();
    const Clock::time_point target = due();
    keys_.Expire(SteadyMs(now), events_);
    Deliver(machine);
    if (now >= target) return;
    std::chrono::nanoseconds wait = target - now;
    if (const auto deadline = keys_.Deadline()) {
      const auto until_deadline = std::chrono::milliseconds(static_cast<std::int64_t>(*deadline - std::min(*deadline, SteadyMs(now))));
      wait = std::min<std::chrono::nanoseconds>(wait, until_deadline);
    }
    input_.clear();
    tty_.Wait(wait.count(), input_);
    keys_.Feed(input_, SteadyMs(Clock::now()), events_);
  }
}

void TerminalHost::Deliver(Machine& machine) {
  for (const KeyEvent& event : events_) {
    if (event.ctrl_break) {
      machine.bios().PressCtrlBreak();
    } else {
      machine.bios().PressKey(event.key);
    }
  }
  events_.clear();
}

void TerminalHost::TakeSignals(Machine& machine) {
  const SignalRequests requests = tty_.TakeSignals();
  if (requests.resized) redraw_all_ = true;
  if (requests.suspend) {
    tty_.Suspend();
    redraw_all_ = true;
    anchored_ = false;
  } else if (requests.resumed) {
    tty_.Reacquire();
    redraw_all_ = true;
    anchored_ = false;
  }
  for (int i = 0; i < requests.ctrl_breaks; ++i) machine.bios().PressCtrlBreak();
  if (requests.end_signal != 0 && end_signal_ == 0) {
    // Ended as DOS ends a program: the exit procedures run, with the
    // terminal still drawn, and the runner restores it afterwards.
    end_signal_ = requests.end_signal;
    machine.runtime().Halt(128 + end_signal_);
  }
}

void TerminalHost::Place() {
  size_ = tty_.QuerySize();
  too_small_ = size_.columns < kColumns || size_.rows < kRows;
  // The picture sits in the middle of a larger terminal.
  encoder_.SetPlacement((size_.rows - kRows) / 2, (size_.columns - kColumns) / 2, size_.columns);
  encoder_.Forget();
}

void TerminalHost::Draw(Machine& machine) {
  const Clock::time_point now = Clock::now();
  if (redraw_all_) {
    redraw_all_ = false;
    Place();
    if (too_small_) {
      AppendSizeMessage(size_.columns, size_.rows, output_);
      tty_.Write(output_);
      output_.clear();
      return;
    }
    output_ = "\x1b[0m\x1b[2J";
  } else if (too_small_ || (lagging_ && now - last_draw_ < kLaggingFrameInterval)) {
    return;
  }

  const std::uint64_t generation = machine.vga().generation();
  const bool blink_visible = BlinkVisible(machine.FrameNumber());
  const bool changed = !have_frame_ || generation != frame_generation_;
  const bool blinked = picture_.blinks && blink_visible != picture_blink_visible_;
  if (output_.empty() && !changed && !blinked) return;

  if (changed) {
    *frame_ = machine.vga().Snapshot();
    frame_generation_ = generation;
    have_frame_ = true;
  }
  builder_.Build(*frame_, blink_visible, picture_);
  picture_blink_visible_ = blink_visible;
  encoder_.Encode(picture_, output_);
  if (!output_.empty()) {
    tty_.Write(output_);
    output_.clear();
  }
  last_draw_ = now;
}

Picture TerminalHost::EndPicture(Machine& machine) {
  *frame_ = machine.vga().Snapshot();
  Picture picture;
  builder_.Build(*frame_, true, picture);
  return picture;
}

}  // namespace obelisk::terminal
