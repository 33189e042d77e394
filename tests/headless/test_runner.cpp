// The headless front end driving a small program of its own: a script of
// keys and waits, the snapshots it writes, and how a run ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontends/headless/headless.h"
#include "platform/machine.h"
#include "platform/render.h"
#include "tests/render/png_read.h"

namespace obelisk::headless {
namespace {

namespace fs = std::filesystem;
using testing::Pixel;
using testing::PixelAt;

// Row 1: "Hello" in yellow on blue; row 2: "keys:" in bright red on blue;
// then each key read is echoed on row 3 (an extended key as <scan>) until
// Esc (exit 0) or q (exit 7). % counts to 10 on row 5 with a 100 ms pause
// between numbers before it reads keys again; ! busies itself for ever;
// ~ flushes the keyboard buffer, as the magazine's setup pages do.
void EchoProgram(Machine& m) {
  Console& c = m.console();
  c.TextBackground(1);
  c.TextColor(14);
  c.ClearScreen();
  c.Write("Hello");
  c.TextColor(12);
  c.GotoXY(1, 2);
  c.Write("keys:");
  c.GotoXY(1, 3);
  for (;;) {
    const std::uint8_t k = c.ReadKey();
    if (k == 27) return;
    if (k == 'q') m.runtime().Halt(7);
    if (k == 0) {
      c.Write("<");
      c.WriteNumber(c.ReadKey());
      c.Write(">");
    } else if (k == '%') {
      const int x = c.WhereX(), y = c.WhereY();
      for (int n = 1; n <= 10; ++n) {
        c.Delay(100);
        c.GotoXY(1, 5);
        c.WriteNumber(n);
      }
      c.GotoXY(x, y);
    } else if (k == '!') {
      for (;;) c.Delay(1000);
    } else if (k == '~') {
      m.dos().FlushKeyboardAndCheck();
    } else {
      c.WriteChar(static_cast<char>(k));
    }
  }
}

struct Outcome {
  int code;
  std::string err;
};

class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(OBELISK_TEST_OUTPUT_DIR) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }

  // Snap names in the scripts are relative to the test's own folder.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  Outcome Run(const std::string& script_text, bool with_script = true) {
    HostOptions options;
    if (with_script) {
      options.script = Path("script.txt");
      std::ofstream(options.script) << script_text;
    }
    MachineConfig config;
    config.boot_time = {2026, 3, 1, 12, 0, 0};
    std::ostringstream err;
    const int code = RunProgram(options, config, EchoProgram, err);
    return {code, err.str()};
  }

  std::string ReadText(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
};

TEST_F(HeadlessRun, SnapShowsTheRightGlyphsAndColours) {
  const Outcome out = Run("idle\ntype ab\nkey Up\nidle\nsnap " + Path("shot") + "\nkey Esc\n");
  ASSERT_EQ(out.code, 0) << out.err;

  Image png;
  ASSERT_TRUE(testing::ReadPng(Path("shot.png"), png));
  ASSERT_EQ(png.width, 720);
  ASSERT_EQ(png.height, 400);
  // The default palette: text colour 14 is DAC 62 (3Fh,3Fh,15h), 12 is DAC
  // 60 (3Fh,15h,15h), 1 is DAC 1 (0,0,2Ah).
  const Pixel yellow{255, 255, 85}, red{255, 85, 85}, blue{0, 0, 170};
  auto check_cell = [&](int column, int row, std::uint8_t ch, Pixel fg) {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool lit = (kDefaultFont[ch][y] & (0x80 >> x)) != 0;
        EXPECT_EQ(PixelAt(png, column * 9 + x, row * 16 + y), lit ? fg : blue)
            << "cell " << column << "," << row << " dot " << x << "," << y;
      }
      EXPECT_EQ(PixelAt(png, column * 9 + 8, row * 16 + y), blue);
    }
  };
  check_cell(0, 0, 'H', yellow);
  check_cell(4, 0, 'o', yellow);
  check_cell(0, 1, 'k', red);
  check_cell(1, 2, 'b', red);
  EXPECT_EQ(PixelAt(png, 719, 399), blue);  // the screen was cleared in blue

  const std::string text = ReadText("shot.txt");
  std::istringstream lines(text);
  std::string line;
  std::vector<std::string> rows;
  while (std::getline(lines, line)) rows.push_back(line);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "Hello" + std::string(75, ' '));
  EXPECT_EQ(rows[2].substr(0, 6), "ab<72>");

  const std::string cells = ReadText("shot.cells");
  ASSERT_EQ(cells.size(), 4000u);
  EXPECT_EQ(cells[0], 'H');
  EXPECT_EQ(static_cast<std::uint8_t>(cells[1]), 0x1E);
  EXPECT_EQ(static_cast<std::uint8_t>(cells[161]), 0x1C);
}

