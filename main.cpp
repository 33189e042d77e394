// obelisk [host options] [DOS command line]
//
// Reads the host options, forms the DOS command tail from the rest, picks a
// front end and returns the program's exit code to the shell.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/frontend.h"

namespace obelisk {
namespace {

constexpr int kExitUsage = 64;
constexpr int kExitNoInput = 66;
constexpr int kExitUnavailable = 69;

constexpr const char* kUsage =
    "usage: obelisk [host options] [DOS command line]\n"
    "\n"
    "host options:\n"
    "  --frontend=auto|window|terminal|headless\n"
    "                      auto: window if a display is there, else terminal if\n"
    "                      standard input and output are a terminal, else headless\n"
    "  --dir=PATH          folder holding the issue's files (default: .)\n"
    "  --script=FILE       headless: the automation script\n"
    "  --audio-out=FILE.wav  headless: write what the sound card plays\n"
    "  --no-audio-device   no host audio device answers\n"
    "  --no-vesa           the VGA BIOS has no VESA extension (the game in text mode)\n"
    "  --cpu=8086|286|386  processor class the PC reports (default 386)\n"
    "  --heap=KIB          free conventional memory in KiB (default 560)\n"
    "  --realtime          headless: pace the clock against the wall clock\n"
    "  --fullscreen        window: start full screen\n"
    "  --export-art=DIR    write every embedded picture and page, then end\n"
    "  --capture=FILE      headless: write a video of the run as the monitor shows\n"
    "                      it, with the card's sound; .mkv (lossless), .mp4, .webm\n"
    "                      or .gif (through ffmpeg)\n"
    "  --capture-size=native|4:3|WxH\n"
    "                      picture size (default native 720x400; .mp4: 1440x1080)\n"
    "  --capture-fps=70|60|35|30|25\n"
    "                      frames a second (default 70.086, the display's own;\n"
    "                      .gif: 35)\n"
    "  --capture-seconds=N capture N seconds of virtual time, keys or not\n"
    "  --help, -h, /?      this text\n"
    "  --version           the program's version\n"
    "  --                  the rest is DOS command line, even words starting --\n"
    "\n"
    "The words that are not host options are joined into the DOS command line\n"
    "(/b or /B: the plain mode without sound or effects).\n"
    "\n"
    "host keys (the magazine never sees them):\n"
    "  F9                  fast-forward: up to 10x, sound skipped (held in the\n"
    "                      window; in the terminal each press turns it on or off)\n"
    "  F12, Shift+F12      window: screenshot, dot for dot or as shown (4:3), into\n"
    "                      $XDG_PICTURES_DIR/obelisk (else the current folder)\n"
    "  Ctrl+Shift+C        window: copy the screen's text\n"
    "  Alt+Enter           window: full screen on or off\n";

struct Parsed {
  HostOptions options;
  std::string command_tail;
  bool help = false, version = false;
  bool dir_given = false;
};

// An option's value after "=", or nothing when `arg` is not that option.
std::optional<std::string_view> ValueOf(std::string_view arg, std::string_view name) {
  if (arg.size() <= name.size() + 1 || arg.substr(0, name.size()) != name || arg[name.size()] != '=')
    return std::nullopt;
  return arg.substr(name.size() + 1);
}

// What readers type for help out of habit. The magazine itself looks only
// for "/b" on its command line, so these never mean anything to it.
bool AsksForHelp(std::string_view arg) { return arg == "--help" || arg == "-h" || arg == "/?"; }

// Fills `parsed` from argv; false with a message on the first bad option.
bool ParseArguments(int argc, char** argv, Parsed& parsed, std::string& error) {
  HostOptions& o = parsed.options;
  bool host_options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!host_options_done && AsksForHelp(arg)) {
      parsed.help = true;
      continue;
    }
    if (host_options_done || arg.substr(0, 2) != "--") {
      // DOS hands the command tail over with a leading blank.
      parsed.command_tail += " ";
      parsed.command_tail += arg;
      continue;
    }
    if (arg == "--") {
      host_options_done = true;
    } else if (arg == "--version") {
      parsed.version = true;
    } else if (arg == "--no-audio-device") {
      o.no_audio_device = true;
    } else if (arg == "--no-vesa") {
      o.no_vesa = true;
    } else if (arg == "--realtime") {
      o.realtime = true;
    } else if (arg == "--fullscreen") {
      o.fullscreen = true;
    } else if (auto v = ValueOf(arg, "--frontend")) {
      if (*v == "auto") o.frontend = HostOptions::Frontend::kAuto;
      else if (*v == "window") o.frontend = HostOptions::Frontend::kWindow;
      else if (*v == "terminal") o.frontend = HostOptions::Frontend::kTerminal;
      else if (*v == "headless") o.frontend = HostOptions::Frontend::kHeadless;
      else return error = "unknown front end \"" + std::string(*v) + "\"", false;
    } else if (auto dir = ValueOf(arg, "--dir")) {
      o.dir = *dir;
      parsed.dir_given = true;
    } else if (auto script = ValueOf(arg, "--script")) {
      o.script = *script;
    } else if (auto wav = ValueOf(arg, "--audio-out")) {
      o.audio_out = *wav;
    } else if (auto art = ValueOf(arg, "--export-art")) {
      o.export_art = *art;
    } else if (auto capture = ValueOf(arg, "--capture")) {
      o.capture = *capture;
    } else if (auto size = ValueOf(arg, "--capture-size")) {
      o.capture_size = *size;
    } else if (auto fps = ValueOf(arg, "--capture-fps")) {
      o.capture_fps = *fps;
    } else if (auto seconds = ValueOf(arg, "--capture-seconds")) {
      o.capture_seconds = *seconds;
    } else if (auto cpu = ValueOf(arg, "--cpu")) {
      if (*cpu == "8086") o.cpu = CpuClass::k8086;
      else if (*cpu == "286") o.cpu = CpuClass::k286;
      else if (*cpu == "386") o.cpu = CpuClass::k386;
      else return error = "unknown processor class \"" + std::string(*cpu) + "\"", false;
    } else if (auto heap = ValueOf(arg, "--heap")) {
      // At most the 640 KiB of conventional memory a PC has.
      std::uint32_t kib = 0;
      bool digits = heap->size() <= 3;
      for (char c : *heap) {
        digits = digits && c >= '0' && c <= '9';
        if (digits) kib = kib * 10 + static_cast<std::uint32_t>(c - '0');
      }
      if (!digits || kib > 640) return error = "--heap wants a number of KiB from 0 to 640", false;
      o.heap_kib = kib;
    } else {
      return error = "unknown option " + std::string(arg), false;
    }
  }
  return true;
}

