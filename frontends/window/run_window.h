// The window front end's run, open to tests that bring a program of their
// own or watch what the window shows.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "frontends/frontend.h"
#include "frontends/window/window_host.h"

namespace obelisk::window {

// The window could not be opened (no display): sysexits' EX_UNAVAILABLE.
inline constexpr int kExitNoWindow = 69;

// Why there is no display to open a window on, from the environment
// `env` gives; empty when there may be one.
std::string NoDisplayReason(const std::function<const char*(const char*)>& env);

// Opens the window (full screen with options.fullscreen), makes the
// Machine, runs `program` on it with the window as its host, and returns
// the program's exit code: 0 when the window was closed. Messages, the
// sound's underruns among them, go to `err`. Tests may watch through a
// probe and choose who draws.
int RunProgram(const HostOptions& options, const MachineConfig& config,
               const std::function<void(Machine&)>& program, std::ostream& err, WindowProbe* probe = nullptr,
               Drawing drawing = Drawing::kAuto);

}  // namespace obelisk::window
