// obelisk-play in a terminal: one status line redrawn in place, and the
// keys that steer playback read from a terminal in raw mode.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "frontends/terminal/key_decoder.h"

namespace obelisk::player {

struct Status {
  std::string file;        // the file's name
  std::string song;        // the module's own name ("" for an effect)
  std::optional<int> order, row;  // for a module
  double seconds = 0, length_seconds = 0;
  std::string card;
  unsigned rate_hz = 0;
  bool paused = false;
};

// The line, at most `columns` characters: the name, order and row, the
// time against the length, card and rate, and the keys.
std::string FormatStatus(const Status& status, std::size_t columns);

enum class Command { kPause, kBack, kForward, kQuit };

// Space pauses, Left and Right seek, q (or Esc) quits.
std::optional<Command> CommandFor(const terminal::KeyEvent& key);

// The terminal as the player's: no echo, no line editing, the signal keys
// kept. Ctrl-C, hang-up and termination only ask the player to stop, so
// the terminal's mode is always given back (on destruction). Nothing is
// taken when standard input or output is not a terminal.
class Console {
 public:
  Console();
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  bool active() const { return active_; }
  // Whether a signal asked the player to stop.
  static bool StopAsked();

  // The commands typed since the last call.
  std::vector<Command> TakeCommands();
  // Redraws the status line in place.
  void Show(const Status& status);

 private:
  bool active_ = false;
  bool shown_ = false;
  terminal::KeyDecoder decoder_;
};

}  // namespace obelisk::player