bool HasIndexFile(const std::filesystem::path& dir) {
  // The magazine's DOS finds its files whatever their case.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 10 && std::equal(name.begin(), name.end(), "OBK-01.DAT",
                                        [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; })) {
      return true;
    }
  }
  return false;
}

// A folder that is not there is a mistake in the host options. A folder
// without the index file, or one the program may not write, is where the
// magazine would still run its setup pages and then end with nothing but
// its own terse "File not found." or runtime error, so the reader hears
// once, before it starts, which folder was used and how to name another.
// Returns an exit code when the run must not start.
std::optional<int> CheckIssueFolder(const HostOptions& options, bool dir_given) {
  const std::filesystem::path dir = options.dir;
  const std::string named = dir_given ? "--dir=" + options.dir : "the current folder";
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::cerr << "obelisk: " << named << ": " << (std::filesystem::exists(dir, ec) ? "not a folder" : "no such folder")
              << "\n";
    return kExitNoInput;
  }
  const bool index = HasIndexFile(dir);
  const bool writable = ::access(dir.c_str(), W_OK) == 0;
  if (index && writable) return std::nullopt;
  std::string absolute = std::filesystem::absolute(dir, ec).lexically_normal().string();
  if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  std::cerr << "obelisk: the issue's folder is " << absolute << (dir_given ? "" : " (the current folder)")
            << ", which " << (index ? "" : "has no Obk-01.Dat") << (!index && !writable ? " and " : "")
            << (writable ? "" : "is not writable (the sound setup keeps SOUND.CFG there)")
            << "; name the issue's folder with --dir=PATH\n";
  return std::nullopt;
}

