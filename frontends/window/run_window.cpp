// RunWindow: the magazine in a desktop window.
#include "frontends/window/run_window.h"

#include <SDL.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "frontends/window/graphics_card.h"
#include "frontends/window/host_signals.h"
#include "frontends/window/x_errors.h"
#include "reader/startup.h"

namespace obelisk {
namespace window {
namespace {

// A failure of the program itself (sysexits' EX_SOFTWARE).
constexpr int kExitInternalError = 70;
constexpr Uint32 kVideoRetryDelayMs = 100;

// SDL for one run: everything it started is shut down on the way out, so a
// test can run the window again in the same process.
struct SdlRun {
  ~SdlRun() { SDL_Quit(); }
};

}  // namespace

std::string NoDisplayReason(const std::function<const char*(const char*)>& env) {
  const auto set = [&env](const char* name) {
    const char* value = env(name);
    return value && *value;
  };
  // A video driver asked for by name (offscreen, kmsdrm) needs no display
  // server; anything else without one would run unseen.
  if (set("SDL_VIDEODRIVER") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return {};
  return "neither DISPLAY nor WAYLAND_DISPLAY is set (--frontend=terminal runs the magazine in this terminal)";
}

namespace {

// Starts SDL's video on the display the environment names; false, with
// why, when there is none to show a window on. Nothing else of SDL has
// started then, so no sound library speaks first.
bool StartVideo(std::string& reason) {
  reason = NoDisplayReason(std::getenv);
  if (!reason.empty()) return false;
  // With only an X display named, SDL is not let try Wayland, whose library
  // would print its own complaint.
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); !std::getenv("SDL_VIDEODRIVER") && !(wayland && *wayland)) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  const char* display = std::getenv("DISPLAY");
  const std::string named = display && *display ? std::string("DISPLAY=") + display : "the Wayland display";
  constexpr const char* kTerminalHint = " (--frontend=terminal runs the magazine in this terminal)";
  TolerateMessagesToClosedWindows();
  // A display server that is busy accepting another client can hang up on
  // a new one before its greeting; a second try a moment later gets in.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) SDL_Delay(kVideoRetryDelayMs);
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    reason = "cannot open " + named + ": " + SDL_GetError() + kTerminalHint;
    return false;
  }
  // With the display named unreachable, SDL may fall back on a driver that
  // draws nowhere.
  if (const char* driver = SDL_GetCurrentVideoDriver(); !std::getenv("SDL_VIDEODRIVER") && driver &&
      (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
    reason = "cannot open " + named + kTerminalHint;
    return false;
  }
  return true;
}

}  // namespace

int RunProgram(const HostOptions& options, const MachineConfig& config,
               const std::function<void(Machine&)>& program, std::ostream& err, WindowProbe* probe,
               Drawing drawing) {
  // Asked before SDL's video starts here, so that a desktop without a
  // graphics card never loads OpenGL into this process.
  if (drawing == Drawing::kAuto && !GraphicsCardPresent()) drawing = Drawing::kProcessor;
  // The signals are ours, as in the terminal: SDL would turn SIGINT and
  // SIGTERM into a quiet close and leave SIGHUP to kill the process.
  HostSignals signals;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SdlRun sdl;
  if (std::string reason; !StartVideo(reason)) {
    err << "obelisk: no display: " << reason << "\n";
    return kExitNoWindow;
  }
  MachineConfig machine_config = config;
  // With no sound system on the host, no card answers the magazine (its
  // setup says so in its own words). The sound system is shut again until
  // a card sounds: some keep a thread that searches for devices
  // every few seconds.
  std::string no_sound_reason;
  if (machine_config.audio_device) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
      machine_config.audio_device = false;
      no_sound_reason = SDL_GetError();
    }
  }
  std::string error;
  const std::unique_ptr<Screen> screen = Screen::Open(options.fullscreen, drawing, error);
  if (!screen) {
    err << "obelisk: " << error << "\n";
    return kExitNoWindow;
  }
  SDL_StartTextInput();

  HostAudio audio;
  WindowHost host(*screen, audio, err, probe);
  host.SetNoSoundReason(no_sound_reason);
  int code = 0;
  {
    Machine machine(machine_config);
    machine.SetHost(&host);
    try {
      code = machine.Run(program);
    } catch (const std::exception& failure) {
      err << "obelisk: " << failure.what() << "\n";
      code = kExitInternalError;
    }
    machine.SetHost(nullptr);
    // A program that ends at once when its card does not answer ends
    // before another retrace.
    host.SayWhyNoSound(machine);
    // The device's thread reads the kit's ring, which goes with the machine.
    audio.Close();
  }
  if (const std::string failure = audio.TakeFailure(); !failure.empty()) err << "obelisk: " << failure << "\n";
  if (audio.underruns() > 0) {
    err << "obelisk: the sound device ran dry " << audio.underruns() << " time"
        << (audio.underruns() == 1 ? "" : "s") << " (audio underruns)\n";
  }
  return code;
}

}  // namespace window

bool DisplayAnswers() {
  window::SdlRun sdl;
  std::string reason;
  return window::StartVideo(reason);
}

int RunWindow(const HostOptions& options, const MachineConfig& config) {
  return window::RunProgram(options, config, reader::MagazineMain, std::cerr);
}

}  // namespace obelisk