TEST_F(HeadlessRun, HowRunsEnd) {
  struct Case {
    const char* script;
    int code;
    const char* message;  // part of standard error, "" for none
  };
  const Case cases[] = {
      {"key Esc\n", 0, ""},
      {"idle\nkey q\n", 7, ""},
      {"", 124, "used up"},
      {"idle\n", 124, "used up"},
      {"idle\ntype xyz\n", 124, "used up"},
      {"idle\nexpect 1 1 \"Hellx\"\n", 3, "script line 2 (expect 1 1 \"Hellx\"): row 1 reads \"Hello   "},
      {"idle\nexpect 1 2 \"keys:\"\nexpect 1 1 \"Hello\"\nkey Esc\n", 0, ""},
      // After the end: the last screen is still there, waits return at once,
      // keys cannot reach the program.
      // (A key line goes on at once; the idle after it is cut short by the end.)
      {"key Esc\nidle\nexpect 1 1 \"Hello\"\nwait 10s\nidle\nsnap " OBELISK_TEST_OUTPUT_DIR "/last\n", 0, ""},
      {"key Esc\nidle\nexpect 1 1 \"Bye\"\n", 3, "row 1 reads \"Hello"},
      {"key Esc\nidle\nkey a\n", 3, "script line 3 (key a): the program has ended (exit code 0)"},
      {"key q\nwait 1s\nctrl-break\n", 3, "the program has ended (exit code 7)"},
      {"key Esc\ntype abc\n", 0, ""},  // keys pushed before the end are not a failure
      // Ctrl-Break at a key read: "^C", a line end, exit code 255.
      {"idle\nctrl-break\nidle\n", 255, ""},
      {"idle\nkey !\nidle\n", 3, "script line 3 (idle): the program did not wait for a key within 10 minutes"},
      {"idle\nsnap " OBELISK_TEST_OUTPUT_DIR "/HowRunsEnd/script.txt/shot\n", 3, "script line 2"},
  };
  for (const Case& c : cases) {
    const Outcome out = Run(c.script);
    EXPECT_EQ(out.code, c.code) << c.script << "\n" << out.err;
    if (*c.message) {
      EXPECT_NE(out.err.find(c.message), std::string::npos) << c.script << "\n" << out.err;
    } else {
      EXPECT_EQ(out.err, "") << c.script;
    }
  }
}

TEST_F(HeadlessRun, NoScriptEndsAtTheFirstKeyWait) {
  const Outcome out = Run("", false);
  EXPECT_EQ(out.code, 124);
  EXPECT_NE(out.err.find("no script"), std::string::npos) << out.err;
}

TEST_F(HeadlessRun, ABadLineStopsTheRunBeforeItStarts) {
  const Outcome out = Run("snap " + Path("early") + "\nidle\nwait soon\nkey Esc\n");
  EXPECT_EQ(out.code, 64);
  EXPECT_NE(out.err.find("script.txt:3: cannot understand \"wait soon\""), std::string::npos) << out.err;
  EXPECT_FALSE(fs::exists(Path("early.png")));
}

TEST_F(HeadlessRun, CtrlBreakShowsCaretC) {
  const Outcome out = Run("idle\nkey z\nidle\nctrl-break\nidle\nsnap " + Path("broken") + "\n");
  EXPECT_EQ(out.code, 255) << out.err;
  const std::string text = ReadText("broken.txt");
  EXPECT_NE(text.find("z^C"), std::string::npos) << text;
}

TEST_F(HeadlessRun, WaitRunsVirtualTimeWhileTheProgramIsBusy) {
  // % counts on row 5 every 100 ms of virtual time.
  const Outcome out = Run(
      "idle\nkey %\nwait 350ms\nexpect 1 5 \"3 \"\nwait 200ms\nexpect 1 5 \"5 \"\n"
      "idle\nexpect 1 5 \"10\"\nkey Esc\n");
  EXPECT_EQ(out.code, 0) << out.err;
}

TEST_F(HeadlessRun, TypingMoreThanTheBufferHoldsWaitsForRoom) {
  const std::string text = "the lazy brown fox jumps over it";  // 32 keystrokes, the buffer holds 15
  const Outcome out = Run("idle\ntype " + text + "\nidle\nexpect 1 3 \"" + text + "\"\nkey Esc\n");
  EXPECT_EQ(out.code, 0) << out.err;
}

TEST_F(HeadlessRun, KeysTheProgramFlushesUnreadAreWarnedAbout) {
  // ~ is read, then a, b and Up are flushed: one warning naming both lines.
  Outcome out = Run("idle\ntype ~ab\nkey Up\nidle\nkey Esc\n");
  EXPECT_EQ(out.code, 0) << out.err;
  EXPECT_EQ(out.err,
            "obelisk: warning: the program flushed 3 keys of the script unread (line 2: type ~ab, line 3: key Up); "
            "put idle before a key the program should read\n");

  // With idle between them every key is read before the flush: no warning.
  out = Run("idle\nkey ~\nidle\ntype ab\nidle\nkey ~\nidle\nkey Esc\n");
  EXPECT_EQ(out.code, 0) << out.err;
  EXPECT_EQ(out.err, "");
}

// "one" is on the screen for frames 0-70; "two" goes in just after the
// retrace that ends frame 70 and is first shown by the next one. A look in
// between sees what the monitor shows, not what memory holds.
void LateWriteProgram(Machine& m) {
  Console& c = m.console();
  c.ClearScreen();
  c.Write("one");
  m.AdvanceTo(DisplayTiming::RetraceEnd(70) + 100);
  c.GotoXY(1, 1);
  c.Write("two");
  c.ReadKey();
}

TEST_F(HeadlessRun, SnapAndExpectSeeTheLastFrameShown) {
  const Ticks between = DisplayTiming::RetraceEnd(70) + 2000;
  ASSERT_LT(between, DisplayTiming::RetraceEnd(71));
  const std::string script = "wait " + std::to_string(between * 1000 / kTimerInputHz + 1) + "ms\n" +
                             "expect 1 1 \"one\"\nsnap " + Path("between") + "\n" +
                             // idle returns once the screen the program waits on is shown
                             "idle\nexpect 1 1 \"two\"\nsnap " + Path("waiting") + "\nkey Esc\n";
  HostOptions options;
  options.script = Path("script.txt");
  std::ofstream(options.script) << script;
  std::ostringstream err;
  EXPECT_EQ(RunProgram(options, MachineConfig{}, LateWriteProgram, err), 0) << err.str();
  EXPECT_EQ(ReadText("between.txt").substr(0, 3), "one");
  EXPECT_EQ(ReadText("waiting.txt").substr(0, 3), "two");
}

}  // namespace
}  // namespace obelisk::headless
