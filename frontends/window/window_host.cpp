// Pacing, host events and pictures at each retrace.
#include "frontends/window/window_host.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "frontends/headless/snapshot.h"
#include "frontends/window/host_signals.h"
#include "platform/machine.h"

namespace obelisk::window {
namespace {

using namespace std::chrono_literals;

// Behind the wall clock by more than this (the host was stopped or busy),
// the machine does not race to catch up: virtual time is tied to the wall
// clock afresh.
constexpr auto kMaxLag = 250ms;
// Behind by more than a frame, a picture is shown at most this often.
constexpr auto kFrameTime = 14'268us;
constexpr auto kLaggingPresentInterval = 50ms;
// The cursor blinks every 8 frames and blinking characters every 16, so
// the picture can change at a multiple of 8 frames with nothing written.
constexpr std::uint64_t kBlinkStepFrames = 8;
// Frames between two sleeps while the program only waits for a key.
constexpr std::uint64_t kQuietPaceFrames = 4;

// How long a note stays in the title bar.
constexpr auto kNoteTime = 2s;
constexpr const char* kTitle = "obelisk";

// The host's signals end the program as they do in the terminal: SIGINT
// is a Ctrl-Break for the magazine's own handler, SIGTERM and SIGHUP halt
// it with 128 + the signal and its exit procedures run in the window.
void TakeSignals(Machine& machine) {
  const HostSignalRequests requests = TakeHostSignals();
  for (int i = 0; i < requests.ctrl_breaks; ++i) machine.bios().PressCtrlBreak();
  if (requests.end_signal != 0) machine.runtime().Halt(128 + requests.end_signal);
}

Millis MillisOf(std::chrono::steady_clock::time_point t) {
  return static_cast<Millis>(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

}  // namespace

WindowHost::WindowHost(Screen& screen, HostAudio& audio, std::ostream& err, WindowProbe* probe)
    : screen_(screen), audio_(audio), err_(err), probe_(probe), frame_(std::make_unique<Frame>()) {}

WindowHost::~WindowHost() = default;

void WindowHost::OnRetrace(Machine& machine) {
  if (closed_) return;
  audio_.Follow(machine.kit());
  // Said as the card fails to start, while the reader wonders about the
  // silence, not only at the end.
  if (const std::string failure = audio_.TakeFailure(); !failure.empty()) err_ << "obelisk: " << failure << "\n";
  SayWhyNoSound(machine);
  Pace(machine);
  presented_ = false;
  key_wait_seen_ = false;
  Draw(machine);
}

void WindowHost::SayWhyNoSound(Machine& machine) {
  if (no_sound_said_ || no_sound_reason_.empty() || machine.kit().starts_without_device() == 0) return;
  no_sound_said_ = true;
  err_ << "obelisk: no sound: " << no_sound_reason_ << "\n";
}

void WindowHost::OnKeyWait(Machine& machine) {
  // An exit procedure that waits for a key after the window has gone
  // would wait for ever.
  if (closed_) machine.runtime().Halt(0);
  key_wait_seen_ = true;
  if (!probe_ || !actions_.empty() || keys_.holding()) return;
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
  if (!have_picture_ || shown_generation_ != machine.vga().generation()) return;
  probe_->Idle(machine, screen_);
}

WindowHost::Clock::time_point WindowHost::Due(const Machine& machine) const { return pace_.Due(machine.Now()); }

void WindowHost::Pace(Machine& machine) {
  Clock::time_point now = Clock::now();
  if (!pace_.anchored() || now > Due(machine) + kMaxLag) pace_.Anchor(now, machine.Now());
  pace_.Shift(audio_.PaceShift());
  ShowTitle(now);
  lagging_ = now > Due(machine) + kFrameTime;
  const bool quiet = key_wait_seen_ && !presented_ && !keys_.holding();
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(machine, event);
    TakeSignals(machine);
    now = Clock::now();
    keys_.Repeat(MillisOf(now), actions_);
    const bool keys = !actions_.empty();
    Deliver(machine);
    if (closing_) EndProgram(machine);
    // A key goes to the program at once; the clock catches up later.
    if (keys || (quiet && machine.FrameNumber() % kQuietPaceFrames != 0)) return;

    // Within a millisecond of the due time is near enough: the next
    // retrace is measured from the anchor, so nothing adds up.
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(Due(machine) - now);
    if (const auto repeat = keys_.NextRepeat()) {
      wait = std::min(wait, std::chrono::milliseconds(static_cast<std::int64_t>(*repeat - std::min(*repeat, MillisOf(now)))));
    }
    if (wait < 1ms) return;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(wait.count()))) Handle(machine, event);
  }
}

void WindowHost::Handle(Machine&, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closing_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closing_ = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
          redraw_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // The key's release goes to another window.
          keys_.ReleaseAll();
          actions_.push_back({KeyAction::Kind::kFastForwardEnd});
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      redraw_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      screen_.ResetTextures();
      redraw_ = true;
      break;
    default:
      keys_.Feed(event, MillisOf(Clock::now()), actions_);
      break;
  }
}

