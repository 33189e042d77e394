// Capture speed and sizes: the first minute of the show (setup answered by
// script, the intro, the main menu with music) captured side by side in one
// run and each form alone, against the virtual time captured.
//
//   bench_capture [seconds]   (default 60)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/headless/headless.h"
#include "reader/startup.h"

namespace {

namespace fs = std::filesystem;
using obelisk::headless::CaptureFormat;
using obelisk::headless::CaptureSettings;

// The setup's five pages: Sound Blaster 16, port 220h, IRQ 5, DMA 1,
// 44100 Hz. The pick list drops keys typed ahead at each redraw, so each
// key waits until the list asks again.
std::string SetupScript() {
  std::string script = "idle\n";
  auto page = [&script](int downs) {
    for (int i = 0; i < downs; ++i) script += "key Down\nidle\n";
    script += "key Enter\nidle\n";
  };
  page(4);  // none, SB, SB 2.0, SB Pro, SB 16
  page(1);  // 210h, 220h
  page(2);  // 2, 3, 5
  page(1);  // 0, 1
  page(7);  // 8000 ... 44100
  script.resize(script.size() - 5);  // the intro does not wait for a key
  return script;
}

double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

CaptureSettings Settings(const fs::path& path, CaptureFormat format, int w, int h, std::uint32_t num,
                         std::uint32_t den, double seconds) {
  CaptureSettings s;
  s.path = path.string();
  s.format = format;
  s.width_px = w;
  s.height_px = h;
  s.fps_num = num;
  s.fps_den = den;
  s.limit = static_cast<obelisk::Ticks>(seconds * obelisk::kTimerInputHz);
  return s;
}

// One run from a fresh copy of the issue (no SOUND.CFG: the setup asks).
void Run(const fs::path& work, const std::string& name, const std::vector<CaptureSettings>& captures,
         double seconds) {
  const fs::path issue = work / ("issue-" + name);
  fs::remove_all(issue);
  fs::create_directories(issue);
  fs::copy(OBELISK_ISSUE_DIR, issue, fs::copy_options::recursive);
  fs::remove(issue / "SOUND.CFG");

  obelisk::HostOptions options;
  options.script = (work / "setup.script").string();
  obelisk::MachineConfig config;
  config.issue_dir = issue;
  config.boot_time = {2026, 3, 1, 12, 0, 0};
  const std::vector<CaptureSettings>& list = captures;

  const double self0 = CpuSeconds(RUSAGE_SELF), children0 = CpuSeconds(RUSAGE_CHILDREN);
  const auto start = std::chrono::steady_clock::now();
  int code;
  if (list.empty()) {
    // The same minute with nothing written: a capture to /dev/null would
    // still encode, so the program runs under a wait in the script instead.
    std::ofstream(work / "plain.script") << SetupScript() << "wait " << static_cast<int>(seconds * 1000) << "ms\n";
    options.script = (work / "plain.script").string();
    std::ostringstream quiet;  // it ends where the menu waits for a key once the wait is over
    code = obelisk::headless::RunProgram(options, config, obelisk::reader::MagazineMain, quiet);
    if (code == 124) code = 0;
  } else {
    code = obelisk::headless::RunCapturing(options, config, obelisk::reader::MagazineMain, list, std::cerr);
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double self = CpuSeconds(RUSAGE_SELF) - self0, children = CpuSeconds(RUSAGE_CHILDREN) - children0;
  if (code != 0) {
    std::printf("%-10s failed with exit code %d\n", name.c_str(), code);
    return;
  }
  // The processor time over the machine's two cores is the wall time the
  // work needs when nothing else runs: the figure to read on a busy host.
  std::printf("%-10s %5.1f s captured in %6.2f s: %5.2fx real time (obelisk %.2f s, ffmpeg %.2f s of processor;"
              " %.2fx on two free cores)\n",
              name.c_str(), seconds, wall, seconds / wall, self, children, seconds / ((self + children) / 2));
  for (const CaptureSettings& c : captures) {
    std::error_code ec;
    const auto bytes = fs::file_size(c.path, ec);
    std::printf("           %-12s %8.2f MB\n", fs::path(c.path).filename().c_str(),
                ec ? 0.0 : static_cast<double>(bytes) / 1e6);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: bench_capture [seconds]\n");
    return 64;
  }
  const fs::path work = fs::temp_directory_path() / ("obelisk-bench-capture-" + std::to_string(getpid()));
  fs::create_directories(work);
  std::ofstream(work / "setup.script") << SetupScript();
  std::printf("files in %s\n", work.c_str());

  // The display's own rate, 25175000 / (800 x 449) frames a second.
  const CaptureSettings mkv = Settings(work / "show.mkv", CaptureFormat::kMkv, 720, 400, 125875, 1796, seconds);
  const CaptureSettings mp4 = Settings(work / "show.mp4", CaptureFormat::kMp4, 1440, 1080, 30, 1, seconds);
  const CaptureSettings gif = Settings(work / "show.gif", CaptureFormat::kGif, 720, 400, 35, 1, std::min(seconds, 10.0));

  Run(work, "together", {mkv, mp4, gif}, seconds);
  Run(work, "mkv", {Settings(work / "alone.mkv", CaptureFormat::kMkv, 720, 400, 125875, 1796, seconds)}, seconds);
  Run(work, "mp4", {Settings(work / "alone.mp4", CaptureFormat::kMp4, 1440, 1080, 30, 1, seconds)}, seconds);
  Run(work, "no capture", {}, seconds);
  return 0;
}
