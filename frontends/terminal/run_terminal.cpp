// RunTerminal: the magazine in a terminal.
#include "frontends/terminal/run_terminal.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "frontends/frontend.h"
#include "frontends/terminal/screen_encoder.h"
#include "frontends/terminal/terminal_host.h"
#include "frontends/terminal/tty.h"
#include "reader/startup.h"

namespace obelisk {
namespace terminal {
namespace {

// Exit code for a failure of the program itself (sysexits' EX_SOFTWARE).
constexpr int kInternalError = 70;

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void AppendLine(std::string& to, std::string_view line) {
  to += line;
  if (!line.empty() && line.back() != '\n') to += '\n';
}

}  // namespace

int RunOnTerminal(int in_fd, int out_fd, const MachineConfig& config, ColourMode mode) {
  if (!isatty(in_fd) || !isatty(out_fd)) {
    std::fputs("obelisk: the terminal front end needs a terminal on standard input and output\n", stderr);
    return 1;
  }
  Machine machine(config);
  // Anything the small PC reports while the magazine owns the terminal
  // would land in the middle of the picture; it waits for the end.
  std::string report;
  std::string log;
  std::string failure;
  machine.runtime().SetReportSink([&report](std::string_view text) { report += text; });
  machine.ports().SetLogger([&log](std::string_view text) { AppendLine(log, text); });

  // The sound kit's audio leaves the small PC here once the kit exists: an
  // SDL2 audio device opened through SDL_InitSubSystem(SDL_INIT_AUDIO)
  // alone (no window, so it works over SSH), its callback draining the
  // kit's ring buffer, closed after Machine::Run has run the exit chain.

  int code = 0;
  Picture end_picture;
  {
    TtySession tty(in_fd, out_fd);
    TerminalHost host(tty, mode);
    machine.SetHost(&host);
    try {
      code = machine.Run(reader::MagazineMain);
    } catch (const std::exception& error) {
      failure = error.what();
      code = kInternalError;
    }
    machine.SetHost(nullptr);
    end_picture = host.EndPicture(machine);
    tty.Restore();
  }

  // The end picture stays in the normal screen, as it stayed on the DOS
  // screen, with the cursor where the magazine left it; a report goes
  // below it.
  std::string printed;
  AppendPrintedPicture(end_picture, mode, report.empty() && failure.empty(), printed);
  printed += report;
  WriteAll(out_fd, printed);
  if (!failure.empty()) AppendLine(log, "obelisk: " + failure);
  WriteAll(STDERR_FILENO, log);
  return code;
}

}  // namespace terminal

int RunTerminal(const HostOptions&, const MachineConfig& config) {
  return terminal::RunOnTerminal(STDIN_FILENO, STDOUT_FILENO, config,
                                 terminal::ColourModeFromEnvironment(std::getenv("COLORTERM")));
}

}  // namespace obelisk
