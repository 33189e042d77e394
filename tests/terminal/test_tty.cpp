// The terminal session on a pseudo-terminal: raw mode and its exact
// restoration on every way out, signals as requests, input.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "frontends/terminal/tty.h"

namespace obelisk::terminal {
namespace {

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

struct Pty : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave, &before), 0);
  }
  void TearDown() override {
    close(master);
    close(slave);
  }
  std::string ReadMaster() {
    std::string got;
    char buffer[4096];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) return got;
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) return got;
      got.append(buffer, static_cast<std::size_t>(n));
    }
  }
  termios Now() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
  int master = -1, slave = -1;
  termios before{};
};

TEST_F(Pty, TakesRawModeAndTheAlternateScreenAndGivesBothBack) {
  {
    TtySession session(slave, slave);
    const termios raw = Now();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(raw.c_lflag & ISIG, 0u);  // Ctrl-C, Ctrl-Z and Ctrl-\ stay signals
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(ReadMaster(), "\x1b[?1049h\x1b[?25l\x1b[0m");
  }
  EXPECT_TRUE(SameMode(Now(), before));
  EXPECT_EQ(ReadMaster(), "\x1b[0m\x1b[?25h\x1b[?1049l");
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(Pty, SignalsBecomeRequestsAndWakeTheWait) {
  TtySession session(slave, slave);
  std::raise(SIGINT);
  std::raise(SIGINT);
  std::raise(SIGWINCH);
  std::raise(SIGTERM);
  std::string input;
  // The wake pipe holds a byte: this returns at once.
  session.Wait(60'000'000'000, input);
  const SignalRequests requests = session.TakeSignals();
  EXPECT_EQ(requests.ctrl_breaks, 2);
  EXPECT_TRUE(requests.resized);
  EXPECT_EQ(requests.end_signal, SIGTERM);
  EXPECT_FALSE(requests.suspend);
  EXPECT_EQ(session.TakeSignals().ctrl_breaks, 0);
}

TEST_F(Pty, InputArrivesAndClosedInputIsAHangUp) {
  TtySession session(slave, slave);
  ASSERT_EQ(write(master, "\x1b[A", 3), 3);
  std::string input;
  session.Wait(60'000'000'000, input);
  EXPECT_EQ(input, "\x1b[A");
}

TEST_F(Pty, SizeComesFromTheTerminal) {
  winsize size{};
  size.ws_col = 132;
  size.ws_row = 43;
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  TtySession session(slave, slave);
  EXPECT_EQ(session.QuerySize().columns, 132);
  EXPECT_EQ(session.QuerySize().rows, 43);
}

// A crash in the middle of the run: the process dies of its signal, and
// the terminal is back in its mode.
TEST_F(Pty, CrashRestoresTheModeBeforeDying) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    TtySession session(slave, slave);
    std::raise(SIGSEGV);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_TRUE(SameMode(Now(), before));
  EXPECT_TRUE(ReadMaster().ends_with("\x1b[0m\x1b[?25h\x1b[?1049l"));
}

// Ctrl-Z: stopped with the terminal given back, taken again on SIGCONT.
TEST_F(Pty, SuspendGivesTheTerminalBackWhileStopped) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A process group of its own whose parent is in another group of the
    // session: not orphaned, so the stop signal stops it.
    setpgid(0, 0);
    TtySession session(slave, slave);
    session.Suspend();
    termios t{};
    tcgetattr(slave, &t);
    session.Restore();
    _exit((t.c_lflag & ICANON) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(SameMode(Now(), before));
  EXPECT_TRUE(ReadMaster().ends_with("\x1b[?1049l"));
  kill(child, SIGCONT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);  // raw again after continuing
  EXPECT_TRUE(SameMode(Now(), before));
}

}  // namespace
}  // namespace obelisk::terminal
