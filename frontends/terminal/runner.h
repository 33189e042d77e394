// The terminal front end's runner: the small PC's host in a terminal and
// the run from taking the terminal to giving it back. The sound goes to the
// front ends' shared HostAudio, which uses SDL2's audio subsystem alone (no
// window), so it plays from a terminal, also over SSH with a forwarded
// sound server.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontends/audio/host_audio.h"
#include "frontends/pace.h"
#include "frontends/terminal/key_decoder.h"
#include "frontends/terminal/picture.h"
#include "frontends/terminal/screen_encoder.h"
#include "frontends/terminal/tty.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace obelisk::terminal {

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
  // The program has ended: the sound device closes (its thread read the
  // kit's ring, which goes with the machine). Returns how often it ran dry.
  std::uint64_t StopSound();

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

  WallPace pace_;
  // The reader fast-forwards: virtual time runs kFastForwardSpeed times as
  // fast, the sound is skipped and pictures are drawn at most every
  // kLaggingFrameInterval.
  bool fast_ = false;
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
