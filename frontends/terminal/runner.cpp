// The terminal front end's run: the host at each retrace (pacing, keys,
// signals, drawing, keeping the host audio device in step) and RunTerminal.
#include "frontends/terminal/runner.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "frontends/frontend.h"
#include "reader/startup.h"

namespace obelisk {
namespace terminal {

// --- The host ------------------------------------------------------------------------

namespace {

// Behind the wall clock by more than this (the process was stopped, or the
// host was busy), the machine does not race to catch up: its virtual time
// is tied to the wall clock afresh.
constexpr auto kMaxLag = std::chrono::milliseconds(250);
// Behind by more than two frames, a frame is drawn at most this often.
constexpr auto kLaggingFrameInterval = std::chrono::milliseconds(50);
constexpr auto kFrameTime = std::chrono::microseconds(14'268);
// A screen that has stood still this many frames (half a second) is idle:
// virtual time may then run up to kIdleLead ahead of the wall clock, so the
// host wakes a few times a second instead of at every retrace. Input, or
// anything new on the screen, ties the clocks together again at once.
constexpr int kQuietFrames = 35;
constexpr auto kIdleLead = std::chrono::milliseconds(100);

std::uint64_t SteadyMs(std::chrono::steady_clock::time_point t) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

}  // namespace

TerminalHost::TerminalHost(TtySession& tty, ColourMode mode)
    : tty_(tty), builder_(mode), encoder_(mode), frame_(std::make_unique<Frame>()) {}

void TerminalHost::OnRetrace(Machine& machine) {
  NoteActivity(machine);
  Pace(machine);
  audio_.Follow(machine.kit());
  // Said as the card fails to start: standard error is kept aside while
  // the picture is up and shows once the terminal is restored (or at once
  // where standard error is not the terminal).
  if (const std::string failure = audio_.TakeFailure(); !failure.empty()) {
    std::fprintf(stderr, "obelisk: %s\n", failure.c_str());
    std::fflush(stderr);
  }
  Draw(machine);
}

bool TerminalHost::Idle() const {
  // Blinking needs its phase on time, and the speakers their audio.
  return quiet_frames_ >= kQuietFrames && !picture_.blinks && !audio_.open() && !keys_.Deadline();
}

void TerminalHost::Anchor(Machine& machine, Clock::time_point now) { pace_.Anchor(now, machine.Now()); }

void TerminalHost::NoteActivity(Machine& machine) {
  const std::uint64_t generation = machine.vga().generation();
  if (generation == quiet_generation_) {
    quiet_frames_ = std::min(quiet_frames_ + 1, kQuietFrames);
    return;
  }
  if (Idle()) Anchor(machine, Clock::now());
  quiet_generation_ = generation;
  quiet_frames_ = 0;
}

void TerminalHost::Pace(Machine& machine) {
  Clock::time_point now = Clock::now();
  auto due = [&] { return pace_.Due(machine.Now()); };
  if (!pace_.anchored() || now > due() + kMaxLag) Anchor(machine, now);
  // Virtual time follows the sound device's clock, which keeps its ring fed.
  pace_.Shift(audio_.PaceShift());
  lagging_ = now > due() + 2 * kFrameTime;
  const bool idle = Idle();
  const std::chrono::nanoseconds lead = idle ? std::chrono::nanoseconds(kIdleLead) : std::chrono::nanoseconds(0);
  // One wait a round: until the wall clock is due, or input, or a signal,
  // or the end of an Esc's wait for its sequence. A machine that may stay
  // ahead (or is late) still takes the input there is, with a wait of zero.
  for (;;) {
    TakeSignals(machine);
    now = Clock::now();
    const Clock::time_point target = due();
    const bool sleep = target - now > lead;
    std::chrono::nanoseconds wait = sleep ? target - now : std::chrono::nanoseconds(0);
    if (const auto deadline = keys_.Deadline()) {
      const std::uint64_t now_ms = SteadyMs(now);
      wait = std::min<std::chrono::nanoseconds>(wait, std::chrono::milliseconds(*deadline - std::min(*deadline, now_ms)));
    }
    input_.clear();
    tty_.Wait(wait.count(), input_);
    const Clock::time_point after = Clock::now();
    keys_.Feed(input_, SteadyMs(after), events_);
    keys_.Expire(SteadyMs(after), events_);
    if (!events_.empty()) {
      // A key ends the idle stretch; the magazine answers it from now.
      if (idle) Anchor(machine, after);
      quiet_frames_ = 0;
    }
    Deliver(machine);
    if (!sleep || after >= due()) return;
  }
}

void TerminalHost::Deliver(Machine& machine) {
  for (const KeyEvent& event : events_) {
    if (event.fast_forward) {
      fast_ = !fast_;
      pace_.SetSpeed(fast_ ? kFastForwardSpeed : 1, Clock::now(), machine.Now());
      audio_.Skip(fast_);
    } else if (event.ctrl_break) {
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
    pace_.Forget();
  } else if (requests.resumed) {
    tty_.Reacquire();
    redraw_all_ = true;
    pace_.Forget();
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
  } else if (too_small_ || ((lagging_ || fast_) && now - last_draw_ < kLaggingFrameInterval)) {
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

std::uint64_t TerminalHost::StopSound() {
  audio_.Close();
  return audio_.underruns();
}

Picture TerminalHost::EndPicture(Machine& machine) {
  *frame_ = machine.vga().Snapshot();
  Picture picture;
  builder_.Build(*frame_, true, picture);
  return picture;
}

// --- The run -------------------------------------------------------------------------

namespace {

// Exit code for a failure of the program itself (sysexits' EX_SOFTWARE).
constexpr int kInternalError = 70;

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void AppendLine(std::string& to, std::string_view line) {
  to += line;
  if (!line.empty() && line.back() != '\n') to += '\n';
}

}  // namespace

int RunOnTerminal(int in_fd, int out_fd, const MachineConfig& config, ColourMode mode) {
  if (!isatty(in_fd) || !isatty(out_fd)) {
    std::fputs("obelisk: the terminal front end needs a terminal on standard input and output\n", stderr);
    return 1;
  }
  Machine machine(config);
  // Anything the small PC reports while the magazine owns the terminal
  // would land in the middle of the picture; it waits for the end.
  std::string report;
  std::string log;
  std::string failure;
  machine.runtime().SetReportSink([&report](std::string_view text) { report += text; });
  machine.ports().SetLogger([&log](std::string_view text) { AppendLine(log, text); });

  int code = 0;
  Picture end_picture;
  std::uint64_t underruns = 0;
  {
    TtySession tty(in_fd, out_fd);
    TerminalHost host(tty, mode);
    machine.SetHost(&host);
    try {
      code = machine.Run(reader::MagazineMain);
    } catch (const std::exception& error) {
      failure = error.what();
      code = kInternalError;
    }
    machine.SetHost(nullptr);
    underruns = host.StopSound();
    end_picture = host.EndPicture(machine);
    tty.Restore();
  }

  // The end picture stays in the normal screen, as it stayed on the DOS
  // screen, with the cursor where the magazine left it; a report goes
  // below it.
  std::string printed;
  AppendPrintedPicture(end_picture, mode, report.empty() && failure.empty(), printed);
  printed += report;
  WriteAll(out_fd, printed);
  if (!failure.empty()) AppendLine(log, "obelisk: " + failure);
  if (underruns > 0) {
    AppendLine(log, "obelisk: the sound device ran dry " + std::to_string(underruns) +
                        (underruns == 1 ? " time" : " times") + " (audio underruns)");
  }
  WriteAll(STDERR_FILENO, log);
  return code;
}

}  // namespace terminal

int RunTerminal(const HostOptions&, const MachineConfig& config) {
  return terminal::RunOnTerminal(STDIN_FILENO, STDOUT_FILENO, config,
                                 terminal::ColourModeFromEnvironment(std::getenv("COLORTERM")));
}

}  // namespace obelisk
