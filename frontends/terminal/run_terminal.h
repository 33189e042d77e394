// The terminal front end's runner, on any pair of terminal descriptors.
#pragma once

#include "frontends/terminal/colour.h"
#include "platform/machine.h"

namespace obelisk::terminal {

// Runs the magazine on the terminal behind `in_fd` and `out_fd`: takes the
// terminal over, runs reader::MagazineMain through Machine::Run with a
// TerminalHost, gives the terminal back, prints the end picture into the
// normal screen and below it the run-time error report, and returns the
// exit code (128 + the signal's number when a signal ended the run).
int RunOnTerminal(int in_fd, int out_fd, const MachineConfig& config, ColourMode mode);

}  // namespace obelisk::terminal
