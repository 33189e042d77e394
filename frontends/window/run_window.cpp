// RunWindow: the magazine in a desktop window.
#include "frontends/window/run_window.h"

#include <SDL.h>

#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "frontends/window/host_signals.h"
#include "reader/startup.h"

namespace obelisk {
namespace window {
namespace {

// A failure of the program itself (sysexits' EX_SOFTWARE).
constexpr int kExitInternalError = 70;

// SDL for one run: everything it started is shut down on the way out, so a
// test can run the window again in the same process.
struct SdlRun {
  ~SdlRun() { SDL_Quit(); }
};

}  // namespace

int RunProgram(const HostOptions& options, const MachineConfig& config,
               const std::function<void(Machine&)>& program, std::ostream& err, WindowProbe* probe,
               Drawing drawing) {
  // The signals are ours, as in the terminal: SDL would turn SIGINT and
  // SIGTERM into a quiet close and leave SIGHUP to kill the process.
  HostSignals signals;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SdlRun sdl;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    err << "obelisk: no window: " << SDL_GetError() << "\n";
    return kExitNoWindow;
  }
  MachineConfig machine_config = config;
  // With no sound system on the host, no card answers the magazine (its
  // setup says so in its own words). The sound system is shut again until
  // a card sounds: some keep a thread that searches for devices
  // every few seconds.
  if (machine_config.audio_device) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
      machine_config.audio_device = false;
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
    // The device's thread reads the kit's ring, which goes with the machine.
    audio.Close();
  }
  if (!audio.failure().empty()) err << "obelisk: " << audio.failure() << "\n";
  if (audio.underruns() > 0) {
    err << "obelisk: the sound device ran dry " << audio.underruns() << " time"
        << (audio.underruns() == 1 ? "" : "s") << " (audio underruns)\n";
  }
  return code;
}

}  // namespace window

int RunWindow(const HostOptions& options, const MachineConfig& config) {
  return window::RunProgram(options, config, reader::MagazineMain, std::cerr);
}

}  // namespace obelisk
