// The host's signals while the magazine runs in a window, taken as the
// terminal takes them: SIGINT (Ctrl-C in the shell that started it) is the
// magazine's Ctrl-Break; SIGTERM and SIGHUP end the program as DOS ends
// one, through its exit procedures, with 128 + the signal as the exit code.
// A second SIGTERM or SIGHUP, when that end hangs, ends the process at once.
#pragma once

namespace obelisk::window {

struct HostSignalRequests {
  int ctrl_breaks = 0;
  int end_signal = 0;  // reported once: the first SIGTERM or SIGHUP, 0 if none
};

// Installs the handlers for one run and puts the previous ones back at the
// end. A signal the parent set to be ignored (SIGINT in a background job,
// SIGHUP under nohup) stays ignored.
class HostSignals {
 public:
  HostSignals();
  ~HostSignals();
  HostSignals(const HostSignals&) = delete;
  HostSignals& operator=(const HostSignals&) = delete;
};

// What arrived since the last look; nothing when no HostSignals is in place.
HostSignalRequests TakeHostSignals();

}  // namespace obelisk::window
