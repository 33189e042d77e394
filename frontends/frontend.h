// What main hands a front end, and the front ends' entry points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/machine.h"

namespace obelisk {

// The host options of the command line (everything starting with "--").
struct HostOptions {
  enum class Frontend { kAuto, kWindow, kTerminal, kHeadless };
  Frontend frontend = Frontend::kAuto;
  std::string dir = ".";
  std::string script;        // headless
  std::string audio_out;     // headless: WAV path
  bool no_audio_device = false;
  bool no_vesa = false;
  CpuClass cpu = CpuClass::k386;
  bool realtime = false;     // headless
  std::string export_art;    // directory
  std::string capture;          // headless: video path; the extension picks the format
  std::string capture_size;     // native, 4:3 or WxH ("" : the format's own)
  std::string capture_fps;      // 70, 60, 35, 30 or 25 ("" : the format's own)
  std::string capture_seconds;  // virtual seconds ("" : until the run ends)
  bool fullscreen = false;   // window
  std::uint32_t heap_kib = 560;
};

// Each front end makes the Machine from `config`, presents it while
// reader::MagazineMain runs on it, and returns the exit code to give the
// host's shell.
int RunHeadless(const HostOptions& options, const MachineConfig& config);
int RunTerminal(const HostOptions& options, const MachineConfig& config);
int RunWindow(const HostOptions& options, const MachineConfig& config);
// Whether a window can be shown here: a display is named and answers.
bool DisplayAnswers();

}  // namespace obelisk
