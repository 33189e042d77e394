// The terminal front end's runner: the small PC's host in a terminal, the
// host audio device, and the run from taking the terminal to giving it
// back.
#pragma once

#include <SDL2/SDL_audio.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "frontends/terminal/key_decoder.h"
#include "frontends/terminal/picture.h"
#include "frontends/terminal/screen_encoder.h"
#include "frontends/terminal/tty.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace obelisk::terminal {

// The sound kit's output on the host's speakers through SDL2's audio
// subsystem alone: no video and no window, so it plays from a terminal,
// also over SSH with a forwarded sound server. The device's own thread
// drains the kit's ring; nothing else is shared with it.
class HostAudio {
 public:
  // A bound on how far the speakers may lag behind the picture: audio
  // queued beyond it (after a stall, or a stop with Ctrl-Z) is skipped.
  static constexpr std::uint32_t kMaxQueuedMs = 150;

  HostAudio() = default;
  ~HostAudio();
  HostAudio(const HostAudio&) = delete;
  HostAudio& operator=(const HostAudio&) = delete;

  // At every retrace: a device open in the kit's format while a card is
  // started, none otherwise. A device that does not open leaves the card
  // playing into its ring, which drops what does not fit: silence.
  void Follow(SoundKit& kit);
  bool open() const { return device_ != 0; }

  // SDL's callback, on its audio thread: FillFromRing in the card's format.
  static void Pull(void* self, std::uint8_t* out, int bytes);

 private:
  bool Open(SoundKit& kit);
  void Close();

  SoundKit* kit_ = nullptr;
  AudioFormat format_{};
  bool failed_ = false;  // this format did not open: not tried again every frame
  bool subsystem_ = false;
  SDL_AudioDeviceID device_ = 0;
  std::uint8_t silence_ = 0;
  std::size_t max_queued_bytes_ = 0;
};

// What the audio device's callback does: `out` from the ring, the card's
// silence where the ring runs dry. When more than `max_queued_bytes` would
// stay queued after this, the oldest whole frames are skipped first.
void FillFromRing(AudioRing& ring, std::size_t frame_bytes, std::size_t max_queued_bytes, std::uint8_t silence,
                  std::span<std::uint8_t> out);

// The small PC's host in a terminal: paces virtual time against the wall
// clock, feeds the keys typed into the BIOS, keeps the audio device in
// step with the card, and draws each retrace's picture when it differs
// from what the terminal shows.
class TerminalHost : public Host {
 public:
  TerminalHost(TtySession& tty, ColourMode mode);

  // Sleeps until the wall clock has caught up with Machine::Now(), taking
  // keys and signals meanwhile, then draws what changed.
  void OnRetrace(Machine& machine) override;
  // Nothing: the machine lets time pass to its next event, and the next
  // retrace (at most 1/70 s away) takes the keys.
  void OnKeyWait(Machine&) override {}

  // The display as the program left it, characters shown whatever the blink
  // phase, for printing into the normal screen.
  Picture EndPicture(Machine& machine);

 private:
  using Clock = std::chrono::steady_clock;

  void NoteActivity(Machine& machine);
  bool Idle() const;
  void Anchor(Machine& machine, Clock::time_point now);
  void Pace(Machine& machine);
  void TakeSignals(Machine& machine);
  void Deliver(Machine& machine);
  void Draw(Machine& machine);
  void Place();

  TtySession& tty_;
  PictureBuilder builder_;
  ScreenEncoder encoder_;
  KeyDecoder keys_;
  HostAudio audio_;

  // Virtual time anchor_ticks_ is due at wall time anchor_wall_.
  bool anchored_ = false;
  Clock::time_point anchor_wall_;
  std::uint64_t anchor_ticks_ = 0;
  // The machine runs behind the wall clock: frames are drawn at a lower
  // rate so that it can catch up.
  bool lagging_ = false;
  // Frames since the display last changed (up to the count that makes the
  // screen idle).
  int quiet_frames_ = 0;
  std::uint64_t quiet_generation_ = 0;
  Clock::time_point last_draw_;

  std::unique_ptr<Frame> frame_;
  bool have_frame_ = false;
  std::uint64_t frame_generation_ = 0;
  Picture picture_;
  bool picture_blink_visible_ = true;

  TerminalSize size_;
  bool too_small_ = false;
  bool redraw_all_ = true;  // clear, place and draw every cell
  int end_signal_ = 0;

  std::string input_;
  std::string output_;
  std::vector<KeyEvent> events_;
};

// Runs the magazine on the terminal behind `in_fd` and `out_fd`: takes the
// terminal over, runs reader::MagazineMain through Machine::Run with a
// TerminalHost, gives the terminal back, prints the end picture into the
// normal screen and below it the run-time error report, and returns the
// exit code (128 + the signal's number when SIGTERM, SIGHUP or SIGQUIT
// ended the run).
int RunOnTerminal(int in_fd, int out_fd, const MachineConfig& config, ColourMode mode);

}  // namespace obelisk::terminal
