// The terminal front end's run: the host at each retrace (pacing, keys,
// signals, drawing), the host audio device, and RunTerminal.
#include "frontends/terminal/runner.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <span>
#include <string_view>

#include "frontends/frontend.h"
#include "reader/startup.h"

namespace obelisk {
namespace terminal {

// --- Host audio -------------------------------------------------------------------

HostAudio::~HostAudio() {
  Close();
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void HostAudio::Follow(SoundKit& kit) {
  // Card "none" keeps the music's pace in silence: nothing to play.
  if (!kit.started() || kit.card() == CardType::kNone) {
    Close();
    format_ = {};
    failed_ = false;
    return;
  }
  if (kit.output_format() == format_ && (open() || failed_)) return;
  Close();
  format_ = kit.output_format();
  // With the device closed this thread is the ring's only reader: what it
  // holds from another format goes.
  std::array<std::uint8_t, 4096> scratch;
  while (kit.output().Read(scratch) > 0) {
  }
  failed_ = !Open(kit);
}

bool HostAudio::Open(SoundKit& kit) {
  if (!subsystem_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    subsystem_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(format_.rate_hz);
  want.format = format_.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(format_.channels);
  want.samples = 1024;
  want.callback = &HostAudio::Pull;
  want.userdata = this;
  kit_ = &kit;
  silence_ = format_.bits == 8 ? 0x80 : 0x00;
  const std::size_t frame = format_.frame_bytes();
  max_queued_bytes_ = format_.rate_hz * kMaxQueuedMs / 1000 * frame;
  // No changes allowed: SDL converts whatever the device wants from
  // exactly the card's format.
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) return false;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void HostAudio::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

void HostAudio::Pull(void* self, std::uint8_t* out, int bytes) {
  const auto& audio = *static_cast<const HostAudio*>(self);
  FillFromRing(audio.kit_->output(), audio.format_.frame_bytes(), audio.max_queued_bytes_, audio.silence_,
               std::span<std::uint8_t>(out, static_cast<std::size_t>(bytes)));
}

void FillFromRing(AudioRing& ring, std::size_t frame_bytes, std::size_t max_queued_bytes, std::uint8_t silence,
                  std::span<std::uint8_t> out) {
  const std::size_t frame = std::max<std::size_t>(1, frame_bytes);
  const std::size_t queued = ring.available();
  if (queued > max_queued_bytes + out.size()) {
    // Skip whole frames of the oldest audio, with `out` as scratch.
    std::size_t skip = (queued - max_queued_bytes - out.size()) / frame * frame;
    const std::size_t step = out.size() / frame * frame;
    while (skip > 0 && step > 0) {
      const std::size_t taken = ring.Read(out.first(std::min(skip, step)));
      if (taken == 0) break;
      skip -= taken;
    }
  }
  const std::size_t got = ring.Read(out);
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), silence);
}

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
  NoteActivity(machine);
  Pace(machine);
  audio_.Follow(machine.kit());
  Draw(machine);
}

bool TerminalHost::Idle() const {
  // Blinking needs its phase on time, and the speakers their audio.
  return quiet_frames_ >= kQuietFrames && !picture_.blinks && !audio_.open() && !keys_.Deadline();
}

void TerminalHost::Anchor(Machine& machine, Clock::time_point now) {
  anchored_ = true;
  anchor_wall_ = now;
  anchor_ticks_ = machine.Now();
}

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
  auto due = [&] { return anchor_wall_ + DurationOfTicks(machine.Now() - anchor_ticks_); };
  if (!anchored_ || now > due() + kMaxLag) Anchor(machine, now);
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
  WriteAll(STDERR_FILENO, log);
  return code;
}

}  // namespace terminal

int RunTerminal(const HostOptions&, const MachineConfig& config) {
  return terminal::RunOnTerminal(STDIN_FILENO, STDOUT_FILENO, config,
                                 terminal::ColourModeFromEnvironment(std::getenv("COLORTERM")));
}

}  // namespace obelisk
