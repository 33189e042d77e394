// The headless front end's run, open to tests that bring a program of
// their own instead of the magazine.
#pragma once

#include <functional>
#include <ostream>
#include <vector>

#include "frontends/frontend.h"
#include "frontends/headless/capture.h"

namespace obelisk::headless {

// Exit codes of the run itself (the program's own codes pass through).
inline constexpr int kExitBadScript = 64;
inline constexpr int kExitNoScriptFile = 66;

// Reads and parses options.script (nothing runs when a line cannot be
// understood), makes the Machine, runs `program` on it with the script
// answering its key waits, and returns the run's exit code. Messages go to
// `err`.
int RunProgram(const HostOptions& options, const MachineConfig& config,
               const std::function<void(Machine&)>& program, std::ostream& err);

// The same run writing every capture in `captures` side by side from the
// one run (options.capture and its companions are not looked at). The run
// lasts as long as the longest of them.
int RunCapturing(const HostOptions& options, const MachineConfig& config,
                 const std::function<void(Machine&)>& program, const std::vector<CaptureSettings>& captures,
                 std::ostream& err);

}  // namespace obelisk::headless
