// The small PC's host in a terminal: paces virtual time against the wall
// clock, feeds the keys typed into the BIOS, and draws each retrace's
// picture when it differs from what the terminal shows.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontends/terminal/colour.h"
#include "frontends/terminal/key_decoder.h"
#include "frontends/terminal/picture.h"
#include "frontends/terminal/screen_encoder.h"
#include "frontends/terminal/tty.h"
#include "platform/host.h"

namespace obelisk::terminal {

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

  // The signal that ended the program, 0 when none did.
  int end_signal() const { return end_signal_; }

 private:
  using Clock = std::chrono::steady_clock;

  void Pace(Machine& machine);
  void TakeSignals(Machine& machine);
  void Deliver(Machine& machine);
  void Draw(Machine& machine);
  void Place();

  TtySession& tty_;
  PictureBuilder builder_;
  ScreenEncoder encoder_;
  KeyDecoder keys_;

  // Virtual time anchor_ticks_ is due at wall time anchor_wall_.
  bool anchored_ = false;
  Clock::time_point anchor_wall_;
  std::uint64_t anchor_ticks_ = 0;
  // The machine runs behind the wall clock: frames are drawn at a lower
  // rate so that it can catch up.
  bool lagging_ = false;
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

}  // namespace obelisk::terminal