CivilTime HostLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  CivilTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = std::min(local.tm_sec, 59);  // a leap second reads as :59
  return t;
}

bool HaveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

struct FrontendChoice {
  bool window = false, terminal = false, headless = false;
};

constexpr FrontendChoice kBuilt = {
#ifdef OBELISK_HAVE_window
    true,
#else
    false,
#endif
#ifdef OBELISK_HAVE_terminal
    true,
#else
    false,
#endif
#ifdef OBELISK_HAVE_headless
    true,
#else
    false,
#endif
};

HostOptions::Frontend PickAuto() {
#ifdef OBELISK_HAVE_window
  // A display named but gone (a terminal left from another session) is no
  // display.
  if (HaveDisplay() && DisplayAnswers()) return HostOptions::Frontend::kWindow;
#endif
  if (kBuilt.terminal && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return HostOptions::Frontend::kTerminal;
  return HostOptions::Frontend::kHeadless;
}

int Launch(HostOptions::Frontend frontend, const HostOptions& options, const MachineConfig& config) {
  switch (frontend) {
    case HostOptions::Frontend::kWindow:
#ifdef OBELISK_HAVE_window
      return RunWindow(options, config);
#else
      break;
#endif
    case HostOptions::Frontend::kTerminal:
#ifdef OBELISK_HAVE_terminal
      return RunTerminal(options, config);
#else
      break;
#endif
    case HostOptions::Frontend::kHeadless:
    case HostOptions::Frontend::kAuto:
#ifdef OBELISK_HAVE_headless
      return RunHeadless(options, config);
#else
      break;
#endif
  }
  std::cerr << "obelisk: that front end is not built in\n";
  return kExitUnavailable;
}

int Main(int argc, char** argv) {
  Parsed parsed;
  std::string error;
  if (!ParseArguments(argc, argv, parsed, error)) {
    std::cerr << "obelisk: " << error << "\n\n" << kUsage;
    return kExitUsage;
  }
  if (parsed.help) {
    std::cout << kUsage;
    return 0;
  }
  if (parsed.version) {
    std::cout << "obelisk " << OBELISK_VERSION << "\n";
    return 0;
  }

  const HostOptions& options = parsed.options;
  if (options.export_art.empty()) {
    if (const std::optional<int> code = CheckIssueFolder(options, parsed.dir_given)) return *code;
  }
  MachineConfig config;
  config.cpu = options.cpu;
  config.issue_dir = options.dir;
  config.heap_bytes = options.heap_kib * 1024;
  config.boot_time = HostLocalTime();
  config.audio_device = !options.no_audio_device;
  config.vesa = !options.no_vesa;
  config.command_tail = parsed.command_tail;

  // Exporting the art needs no screen: the headless front end does it.
  HostOptions::Frontend frontend = options.frontend;
  if (!options.export_art.empty()) frontend = HostOptions::Frontend::kHeadless;
  // So does a capture, which runs on virtual time alone.
  if (!options.capture.empty()) {
    if (frontend != HostOptions::Frontend::kAuto && frontend != HostOptions::Frontend::kHeadless) {
      std::cerr << "obelisk: --capture runs with the headless front end\n\n" << kUsage;
      return kExitUsage;
    }
    frontend = HostOptions::Frontend::kHeadless;
  }
  if (frontend == HostOptions::Frontend::kAuto) frontend = PickAuto();
  return Launch(frontend, options, config);
}

}  // namespace
}  // namespace obelisk

int main(int argc, char** argv) { return obelisk::Main(argc, argv); }