void WindowHost::Deliver(Machine& machine) {
  if (actions_.empty()) return;
  // A Ctrl-Break runs the program's handler, which may end the program.
  std::vector<KeyAction> actions = std::exchange(actions_, {});
  for (const KeyAction& action : actions) {
    switch (action.kind) {
      case KeyAction::Kind::kKeystroke:
        machine.bios().PressKey(action.key);
        break;
      case KeyAction::Kind::kCtrlBreak:
        machine.bios().PressCtrlBreak();
        break;
      case KeyAction::Kind::kToggleFullscreen:
        screen_.ToggleFullscreen();
        redraw_ = true;
        break;
      case KeyAction::Kind::kScreenshot:
      case KeyAction::Kind::kShownScreenshot:
        WriteScreenshot(machine, action.kind == KeyAction::Kind::kShownScreenshot);
        break;
      case KeyAction::Kind::kFastForward:
      case KeyAction::Kind::kFastForwardEnd:
        SetFastForward(machine, action.kind == KeyAction::Kind::kFastForward);
        break;
      case KeyAction::Kind::kCopyText:
        CopyText(machine);
        break;
    }
  }
}

void WindowHost::Draw(Machine& machine) {
  const Clock::time_point now = Clock::now();
  const std::uint64_t generation = machine.vga().generation();
  const std::uint64_t blink_phase = machine.FrameNumber() / kBlinkStepFrames;
  const bool stale = !have_picture_ || generation != shown_generation_ || blink_phase != shown_blink_phase_;
  // Fast-forwarding, the monitor's own rate is all anyone can see.
  const bool throttled = (lagging_ && now - last_present_ < kLaggingPresentInterval) ||
                         (fast_ && now - last_present_ < kFrameTime);
  if (stale && !throttled) {
    if (generation != phase_generation_) {
      phase_rendered_.fill(false);
      phase_generation_ = generation;
    }
    const std::size_t slot = blink_phase % kBlinkPhases;
    Image& picture = phase_pictures_[slot];
    if (!phase_rendered_[slot]) {
      *frame_ = machine.vga().Snapshot();
      RenderFrame(*frame_, picture);
      HashRows(picture, phase_row_hashes_[slot]);
      phase_rendered_[slot] = true;
    }
    shown_generation_ = generation;
    shown_blink_phase_ = blink_phase;
    have_picture_ = true;
    if (screen_.Show(picture, phase_row_hashes_[slot])) {
      presented_ = true;
      redraw_ = false;
      last_present_ = now;
      if (probe_) probe_->Presented(screen_);
      return;
    }
  }
  if (redraw_ && have_picture_) {
    redraw_ = false;
    screen_.Redraw();
  }
}

void WindowHost::EndProgram(Machine& machine) {
  // The window goes at once; the exit procedures run unpaced and unseen,
  // and the sound stops with the window.
  closed_ = true;
  screen_.Hide();
  audio_.Close();
  machine.runtime().Halt(0);
}

void WindowHost::WriteScreenshot(Machine& machine, bool as_shown) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string folder = ScreenshotFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string name = ScreenshotName(local, as_shown);
  std::string path = folder + "/" + name;
  // Two in one second get a number each.
  for (int n = 2; std::filesystem::exists(path); ++n) {
    path = folder + "/" + name.substr(0, name.size() - 4) + "-" + std::to_string(n) + ".png";
  }
  if (folder == ".") path = path.substr(2);
  *frame_ = machine.vga().Snapshot();
  Image image;
  RenderFrame(*frame_, image);
  if (as_shown) image = ShownPicture(image);
  std::string error;
  if (WritePng(image, path, &error)) {
    err_ << "obelisk: wrote " << path << "\n";
    Note("saved " + path);
  } else {
    err_ << "obelisk: no screenshot: " << error << "\n";
    Note("no screenshot: " + error);
  }
}

void WindowHost::CopyText(Machine& machine) {
  *frame_ = machine.vga().Snapshot();
  const std::string text = headless::ScreenText(frame_->VisibleCells());
  if (SDL_SetClipboardText(text.c_str()) == 0) {
    Note("copied the screen's text");
  } else {
    err_ << "obelisk: nothing copied: " << SDL_GetError() << "\n";
    Note("nothing copied");
  }
}

void WindowHost::Note(const std::string& note) {
  note_ = note;
  note_until_ = Clock::now() + kNoteTime;
}

void WindowHost::SetFastForward(Machine& machine, bool on) {
  if (on == fast_) return;
  fast_ = on;
  pace_.SetSpeed(on ? kFastForwardSpeed : 1, Clock::now(), machine.Now());
  audio_.Skip(on);
}

void WindowHost::ShowTitle(Clock::time_point now) {
  std::string title = kTitle;
  if (fast_) title += " - fast forward";
  if (!note_.empty() && now < note_until_) {
    title += " - " + note_;
  } else {
    note_.clear();
  }
  if (title == title_shown_) return;
  title_shown_ = title;
  screen_.SetTitle(title);
}

}  // namespace obelisk::window
