// The player's status line and its raw terminal.
#include "tools/player/status_line.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>

namespace obelisk::player {
namespace {

// Holds the terminal mode as the constructor found it; the destructor writes it back.
termios saved_mode;
volatile std::sig_atomic_t stop_asked = 0;

// The handler only raises the flag, so these signals no longer end the process and the destructor
// still gets to restore the terminal.
void AskStop(int) { stop_asked = 1; }

std::string Clock(double seconds) {
  // Negative times show as 0:00. For example, 125.7 seconds truncates to 125 and prints as "2:05".
  const long whole = seconds > 0 ? static_cast<long>(seconds) : 0;
  char text[24];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

std::string FormatStatus(const Status& s, std::size_t columns) {
  std::string line = s.file;
  if (!s.song.empty()) line += " \"" + s.song + "\"";
  // The position appears only when both order and row are set.
  if (s.order && s.row) {
    char position[40];
    std::snprintf(position, sizeof position, "  order %d row %02d", *s.order, *s.row);
    line += position;
  }
  line += "  " + Clock(s.seconds) + " / " + Clock(s.length_seconds);
  line += "  " + s.card + " " + std::to_string(s.rate_hz) + " Hz";
  line += s.paused ? "  [paused]" : "";
  line += "  space pause, left/right 10 s, q quit";
  // The cut counts bytes, so a multibyte name may be split.
  if (line.size() > columns) line.resize(columns);
  return line;
}

std::optional<Command> CommandFor(const terminal::KeyEvent& key) {
  if (key.ctrl_break) return Command::kQuit;
  switch (key.key) {
    case keys::kSpace: return Command::kPause;
    case keys::kLeft: return Command::kBack;
    case keys::kRight: return Command::kForward;
    case keys::kEsc: return Command::kQuit;
    default: break;
  }
  // Keys not matched above still quit on their low byte 'q' or 'Q'.
  const char c = static_cast<char>(key.key & 0xFF);
  if (c == 'q' || c == 'Q') return Command::kQuit;
  return std::nullopt;
}

Console::Console() {
  // If any check fails, active_ stays false and every other member does nothing.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
  termios raw = saved_mode;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  // With VMIN and VTIME both 0, read returns at once with whatever bytes are waiting.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  active_ = true;
  struct sigaction ask {};
  ask.sa_handler = AskStop;
  sigemptyset(&ask.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &ask, nullptr);
}

Console::~Console() {
  if (!active_) return;
  // Leaves the cursor below the status line.
  if (shown_) std::fputs("\n", stdout);
  std::fflush(stdout);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &fallback, nullptr);
}

bool Console::StopAsked() { return stop_asked != 0; }

std::vector<Command> Console::TakeCommands() {
  std::vector<Command> commands;
  if (!active_) return commands;
  std::vector<terminal::KeyEvent> keys;
  pollfd in{STDIN_FILENO, POLLIN, 0};
  // The timeout of 0 drains every waiting byte without blocking.
  while (poll(&in, 1, 0) > 0 && (in.revents & POLLIN)) {
    char bytes[64];
    const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
    if (got <= 0) break;
    decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(got)), NowMs(), keys);
  }
  // The decoder may hold bytes that could still begin a longer sequence; once its deadline passes,
  // Expire turns them into keys.
  if (const auto deadline = decoder_.Deadline(); deadline && NowMs() >= *deadline) decoder_.Expire(NowMs(), keys);
  for (const terminal::KeyEvent& key : keys) {
    if (const auto command = CommandFor(key)) commands.push_back(*command);
  }
  return commands;
}

void Console::Show(const Status& status) {
  if (!active_) return;
  winsize size{};
  // Uses one column less than the width, 79 when the size is unknown. For example, an 80-column
  // terminal gives 79.
  const std::size_t columns = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1u : 79u;
  // \r returns to column 0, and ESC [K clears what a longer previous line left.
  std::fputs(("\r" + FormatStatus(status, columns) + "\x1b[K").c_str(), stdout);
  std::fflush(stdout);
  shown_ = true;
}

}  // namespace obelisk::player
