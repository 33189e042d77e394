// Start-up, mode selection, the processor refusal, the tick hook and the
// ends of the program.
#include <gtest/gtest.h>

#include "reader/art/catalogue.h"
#include "reader/issue_index.h"
#include "reader/startup.h"
#include "show/tick_handler.h"
#include "tests/reader/fixture.h"

namespace obelisk::reader::testing {
namespace {

// The first 4000 bytes of text memory are the visible 80 by 25 cells at two bytes each.
std::string Screen(Machine& machine) {
  const auto& text = machine.vga().text();
  return std::string(text.begin(), text.begin() + 4000);
}
// Returns the picture as a string in the same layout as Screen, so whole screens can be compared
// with EXPECT_EQ.
std::string Picture(ScreenName name) {
  const auto cells = ScreenCells(name);
  return std::string(cells.begin(), cells.end());
}

// `key_waits` is how many times the program waited for a key during the run. `report` is
// everything the runtime sent to its report sink.
struct Outcome {
  int code;
  int key_waits;
  std::string report;
};

class StartupTest : public ::testing::Test {
 protected:
  // Captures the runtime's report text while MagazineMain runs, then returns the exit code, the
  // key wait count and that text together.
  Outcome Start(Machine& machine, ScriptHost& host) {
    std::string report;
    machine.runtime().SetReportSink([&](std::string_view text) { report += text; });
    const int code = RunWith(machine, host, [](Machine& m) { MagazineMain(m); });
    return {code, host.key_waits(), report};
  }
  IssueDir dir_;
};

TEST_F(StartupTest, ModeSelection) {
  dir_.Write(std::string(kIssueIndexName), IndexFile([](std::string_view, int n) { return n; }));
  // A Sound Blaster 16 on a host without an audio device: the show mode
  // stops at once with its start-up failure, which tells it apart without
  // reading a key.
  dir_.Write("SOUND.CFG", std::string("\x04\x00\x20\x02\x05\x01\x44\xAC", 8));
  struct Case {
    const char* tail;
    bool plain;
  };
  // The plain mode is chosen whenever "/b" or "/B" appears anywhere in the tail, even inside
  // words, as in " x/by" or " /bar". "-b", a bare "b", "/ b" with a space and "\b" all choose the
  // show mode.
  for (const Case c : {Case{"", false}, Case{" /b", true}, Case{" /B", true}, Case{" x/by", true},
                       Case{" /bar", true}, Case{" one two/B three", true}, Case{" -b", false},
                       Case{" b", false}, Case{" / b", false}, Case{" \\b", false}}) {
    SCOPED_TRACE(std::string("tail \"") + c.tail + "\"");
    MachineConfig config = TestConfig(dir_.path(), c.tail);
    config.audio_device = false;
    Machine machine(config);
    ScriptHost host;
    host.Press(keys::kEsc);
    const Outcome run = Start(machine, host);
    EXPECT_EQ(run.code, 0);
    if (c.plain) {
      // The plain mode reads exactly one key: the scripted Esc at the main menu, which ends it on
      // PlainScreen3.
      EXPECT_EQ(run.key_waits, 1);
      EXPECT_EQ(Screen(machine), Picture(ScreenName::PlainScreen3));
      EXPECT_EQ(Cursor(machine), (CursorPosition{1, 24}));
    } else {
      // The show mode reads no key at all; its error text appears somewhere on row 1.
      EXPECT_EQ(run.key_waits, 0);
      EXPECT_NE(RowText(machine, 1).find("Error Initializing the Sound System."), std::string::npos)
          << RowText(machine, 1);
    }
  }
}

// On an 8086 or a 286 the program exits with code 0 without reading a key. Row 1 holds the message
// followed by a blank, row 2 stays blank, and the cursor rests at 1,2. Vector 0x1C is the same
// after the run as before.
TEST_F(StartupTest, RefusesProcessorsBeforeThe386) {
  for (CpuClass cpu : {CpuClass::k8086, CpuClass::k286}) {
    MachineConfig config = TestConfig(dir_.path(), " /b");
    config.cpu = cpu;
    Machine machine(config);
    const InterruptVector before = machine.GetVector(0x1C);
    ScriptHost host;
    const Outcome run = Start(machine, host);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.key_waits, 0);
    const std::string message = "This program requires at least an 80386 processor.";
    EXPECT_EQ(ScreenText(machine, 1, 1, static_cast<int>(message.size()) + 1), message + " ");
    EXPECT_EQ(RowText(machine, 2), std::string(80, ' '));
    EXPECT_EQ(Cursor(machine), (CursorPosition{1, 2}));
    EXPECT_TRUE(machine.GetVector(0x1C) == before);
  }
}

TEST_F(StartupTest, TickHookPassesTicksOnAndLeavesWithEveryEnd) {
  dir_.Write(std::string(kIssueIndexName), IndexFile([](std::string_view, int n) { return n; }));
  struct Case {
    const char* what;
    std::function<void(ScriptHost&)> end;
    int code;
  };
  const Case cases[] = {
      {"Esc", [](ScriptHost& h) { h.Press(keys::kEsc); }, 0},
      {"Ctrl-Break", [](ScriptHost& h) { h.Then([](Machine& m) { m.bios().PressCtrlBreak(); }); }, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine(TestConfig(dir_.path(), " /b"));
    int ticks = 0;
    // A test handler that counts ticks. It is installed as the previous 0x1C handler so the test
    // can see whether the program passes ticks on.
    const InterruptVector counter([&ticks] { ++ticks; });
    machine.SetVector(0x1C, counter);
    bool chain_went_on = false;
    // The test sets the runtime's exit procedure so it can see that the program's exit chain goes
    // on to it.
    machine.runtime().exit_proc = [&chain_went_on] { chain_went_on = true; };

    ScriptHost host;
    std::string screen;
    std::array<DacColour, 16> palette{};
    int ticks_before = 0;
    host.Then([&](Machine& m) {
          // While the program runs, it has its own handler in vector 0x1C.
          EXPECT_FALSE(m.GetVector(0x1C) == counter);
          screen = Screen(m);
          for (std::uint8_t i = 0; i < 16; ++i) palette[i] = m.vga().dac(i);
          ticks_before = ticks;
        })
        .Pause(5000)
        .Then([&](Machine& m) {
          // 18.2 ticks a second reach the previous handler; nothing shows.
          EXPECT_NEAR(ticks - ticks_before, 91, 1);
          // Neither the screen nor the first 16 DAC colours may change during the pause.
          EXPECT_EQ(Screen(m), screen);
          for (std::uint8_t i = 0; i < 16; ++i) EXPECT_EQ(m.vga().dac(i), palette[i]);
        });
    c.end(host);
    // Esc ends with code 0, Ctrl-Break with 255. Both must put the counter back in vector 0x1C and
    // reach the previous exit procedure.
    EXPECT_EQ(Start(machine, host).code, c.code);
    EXPECT_TRUE(machine.GetVector(0x1C) == counter);
    EXPECT_TRUE(chain_went_on);
  }
}

TEST(FontHeightTest, FromTheBiosDataArea) {
  struct Case {
    std::uint8_t rows_minus_one, char_height;
    std::int16_t font_height;
  };
  // With 25 rows (rows_minus_one 24) the BIOS character height is used as it is, 16 or 14.
  // Rows_minus_one 0 gives 8 even with a height of 16. Rows_minus_one 42 and 49 with a height of 8
  // give 13. Rows_minus_one 27 with a height of 14 gives 14.
  for (const Case c : {Case{24, 16, 16}, Case{24, 14, 14}, Case{0, 16, 8}, Case{42, 8, 13}, Case{49, 8, 13},
                       Case{27, 14, 14}}) {
    SCOPED_TRACE(int{c.rows_minus_one});
    IssueDir dir;
    Machine machine(TestConfig(dir.path()));
    machine.memory().Write8(bda::kSegment, bda::kRowsMinusOne, c.rows_minus_one);
    machine.memory().Write8(bda::kSegment, bda::kCharHeight, c.char_height);
    show::TickState state;
    show::DetectFontHeight(machine, state);
    EXPECT_EQ(state.FontHeight, c.font_height);
  }
}

TEST_F(StartupTest, IndexErrorsStopThePlainModeWithTheScreenAsItWas) {
  // No index file: the section list cannot be read.
  {
    Machine machine(TestConfig(dir_.path(), " /b"));
    const InterruptVector before = machine.GetVector(0x1C);
    ScriptHost host;
    // Enter at the main menu opens intro, which needs the index.
    host.Press(keys::kEnter);
    const Outcome run = Start(machine, host);
    EXPECT_EQ(run.code, 2);
    // rfind with position 0 can only match at the start, so this checks that the report begins
    // with the runtime error text.
    EXPECT_EQ(run.report.rfind("Runtime error 2 at ", 0), 0u) << run.report;
    EXPECT_EQ(Screen(machine), Picture(ScreenName::PlainScreen2));
    EXPECT_TRUE(machine.GetVector(0x1C) == before);
  }
  // A page length that is no number: the list stays on the screen.
  {
    dir_.Write(std::string(kIssueIndexName), "intro\r\n\x15\x1C\r\ntitle\r\nauthor\r\nabout\r\nlots\r\nEOS\r\n");
    Machine machine(TestConfig(dir_.path(), " /b"));
    ScriptHost host;
    std::string list;
    // The list screen is captured after the first Enter and before the second Enter opens the
    // entry whose length cannot be read.
    host.Press(keys::kEnter).Then([&](Machine& m) { list = Screen(m); }).Press(keys::kEnter);
    const Outcome run = Start(machine, host);
    EXPECT_EQ(run.code, 106);
    EXPECT_EQ(run.report.rfind("Runtime error 106 at ", 0), 0u) << run.report;
    // After error 106 the screen is still exactly the list captured before it.
    EXPECT_EQ(Screen(machine), list);
  }
}

}  // namespace
}  // namespace obelisk::reader::testing
