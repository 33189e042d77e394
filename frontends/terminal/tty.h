// Owning the terminal: raw input, the alternate screen, and the signals a
// terminal program must answer (Ctrl-C, hang-up, termination, suspend,
// continue, resize, crashes), with the terminal's former mode given back
// on every way out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace obelisk::terminal {

// What the signals since the last look ask the runner to do. The handlers
// only record them (and wake the wait); the runner acts on its own thread.
struct SignalRequests {
  int ctrl_breaks = 0;  // SIGINT: Ctrl-C with the terminal's signal keys on
  int end_signal = 0;   // SIGTERM, SIGHUP or SIGQUIT (the first of them), 0 if none
  bool suspend = false;  // SIGTSTP
  bool resumed = false;  // SIGCONT
  bool resized = false;  // SIGWINCH
};

struct TerminalSize {
  int columns = 80, rows = 25;
};

// One at a time: the signal handlers reach the session through static
// state, as signal handlers must.
class TtySession {
 public:
  // Saves the terminal's mode, switches to raw input and output (keeping
  // the signal keys, so Ctrl-C, Ctrl-Z and Ctrl-\ work as the user expects),
  // enters the alternate screen, hides the cursor and installs the signal
  // handlers. A crash signal restores the terminal before the process dies.
  // While the terminal is taken, what libraries write to a standard error
  // that is a terminal (the audio system's complaints above all) is kept
  // aside and shown when the terminal is given back, not in the picture.
  TtySession(int in_fd, int out_fd);
  ~TtySession();
  TtySession(const TtySession&) = delete;
  TtySession& operator=(const TtySession&) = delete;

  // Leaves the alternate screen, shows the cursor, resets the colours and
  // gives the terminal its saved mode back; the handlers go too. Once.
  void Restore();

  // Ctrl-Z: gives the terminal back, stops the process as the shell
  // expects, and takes the terminal over again when it is continued.
  void Suspend();
  // After a SIGCONT that did not come through Suspend (a stop from
  // outside): the shell may have changed the mode meanwhile.
  void Reacquire();

  TerminalSize QuerySize() const;

  // All of `bytes`, or false once the terminal is gone (hung up, closed).
  bool Write(std::string_view bytes);

  // Waits until input arrives, a signal is recorded, or `timeout_ns`
  // passes; appends the input that is there to `input`. Input that ends
  // (the terminal closed) is reported as a hang-up.
  void Wait(std::int64_t timeout_ns, std::string& input);

  SignalRequests TakeSignals();

 private:
  void Take();     // raw mode and the alternate screen
  void Release();  // the saved mode and the normal screen

  int in_fd_, out_fd_;
  std::FILE* stderr_kept_ = nullptr;
  bool taken_ = false;
  bool restored_ = false;
  bool input_open_ = true;
  bool output_open_ = true;
};

}  // namespace obelisk::terminal
