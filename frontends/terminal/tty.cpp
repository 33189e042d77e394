// Terminal mode, screen switching and signal handling.
#include "frontends/terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace obelisk::terminal {
namespace {

// State the signal handlers share with the session. Lock-free atomics are
// safe to touch from a handler.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> g_ctrl_breaks{0};
std::atomic<int> g_end_signal{0};
std::atomic<int> g_suspend{0};
std::atomic<int> g_resumed{0};
std::atomic<int> g_resized{0};
std::atomic<int> g_taken{0};
int g_wake_read = -1, g_wake_write = -1;
int g_in_fd = -1, g_out_fd = -1;
// Standard error as it was, and the file that stands in for it while the
// terminal is taken; -1 when standard error is no terminal.
int g_saved_stderr = -1, g_kept_stderr = -1;
termios g_saved{};
bool g_session_open = false;

// The alternate screen (saving the cursor and the normal screen), the
// cursor hidden, colours reset; and the way back.
constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?25l\x1b[0m";
constexpr std::string_view kLeaveScreen = "\x1b[0m\x1b[?25h\x1b[?1049l";

void Wake() {
  if (g_wake_write < 0) return;
  const char byte = 0;
  const ssize_t written = write(g_wake_write, &byte, 1);
  static_cast<void>(written);  // a full pipe already wakes the wait
}

// Standard error back on the terminal, and what was kept meanwhile shown
// there. Async-signal-safe: dup2(), lseek(), read(), write(), ftruncate().
void GiveBackStderr() {
  if (g_saved_stderr < 0) return;
  dup2(g_saved_stderr, STDERR_FILENO);
  lseek(g_kept_stderr, 0, SEEK_SET);
  char buffer[1024];
  for (ssize_t got; (got = read(g_kept_stderr, buffer, sizeof buffer)) > 0;) {
    if (write(STDERR_FILENO, buffer, static_cast<std::size_t>(got)) != got) break;
  }
  if (ftruncate(g_kept_stderr, 0) == 0) lseek(g_kept_stderr, 0, SEEK_SET);
}

// What a handler may do to give the terminal back: write() and tcsetattr()
// are async-signal-safe.
void EmergencyRestore() {
  if (g_taken.exchange(0) == 0) return;
  const ssize_t written = write(g_out_fd, kLeaveScreen.data(), kLeaveScreen.size());
  static_cast<void>(written);
  tcsetattr(g_in_fd, TCSANOW, &g_saved);
  GiveBackStderr();
}

extern "C" void OnInterrupt(int) {
  const int saved_errno = errno;
  g_ctrl_breaks.fetch_add(1);
  Wake();
  errno = saved_errno;
}

// The first termination request ends the program in order (its exit
// procedures run); a second one, when that hangs, restores the terminal
// and dies of the signal at once.
extern "C" void OnEnd(int signal_number) {
  const int saved_errno = errno;
  int expected = 0;
  if (!g_end_signal.compare_exchange_strong(expected, signal_number)) {
    EmergencyRestore();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
  }
  Wake();
  errno = saved_errno;
}

extern "C" void OnSuspend(int) {
  const int saved_errno = errno;
  g_suspend.store(1);
  Wake();
  errno = saved_errno;
}

extern "C" void OnContinue(int) {
  const int saved_errno = errno;
  g_resumed.store(1);
  Wake();
  errno = saved_errno;
}

extern "C" void OnResize(int) {
  const int saved_errno = errno;
  g_resized.store(1);
  Wake();
  errno = saved_errno;
}

// Installed with SA_RESETHAND: the default action is back in place, so the
// signal raised again (held until the handler returns) ends the process
// with its usual report and core.
extern "C" void OnCrash(int signal_number) {
  EmergencyRestore();
  std::raise(signal_number);
}

struct Handler {
  int signal_number;
  void (*handler)(int);
  unsigned flags;
  // A signal the parent set to be ignored (nohup, a background job) stays
  // ignored.
  bool keep_ignored;
};
constexpr Handler kHandlers[] = {
    {SIGINT, OnInterrupt, SA_RESTART, true},  {SIGTERM, OnEnd, SA_RESTART, false},
    {SIGHUP, OnEnd, SA_RESTART, true},        {SIGQUIT, OnEnd, SA_RESTART, true},
    {SIGTSTP, OnSuspend, SA_RESTART, false},  {SIGCONT, OnContinue, SA_RESTART, false},
    {SIGWINCH, OnResize, SA_RESTART, false},  {SIGSEGV, OnCrash, SA_RESETHAND, false},
    {SIGBUS, OnCrash, SA_RESETHAND, false},   {SIGILL, OnCrash, SA_RESETHAND, false},
    {SIGFPE, OnCrash, SA_RESETHAND, false},   {SIGABRT, OnCrash, SA_RESETHAND, false},
};
constexpr std::size_t kHandlerCount = sizeof kHandlers / sizeof kHandlers[0];
struct sigaction g_previous[kHandlerCount];
struct sigaction g_previous_pipe;

void InstallHandlers() {
  for (std::size_t i = 0; i < kHandlerCount; ++i) {
    sigaction(kHandlers[i].signal_number, nullptr, &g_previous[i]);
    if (kHandlers[i].keep_ignored && g_previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = kHandlers[i].handler;
    action.sa_flags = static_cast<int>(kHandlers[i].flags);
    sigemptyset(&action.sa_mask);
    sigaction(kHandlers[i].signal_number, &action, nullptr);
  }
  // A closed terminal shows as a failed write, not as a silent death with
  // the mode left raw.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &g_previous_pipe);
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < kHandlerCount; ++i) sigaction(kHandlers[i].signal_number, &g_previous[i], nullptr);
  sigaction(SIGPIPE, &g_previous_pipe, nullptr);
}

}  // namespace

TtySession::TtySession(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
  if (g_session_open) throw std::logic_error("TtySession: one terminal session at a time");
  termios saved{};
  if (tcgetattr(in_fd, &saved) != 0) throw std::runtime_error("standard input is not a terminal");
  int wake[2];
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("cannot make the signal pipe");
  g_saved = saved;
  g_wake_read = wake[0];
  g_wake_write = wake[1];
  g_in_fd = in_fd;
  g_out_fd = out_fd;
  g_ctrl_breaks = 0;
  g_end_signal = 0;
  g_suspend = 0;
  g_resumed = 0;
  g_resized = 0;
  g_session_open = true;
  if (isatty(STDERR_FILENO)) {
    stderr_kept_ = std::tmpfile();
    if (stderr_kept_ != nullptr) {
      g_kept_stderr = fileno(stderr_kept_);
      g_saved_stderr = dup(STDERR_FILENO);
    }
  }
  InstallHandlers();
  Take();
}

TtySession::~TtySession() { Restore(); }

void TtySession::Take() {
  termios raw = g_saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_taken = 1;
  taken_ = true;
  tcsetattr(in_fd_, TCSADRAIN, &raw);
  Write(kEnterScreen);
  if (g_saved_stderr >= 0) {
    std::fflush(stderr);
    dup2(g_kept_stderr, STDERR_FILENO);
  }
}

void TtySession::Release() {
  if (!taken_) return;
  Write(kLeaveScreen);
  // Keys typed for the magazine that it never read do not spill into the
  // shell.
  tcsetattr(in_fd_, TCSAFLUSH, &g_saved);
  g_taken = 0;
  taken_ = false;
  std::fflush(stderr);
  GiveBackStderr();
}

void TtySession::Restore() {
  if (restored_) return;
  restored_ = true;
  Release();
  RemoveHandlers();
  close(g_wake_read);
  close(g_wake_write);
  g_wake_read = g_wake_write = -1;
  if (stderr_kept_ != nullptr) {
    close(g_saved_stderr);
    std::fclose(stderr_kept_);
    stderr_kept_ = nullptr;
    g_saved_stderr = g_kept_stderr = -1;
  }
  g_session_open = false;
}

void TtySession::Suspend() {
  Release();
  struct sigaction stop {};
  struct sigaction ours {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  std::raise(SIGTSTP);  // the process stops here until continued
  sigaction(SIGTSTP, &ours, nullptr);
  g_resumed = 0;
  Take();
}

void TtySession::Reacquire() {
  if (taken_) {
    taken_ = false;
    g_taken = 0;
  }
  Take();
}

TerminalSize TtySession::QuerySize() const {
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {};
  return {size.ws_col, size.ws_row};
}

bool TtySession::Write(std::string_view bytes) {
  while (output_open_ && !bytes.empty()) {
    const ssize_t written = write(out_fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      pollfd out{out_fd_, POLLOUT, 0};
      poll(&out, 1, -1);
    } else {
      output_open_ = false;
    }
  }
  return output_open_;
}

void TtySession::Wait(std::int64_t timeout_ns, std::string& input) {
  if (timeout_ns < 0) timeout_ns = 0;
  pollfd fds[2] = {{g_wake_read, POLLIN, 0}, {input_open_ ? in_fd_ : -1, POLLIN, 0}};
  const timespec timeout{static_cast<time_t>(timeout_ns / 1'000'000'000), static_cast<long>(timeout_ns % 1'000'000'000)};
  if (ppoll(fds, 2, &timeout, nullptr) <= 0) return;
  if (fds[0].revents != 0) {
    char drain[64];
    while (read(g_wake_read, drain, sizeof drain) > 0) {
    }
  }
  if (fds[1].revents != 0) {
    char buffer[4096];
    const ssize_t got = read(in_fd_, buffer, sizeof buffer);
    if (got > 0) {
      input.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      input_open_ = false;
      int expected = 0;
      g_end_signal.compare_exchange_strong(expected, SIGHUP);
    }
  }
}

SignalRequests TtySession::TakeSignals() {
  SignalRequests requests;
  requests.ctrl_breaks = g_ctrl_breaks.exchange(0);
  requests.end_signal = g_end_signal.load();
  requests.suspend = g_suspend.exchange(0) != 0;
  requests.resumed = g_resumed.exchange(0) != 0;
  requests.resized = g_resized.exchange(0) != 0;
  return requests;
}

}  // namespace obelisk::terminal
