// bench_window_walk: the whole show in a window at the wall clock's pace,
// keys typed as a reader would, with the sound card playing into SDL's
// audio device: the sound setup (a Sound Blaster 16 at 44100 Hz), the intro,
// a minute of the main menu with its music, the entry list, an article,
// and out through the ending. Prints the sound device's underruns over the
// walk, and the processor time and memory of the show menu while its music
// plays (measured over 30 s of that minute, from the process's own
// counters).
//
// Usage: bench_window_walk ISSUE_DIR [MENU_SECONDS]. The display and the
// sound device are SDL's choice (SDL_VIDEODRIVER, SDL_AUDIODRIVER); the
// issue folder is copied, so its SOUND.CFG is never touched.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/window/run_window.h"
#include "reader/startup.h"
#include "tests/window/sdl_keys.h"

namespace fs = std::filesystem;
using namespace obelisk;
using namespace obelisk::window;
using obelisk::window::testing::Stroke;
using Clock = std::chrono::steady_clock;

namespace {

struct Step {
  SDL_Scancode key;
  SDL_Keycode sym;
  // How long the program waits for a key before this one comes: the
  // reader looks at the screen.
  double linger_s;
};

struct Usage {
  double cpu_s = 0;
  long rss_kb = 0, hwm_kb = 0;
};

Usage ReadUsage() {
  Usage usage;
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command's closing parenthesis: utime and stime are
  // the 14th and 15th of the whole line.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n >= 14) usage.cpu_s += std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) usage.rss_kb = std::stol(line.substr(6));
    if (line.starts_with("VmHWM:")) usage.hwm_kb = std::stol(line.substr(6));
  }
  return usage;
}

class Reader : public WindowProbe {
 public:
  Reader(std::vector<Step> steps, std::size_t menu_step, double menu_s)
      : steps_(std::move(steps)), menu_step_(menu_step), menu_s_(menu_s) {}

  void Presented(Screen&) override {}

  void Idle(Machine&, Screen&) override {
    if (next_ >= steps_.size()) return;
    const Clock::time_point now = Clock::now();
    if (!waiting_) {
      waiting_ = true;
      waiting_since_ = now;
    }
    const double waited = std::chrono::duration<double>(now - waiting_since_).count();
    if (next_ == menu_step_) MeasureMenu(waited);
    if (waited < steps_[next_].linger_s) return;
    for (SDL_Event event : Stroke(steps_[next_].key, steps_[next_].sym)) SDL_PushEvent(&event);
    ++next_;
    waiting_ = false;
  }

  void Report() const {
    if (menu_end_.cpu_s == 0) {
      std::printf("show menu: not measured (the walk did not stay there long enough)\n");
      return;
    }
    const double percent = (menu_end_.cpu_s - menu_start_.cpu_s) * 100 / (menu_s_ / 2);
    std::printf("show menu with music: %.2f %% of one core over %.0f s; VmRSS %ld kB, VmHWM %ld kB\n", percent,
                menu_s_ / 2, menu_end_.rss_kb, menu_end_.hwm_kb);
  }

 private:
  // The middle half of the minute in the menu: the intro's pictures are
  // gone and the music plays.
  void MeasureMenu(double waited) {
    if (menu_start_.cpu_s == 0 && waited >= menu_s_ / 4) {
      menu_start_ = ReadUsage();
      menu_start_.cpu_s += 1e-9;
    }
    if (menu_end_.cpu_s == 0 && menu_start_.cpu_s != 0 && waited >= menu_s_ * 3 / 4) menu_end_ = ReadUsage();
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool waiting_ = false;
  Clock::time_point waiting_since_;
  std::size_t menu_step_;
  double menu_s_;
  Usage menu_start_, menu_end_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_window_walk ISSUE_DIR [MENU_SECONDS]\n");
    return 2;
  }
  const double menu_s = argc > 2 ? std::stod(argv[2]) : 60;
  const fs::path work = fs::temp_directory_path() / ("obelisk-walk-" + std::to_string(getpid()));
  fs::create_directories(work);
  for (const auto& entry : fs::directory_iterator(argv[1])) {
    if (entry.is_regular_file() && entry.path().filename() != "SOUND.CFG") {
      fs::copy_file(entry.path(), work / entry.path().filename());
    }
  }

  const SDL_Scancode down = SDL_SCANCODE_DOWN, enter = SDL_SCANCODE_RETURN, esc = SDL_SCANCODE_ESCAPE;
  std::vector<Step> steps = {
      // The setup: the fifth card (Sound Blaster 16), its port, IRQ and
      // DMA channel as offered, and the last rate (44100 Hz).
      {down, SDLK_DOWN, 0.5}, {down, SDLK_DOWN, 0.2}, {down, SDLK_DOWN, 0.2}, {down, SDLK_DOWN, 0.2},
      {enter, SDLK_RETURN, 0.5}, {enter, SDLK_RETURN, 0.5}, {enter, SDLK_RETURN, 0.5}, {enter, SDLK_RETURN, 0.5},
      {down, SDLK_DOWN, 0.2}, {down, SDLK_DOWN, 0.2}, {down, SDLK_DOWN, 0.2}, {down, SDLK_DOWN, 0.2},
      {down, SDLK_DOWN, 0.2}, {down, SDLK_DOWN, 0.2}, {down, SDLK_DOWN, 0.2}, {enter, SDLK_RETURN, 0.5},
      // After the intro: the main menu, then the entry list, an article,
      // back, back, and out.
      {enter, SDLK_RETURN, menu_s}, {enter, SDLK_RETURN, 2}, {esc, SDLK_ESCAPE, 5}, {esc, SDLK_ESCAPE, 2},
      {esc, SDLK_ESCAPE, 2}};
  constexpr std::size_t kMenuStep = 16;
  Reader reader(steps, kMenuStep, menu_s);

  HostOptions options;
  options.dir = work.string();
  MachineConfig config;
  config.issue_dir = work.string();
  config.heap_bytes = options.heap_kib * 1024;
  config.audio_device = true;
  std::ostringstream err;
  const auto started = Clock::now();
  const int code = RunProgram(options, config, reader::MagazineMain, err, &reader);
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::error_code ignored;
  fs::remove_all(work, ignored);

  const std::string messages = err.str();
  std::smatch count;
  const long underruns = std::regex_search(messages, count, std::regex("ran dry ([0-9]+) time"))
                             ? std::stol(count[1].str())
                             : 0;
  std::cout << messages;
  std::printf("show walk in a window (%s video, %s audio): %.0f s, exit code %d\n",
              std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "default",
              std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "default", seconds, code);
  reader.Report();
  std::printf("audio underruns over the walk: %ld\n", underruns);
  return code == 0 && underruns == 0 ? 0 : 1;
}
