// Pacing, page events, pictures and sound at each retrace.
#include "frontends/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "frontends/pace.h"
#include "frontends/web/page_bridge.h"
#include "platform/machine.h"

namespace obelisk::web {
namespace {

// Behind the page's clock by more than this (the tab was hidden or busy),
// the machine does not race to catch up: virtual time is tied to the
// clock afresh.
constexpr double kMaxLagMs = 250;
// However busy the machine is, the browser gets its turn this often, so
// the page keeps drawing and taking keys.
constexpr double kLongestTurnMs = 50;
// The worklet's fill the pace aims at, in milliseconds of sound: a few
// retraces, since the page hands sound over once a turn.
constexpr double kAudioTargetMs = 80;
// The stretch of sound that earns one step of the pace's bend, as a desktop
// device's period does (frontends/pace.h).
constexpr double kPaceStepMs = 23.2;
// The cursor blinks every 8 frames and blinking characters every 16: four
// phases in a cycle.
constexpr std::uint64_t kBlinkStepFrames = 8;
// Frames between two sleeps while the program only waits for a key and
// the picture stands (blinking aside): a blink step, since a key wakes the
// page at once anyway.
constexpr std::uint64_t kQuietPaceFrames = 8;
// Unchanged scan lines that end a band of changed ones sent to the page.
constexpr int kBandGapRows = 16;
// Frames between two looks at the stored file.
constexpr std::uint64_t kStoredFileCheckFrames = 35;

double MsOfTicks(std::uint64_t ticks) { return static_cast<double>(ticks) * 1000.0 / kTimerInputHz; }

}  // namespace

WebHost::WebHost(std::filesystem::path stored_file)
    : lockstep_(obelisk_page_lockstep() != 0), frame_(std::make_unique<Frame>()), stored_file_(std::move(stored_file)) {
  std::error_code error;
  stored_exists_ = std::filesystem::exists(stored_file_, error);
  if (stored_exists_) {
    stored_size_ = std::filesystem::file_size(stored_file_, error);
    stored_time_ = std::filesystem::last_write_time(stored_file_, error);
  }
}

WebHost::~WebHost() = default;

void WebHost::OnRetrace(Machine& machine) {
  last_retrace_ = machine.Now();
  FollowAudio(machine);
  Pace(machine);
  written_ = false;
  key_wait_seen_ = false;
  Draw(machine, false);
  if (++frames_since_check_ >= kStoredFileCheckFrames) {
    frames_since_check_ = 0;
    KeepStoredFile();
  }
}

void WebHost::OnKeyWait(Machine& machine) {
  key_wait_seen_ = true;
  TakeEvents();
  if (!actions_.empty() || !lockstep_) {
    key_wait_since_.reset();
    Deliver(machine);
    return;
  }
  // Lock-step stops where a script's `idle` stops: once a retrace has shown
  // the screen the program waits on (the machine asks again after every
  // event of the wait). Then nothing moves until the page brings a key.
  if (!key_wait_since_) key_wait_since_ = machine.Now();
  if (last_retrace_ < *key_wait_since_) return;
  key_wait_since_.reset();
  Draw(machine, true);
  FollowAudio(machine);
  KeepStoredFile();
  obelisk_page_idle(MsOfTicks(machine.Now()));
  while (actions_.empty()) {
    obelisk_page_wait(1000, 1);
    TakeEvents();
  }
  anchored_ = false;
  Deliver(machine);
}

double WebHost::Due(const Machine& machine) const { return anchor_ms_ + MsOfTicks(machine.Now() - anchor_ticks_); }

void WebHost::Pace(Machine& machine) {
  double now = emscripten_get_now();
  if (!anchored_ || now > Due(machine) + kMaxLagMs) {
    anchored_ = true;
    anchor_ms_ = now;
    anchor_ticks_ = machine.Now();
  }
  if (audio_ok_ && audio_rate_ != 0) {
    const double bytes_per_ms = audio_rate_ * audio_channels_ * audio_bits_ / 8 / 1000.0;
    const auto shift = PaceShiftForFill(static_cast<std::size_t>(obelisk_page_audio_queued()),
                                        static_cast<std::size_t>(kAudioTargetMs * bytes_per_ms),
                                        static_cast<std::size_t>(kPaceStepMs * bytes_per_ms));
    anchor_ms_ += std::chrono::duration<double, std::milli>(shift).count();
  }
  // Quiet: the program waits for a key and wrote nothing at the last
  // retrace. A blink phase's new picture does not count, so a waiting
  // screen costs the page one turn per blink step.
  const bool quiet = key_wait_seen_ && !written_ && !keys_.holding();
  for (bool turned = false;; turned = true) {
    TakeEvents();
    keys_.Repeat(static_cast<window::Millis>(now), actions_);
    const bool keys = !actions_.empty();
    Deliver(machine);
    // A key goes to the program at once; the clock catches up later.
    if (keys || (quiet && machine.FrameNumber() % kQuietPaceFrames != 0)) return;
    double wait = Due(machine) - now;
    if (const auto repeat = keys_.NextRepeat()) wait = std::min(wait, static_cast<double>(*repeat) - now);
    if (wait < 1) {
      // Running behind: the browser still gets its turn now and then.
      if (!turned && now - last_turn_ms_ > kLongestTurnMs) {
        obelisk_page_wait(0, 0);
        last_turn_ms_ = emscripten_get_now();
      }
      return;
    }
    obelisk_page_wait(wait, 1);
    now = last_turn_ms_ = emscripten_get_now();
  }
}

void WebHost::TakeEvents() {
  SDL_Event event;
  while (obelisk_page_next_event(&event)) {
    if (event.type == kReleaseAll) {
      keys_.ReleaseAll();
      continue;
    }
    keys_.Feed(event, static_cast<window::Millis>(emscripten_get_now()), actions_);
  }
}

void WebHost::Deliver(Machine& machine) {
  if (actions_.empty()) return;
  // A Ctrl-Break runs the program's handler, which may end the program.
  std::vector<window::KeyAction> actions = std::exchange(actions_, {});
  for (const window::KeyAction& action : actions) {
    switch (action.kind) {
      case window::KeyAction::Kind::kKeystroke:
        machine.bios().PressKey(action.key);
        break;
      case window::KeyAction::Kind::kCtrlBreak:
        machine.bios().PressCtrlBreak();
        break;
      case window::KeyAction::Kind::kToggleFullscreen:
      case window::KeyAction::Kind::kScreenshot:
      case window::KeyAction::Kind::kShownScreenshot:
      case window::KeyAction::Kind::kCopyText:
      case window::KeyAction::Kind::kFastForward:
      case window::KeyAction::Kind::kFastForwardEnd:
        // The page has its own fullscreen button, the browser its own
        // screenshots and text selection; the page keeps the monitor's
        // pace.
        break;
    }
  }
}

void WebHost::Draw(Machine& machine, bool now) {
  const std::uint64_t generation = machine.vga().generation();
  if (generation != shown_generation_) written_ = true;
  const std::uint64_t blink_phase = machine.FrameNumber() / kBlinkStepFrames;
  if (have_picture_ && !now && generation == shown_generation_ && blink_phase == shown_blink_phase_) return;
  // While nothing is written the pictures of the four blink phases are
  // kept, so a screen that only blinks is rendered once a cycle; once the
  // display changed, each is brought up to date from the frame it shows,
  // which redraws only the lines whose cells changed when nothing wider
  // did (a playing menu's meters).
  if (generation != phase_generation_ || now) {
    phase_current_.fill(false);
    phase_generation_ = generation;
  }
  const std::size_t phase = blink_phase % kBlinkPhases;
  if (!phase_current_[phase]) {
    *frame_ = machine.vga().Snapshot();
    std::unique_ptr<Frame>& rendered_from = phase_frames_[phase];
    if (rendered_from) {
      phase_unsent_[phase] |= RenderFrame(*frame_, phase_pictures_[phase], *rendered_from);
    } else {
      RenderFrame(*frame_, phase_pictures_[phase]);
      phase_unsent_[phase].set();
      rendered_from = std::make_unique<Frame>();
    }
    std::swap(frame_, rendered_from);
    phase_current_[phase] = true;
  }
  shown_generation_ = generation;
  shown_blink_phase_ = blink_phase;
  have_picture_ = true;
  Present(phase);
}

void WebHost::Present(std::size_t phase) {
  // Only the bands of scan lines that differ from what the canvas shows go
  // over: a playing menu changes a few rows of meters a frame, a waiting
  // one a cursor and a few blinking characters. Only lines the picture or
  // the canvas drew since this picture was last presented can differ.
  const Image& picture = phase_pictures_[phase];
  DrawnLines& unsent = phase_unsent_[phase];
  const std::size_t row_bytes = static_cast<std::size_t>(picture.width) * 3;
  const bool same_size = canvas_.width == picture.width && canvas_.height == picture.height;
  canvas_.width = picture.width;
  canvas_.height = picture.height;
  canvas_.rgb.resize(picture.rgb.size());
  canvas_rgba_.resize(picture.rgb.size() / 3 * 4);
  const auto row_differs = [&](int y) {
    const std::size_t at = static_cast<std::size_t>(y) * row_bytes;
    return !same_size || (unsent[static_cast<std::size_t>(y)] &&
                          std::memcmp(&picture.rgb[at], &canvas_.rgb[at], row_bytes) != 0);
  };
  DrawnLines sent;
  if (!same_size) sent.set();
  for (int y = 0; y < picture.height;) {
    if (!row_differs(y)) {
      ++y;
      continue;
    }
    // A band ends where kBandGapRows rows in a row are unchanged.
    int end = y + 1, unchanged = 0;
    for (int next = end; next < picture.height && unchanged < kBandGapRows; ++next) {
      if (row_differs(next)) {
        end = next + 1;
        unchanged = 0;
      } else {
        ++unchanged;
      }
    }
    const std::size_t from = static_cast<std::size_t>(y) * row_bytes;
    std::memcpy(&canvas_.rgb[from], &picture.rgb[from], static_cast<std::size_t>(end - y) * row_bytes);
    // The page puts the band straight from this memory: RGBA, as the
    // canvas takes it, so no script touches each pixel.
    const std::size_t pixels = static_cast<std::size_t>(end - y) * static_cast<std::size_t>(picture.width);
    const std::uint8_t* in = &picture.rgb[from];
    std::uint8_t* out = &canvas_rgba_[from / 3 * 4];
    for (std::size_t i = 0; i < pixels; ++i, in += 3, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = 0xFF;
    }
    obelisk_page_present(canvas_rgba_.data(), canvas_.width, canvas_.height, y, end);
    for (int line = y; line < end; ++line) sent.set(static_cast<std::size_t>(line));
    y = end;
  }
  unsent.reset();
  for (std::size_t other = 0; other < kBlinkPhases; ++other) {
    if (other != phase) phase_unsent_[other] |= sent;
  }
}

void WebHost::FollowAudio(Machine& machine) {
  // What the ring holds is in the card's output format as it stands (as
  // the headless front end's WAV file takes it); a card that stopped
  // leaves its format, so its last sound plays out.
  SoundKit& kit = machine.kit();
  const AudioFormat wanted = kit.output_format();
  if (wanted.rate_hz != audio_rate_ || wanted.channels != audio_channels_ || wanted.bits != audio_bits_) {
    audio_rate_ = wanted.rate_hz;
    audio_channels_ = wanted.channels;
    audio_bits_ = wanted.bits;
    audio_ok_ = obelisk_page_audio_format(static_cast<int>(audio_rate_), audio_channels_, audio_bits_) != 0;
  }
  // Through a stall of the program's polls the worklet is fed all the
  // same, so nothing after it arrives too late and is let go.
  if (audio_ok_ && audio_rate_ != 0) kit.CatchUp();
  AudioRing& ring = kit.output();
  const std::size_t available = ring.available();
  if (available == 0) return;
  audio_chunk_.resize(available);
  const std::size_t got = ring.Read(audio_chunk_);
  // Nobody listens: what the card puts out goes nowhere, as on a PC whose
  // card has no speakers.
  if (!audio_ok_ || audio_rate_ == 0) return;
  obelisk_page_audio_write(audio_chunk_.data(), static_cast<int>(got));
}

void WebHost::KeepStoredFile() {
  std::error_code error;
  const bool exists = std::filesystem::exists(stored_file_, error);
  if (!exists) {
    if (stored_exists_) obelisk_page_store_file(stored_file_.filename().c_str(), nullptr, -1);
    stored_exists_ = false;
    return;
  }
  const std::uintmax_t size = std::filesystem::file_size(stored_file_, error);
  const auto time = std::filesystem::last_write_time(stored_file_, error);
  if (stored_exists_ && size == stored_size_ && time == stored_time_) return;
  std::ifstream in(stored_file_, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) return;
  stored_exists_ = true;
  stored_size_ = size;
  stored_time_ = time;
  obelisk_page_store_file(stored_file_.filename().c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

void WebHost::Finish(Machine& machine) {
  Draw(machine, true);
  FollowAudio(machine);
  KeepStoredFile();
}

}  // namespace obelisk::web
