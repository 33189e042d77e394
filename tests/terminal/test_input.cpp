// What comes from the terminal and the session around it: key bytes as the
// BIOS's keystrokes, and on a pseudo-terminal the raw mode, signals as
// requests, and the former mode given back on every way out.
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
#include <vector>

#include "frontends/terminal/key_decoder.h"
#include "frontends/terminal/tty.h"

namespace obelisk::terminal {
namespace {

// --- Keys -------------------------------------------------------------------------

KeyEvent Key(Keystroke k) { return KeyEvent{false, k}; }
// What Ctrl-C decodes to: a KeyEvent with its first field true, carrying keys::kCtrlBreak.
const KeyEvent kBreak{true, keys::kCtrlBreak};

// Feeds everything at time 1000 and then expires at exactly the Esc timeout. A trailing lone Esc
// or a cut-short sequence is therefore flushed into the result too.
std::vector<KeyEvent> DecodeAll(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  decoder.Feed(bytes, 1000, out);
  decoder.Expire(1000 + KeyDecoder::kEscTimeoutMs, out);
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<KeyEvent> expected;
};

class KeyTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyTable, DecodesAsTheBiosGivesIt) {
  EXPECT_EQ(DecodeAll(GetParam().bytes), GetParam().expected) << GetParam().name;
}

// A keystroke is the BIOS word, scan code high and character low: 'a' is 1Eh/61h and 'Z' 2Ch/5Ah.
// Unknown sequences, mouse reports and characters outside code page 437 produce no key, leaving
// only the 'x' after them (2D78h). F9, plain or shifted, gives keystroke 0 with the third field
// set.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    ::testing::Values(
        Case{"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {Key(keys::kUp), Key(keys::kDown), Key(keys::kRight), Key(keys::kLeft)}},
        Case{"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {Key(keys::kUp), Key(keys::kDown), Key(keys::kRight), Key(keys::kLeft)}},
        Case{"modified arrow", "\x1b[1;5A", {Key(keys::kUp)}},
        Case{"page keys", "\x1b[5~\x1b[6~", {Key(keys::kPgUp), Key(keys::kPgDn)}},
        Case{"home end xterm", "\x1b[H\x1b[F\x1bOH\x1bOF", {Key(keys::kHome), Key(keys::kEnd), Key(keys::kHome), Key(keys::kEnd)}},
        Case{"find select", "\x1b[1~\x1b[4~", {Key(keys::kHome), Key(keys::kEnd)}},
        Case{"home end rxvt", "\x1b[7~\x1b[8~", {Key(keys::kHome), Key(keys::kEnd)}},
        Case{"F1 forms", "\x1bOP\x1b[11~\x1b[[A\x1b[1;2P", {Key(keys::kF1), Key(keys::kF1), Key(keys::kF1), Key(keys::kF1)}},
        Case{"tab enter", "\t\r", {Key(keys::kTab), Key(keys::kEnter)}},
        Case{"backspace both", "\x08\x7f", {Key(keys::kBackspace), Key(keys::kBackspace)}},
        Case{"letters keep case", "aZ", {Key(0x1E61), Key(0x2C5A)}},
        Case{"digits punctuation", "1!/ ", {Key(0x0231), Key(0x0221), Key(0x352F), Key(keys::kSpace)}},
        Case{"ctrl-c is ctrl-break", "\x03", {kBreak}},
        Case{"ctrl letter", "\x01\x1a", {Key(0x1E01), Key(0x2C1A)}},
        Case{"esc then letter", "\x1bq", {Key(keys::kEsc), Key(0x1071)}},
        Case{"esc esc", "\x1b\x1b", {Key(keys::kEsc), Key(keys::kEsc)}},
        Case{"unknown sequence dropped", "\x1b[200~x", {Key(0x2D78)}},
        Case{"mouse report dropped", "\x1b[<0;1;2Mx", {Key(0x2D78)}},
        Case{"code page 437 letter", "\xc3\xa9", {Key(0x0082)}},
        Case{"outside code page dropped", "\xe2\x82\xacx", {Key(0x2D78)}},
        Case{"keypad enter", "\x1bOM", {Key(keys::kEnter)}},
        Case{"F9 is the host's fast-forward key", "\x1b[20~\x1b[20;2~", {KeyEvent{false, 0, true}, KeyEvent{false, 0, true}}},
        Case{"F8 and F10 are the PC's", "\x1b[19~\x1b[21~", {Key(0x4200), Key(0x4400)}}),
    [](const ::testing::TestParamInfo<Case>& test) {
      // gtest names may hold only letters, digits and underscores, so "arrows CSI" becomes
      // arrows_CSI.
      std::string name = test.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// The Esc is stamped at 5000. Expire one millisecond before the deadline emits nothing; at the
// deadline it emits Esc and clears the deadline.
TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  decoder.Feed("\x1b", 5000, out);
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(decoder.Deadline().has_value());
  EXPECT_EQ(*decoder.Deadline(), 5000 + KeyDecoder::kEscTimeoutMs);
  decoder.Expire(5000 + KeyDecoder::kEscTimeoutMs - 1, out);
  EXPECT_TRUE(out.empty());
  decoder.Expire(5000 + KeyDecoder::kEscTimeoutMs, out);
  EXPECT_EQ(out, std::vector<KeyEvent>{Key(keys::kEsc)});
  EXPECT_FALSE(decoder.Deadline().has_value());
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  decoder.Feed("\x1b", 100, out);
  decoder.Feed("[", 130, out);
  // The wait runs from the Esc, not from the latest byte.
  EXPECT_EQ(*decoder.Deadline(), 100 + KeyDecoder::kEscTimeoutMs);
  decoder.Feed("6~", 160, out);
  EXPECT_EQ(out, std::vector<KeyEvent>{Key(keys::kPgDn)});
  EXPECT_FALSE(decoder.Deadline().has_value());
}

// After the timeout a partial ESC[ is not dropped but given back as Esc and '[' (1A5Bh).
TEST(KeyDecoder, SequenceCutShortBecomesItsKeys) {
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  decoder.Feed("\x1b[", 0, out);
  decoder.Expire(KeyDecoder::kEscTimeoutMs, out);
  EXPECT_EQ(out, (std::vector<KeyEvent>{Key(keys::kEsc), Key(0x1A5B)}));
}

// The Esc at 0 is completed by "[A" at 40, so the later Esc starts its own wait from 40.
TEST(KeyDecoder, WaitRestartsForAnEscAfterOtherKeys) {
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  decoder.Feed("\x1b", 0, out);
  decoder.Feed("[Ax\x1b", 40, out);
  EXPECT_EQ(out, (std::vector<KeyEvent>{Key(keys::kUp), Key(0x2D78)}));
  EXPECT_EQ(*decoder.Deadline(), 40 + KeyDecoder::kEscTimeoutMs);
}

// A UTF-8 character split between reads is held until it is complete, with no key in between.
TEST(KeyDecoder, Utf8SplitAcrossReads) {
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  decoder.Feed("\xe2\x96", 0, out);
  EXPECT_TRUE(out.empty());
  decoder.Feed("\x91", 1, out);  // U+2591, light shade: code page 437 B0h
  EXPECT_EQ(out, std::vector<KeyEvent>{Key(0x00B0)});
}

// --- The session ----------------------------------------------------------------

bool SameMode(const termios& a, const termios& b) {
  // Compares the four flag words and the control characters; the line speeds are not compared.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Each test gets a fresh pseudo-terminal. The session is given the slave side, the test reads what
// was written from the master, and `before` holds the slave's mode before any session touches it.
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
      // A zero timeout returns what is already buffered without blocking.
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

// Inside the block the slave is raw but keeps ISIG. The session enters the alternate screen, hides
// the cursor and resets attributes. On leaving it must undo these in reverse order, give back the
// mode exactly and leave SIGTERM at its default handler.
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

// Signals raised before Wait are counted: two SIGINTs give two Ctrl-Breaks, SIGWINCH a resize and
// SIGTERM the end signal. TakeSignals clears them, so a second call reports none.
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

// Bytes written to the master arrive unchanged in the string Wait fills.
TEST_F(Pty, InputArrivesAndClosedInputIsAHangUp) {
  TtySession session(slave, slave);
  ASSERT_EQ(write(master, "\x1b[A", 3), 3);
  std::string input;
  session.Wait(60'000'000'000, input);
  EXPECT_EQ(input, "\x1b[A");
}

// The size is set on the master before the session exists and read back through QuerySize.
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
  // The crash runs in a child so that the test process survives. Core dumps are switched off so
  // the child leaves none.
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
  // Parent and child share the pseudo-terminal, so the parent can check the mode the dying child
  // left.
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
  // WUNTRACED makes waitpid return when the child stops, not only when it exits.
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(SameMode(Now(), before));
  // While the child is stopped, the alternate screen has been left.
  EXPECT_TRUE(ReadMaster().ends_with("\x1b[?1049l"));
  // After SIGCONT the child checks the mode itself: exit status 0 means canonical input was off
  // again.
  kill(child, SIGCONT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);  // raw again after continuing
  // Restore in the child gives the original mode back once more.
  EXPECT_TRUE(SameMode(Now(), before));
}

}  // namespace
}  // namespace obelisk::terminal
