// The page's program: the page loads the issue's files into /issue, then
// calls main with the DOS command line's words (and --no-audio-device when
// the browser has no audio output). main may run again for "read again".
#include <ctime>
#include <exception>
#include <string>
#include <string_view>

#include "frontends/web/page_bridge.h"
#include "frontends/web/web_host.h"
#include "platform/machine.h"
#include "platform/render.h"
#include "reader/startup.h"

namespace {

// A failure of the program itself (sysexits' EX_SOFTWARE).
constexpr int kExitInternalError = 70;

obelisk::CivilTime PageLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  obelisk::CivilTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return t;
}

// The lowest row of the screen that holds any text: where a program that
// ends with a message leaves it.
std::string LastLineShown(obelisk::Machine& machine) {
  const auto cells = machine.vga().Snapshot().VisibleCells();
  for (int row = 24; row >= 0; --row) {
    std::string line;
    std::size_t end = 0;
    for (int col = 0; col < 80; ++col) {
      const std::uint8_t c = cells[static_cast<std::size_t>((row * 80 + col) * 2)];
      obelisk::AppendUtf8(line, obelisk::kCp437ToUnicode[c]);
      if (c != 0 && c != ' ') end = line.size();
    }
    if (end > 0) {
      line.resize(end);
      const std::size_t start = line.find_first_not_of(' ');
      return line.substr(start);
    }
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  obelisk::MachineConfig config;
  config.issue_dir = "/issue";
  config.boot_time = PageLocalTime();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--no-audio-device") {
      config.audio_device = false;
      continue;
    }
    // DOS hands the command tail over with a leading blank.
    config.command_tail += " ";
    config.command_tail += arg;
  }
  obelisk::web::WebHost host("/issue/SOUND.CFG");
  int code = 0;
  std::string last_line;
  {
    obelisk::Machine machine(config);
    machine.SetHost(&host);
    try {
      code = machine.Run(obelisk::reader::MagazineMain);
    } catch (const std::exception& failure) {
      obelisk_page_fail(failure.what());
      code = kExitInternalError;
    }
    host.Finish(machine);
    machine.SetHost(nullptr);
    last_line = LastLineShown(machine);
  }
  obelisk_page_ended(code, last_line.c_str());
  return code;
}
