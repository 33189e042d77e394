// The console runtime, Ctrl-Break, the run-time error report, the exit
// chain and the heap.
#include <gtest/gtest.h>

#include <vector>

#include "helpers.h"

namespace obelisk {
namespace {

using testing::AttributeAt;
using testing::KeyHost;
using testing::ScreenText;
using testing::TestConfig;

// Init reads the attribute under the cursor at row 2, column 5 (0-based), which is byte
// (2*80+5)*2+1 of the text buffer. Of 0x9E it keeps 0x1E, dropping the blink bit 0x80.
// TextColor(4) sets the low nibble and TextBackground(2) the high one, giving 0x24. SetTextMode(3)
// then returns to 0x1E, the attribute taken at start-up.
TEST(Console, InitTakesTheAttributeUnderTheCursorWithoutBlink) {
  Machine m(TestConfig());
  m.video_bios().SetCursorPosition(0, 2, 5);
  m.vga().text()[(2 * 80 + 5) * 2 + 1] = 0x9E;
  m.console().Init();
  EXPECT_EQ(m.console().text_attr(), 0x1E);
  EXPECT_EQ(m.console().normal_attr(), 0x1E);
  m.console().TextColor(4);
  m.console().TextBackground(2);
  EXPECT_EQ(m.console().text_attr(), 0x24);
  m.console().SetTextMode(3);
  EXPECT_EQ(m.console().text_attr(), 0x1E) << "a text mode set brings the start-up attribute back";
}

// Mode 0x100 is a VESA graphics mode, so the BIOS data byte at 40:49 holds a mode above 7. Init
// switches back to text mode 3 and starts from attribute 0x07.
TEST(Console, InitLeavesAGraphicsModeForTextMode3) {
  Machine m(TestConfig());
  m.video_bios().VesaSetMode(0x100);
  EXPECT_GT(m.memory().Peek8(0x40, 0x49), 7);
  m.console().Init();
  EXPECT_FALSE(m.vga().graphics());
  EXPECT_EQ(m.memory().Peek8(0x40, 0x49), 3);
  EXPECT_EQ(m.console().text_attr(), 0x07);
}

// "abcd" written from column 78 fills columns 78 to 80 and wraps "d" to row 2, leaving the cursor
// at (2,2). The hardware cursor address is then 1*80+1 = 81, counted from 0.
TEST(Console, WritesAtTheCursorWrapsAndScrolls) {
  Machine m(TestConfig());
  Console& con = m.console();
  con.Init();
  con.set_text_attr(0x1F);
  con.GotoXY(78, 1);
  con.Write("abcd");
  EXPECT_EQ(ScreenText(m, 78, 1, 3), "abc");
  EXPECT_EQ(ScreenText(m, 1, 2, 1), "d");
  EXPECT_EQ(AttributeAt(m, 1, 2), 0x1F);
  EXPECT_EQ(con.WhereX(), 2);
  EXPECT_EQ(con.WhereY(), 2);
  EXPECT_EQ(m.vga().CursorAddress(), 81) << "the hardware cursor follows";

  // A line break on row 25 scrolls everything up one row, so "last" moves to row 24 and the "d"
  // that was on row 2 moves to row 1.
  con.GotoXY(1, 25);
  con.Write("last");
  con.WriteLine();
  EXPECT_EQ(ScreenText(m, 1, 24, 4), "last") << "the screen scrolled up one line";
  EXPECT_EQ(AttributeAt(m, 1, 25), 0x1F) << "the new line is blank in the current attribute";
  EXPECT_EQ(ScreenText(m, 1, 1, 1), "d");
  EXPECT_EQ(con.WhereY(), 25);
  EXPECT_EQ(con.WhereX(), 1);

  // GotoXY ignores any column outside 1..80 or row outside 1..25, so the cursor stays at (10,5).
  con.GotoXY(10, 5);
  con.GotoXY(0, 3);   // outside the screen: ignored
  con.GotoXY(81, 3);
  con.GotoXY(5, 26);
  EXPECT_EQ(con.WhereX(), 10);
  EXPECT_EQ(con.WhereY(), 5);

  // "\b" steps back over "y" so "Z" overwrites it, and "\r" returns to column 1, where "Q" lands.
  con.Write("xy\bZ\rQ\a");
  EXPECT_EQ(ScreenText(m, 10, 5, 2), "xZ");
  EXPECT_EQ(ScreenText(m, 1, 5, 1), "Q");
  con.GotoXY(1, 6);
  // The width pads on the left: -42 in 6 gives "   -42". WriteNumber(7) with no width adds just
  // "7".
  con.WriteNumber(-42, 6);
  con.WriteNumber(7);
  EXPECT_EQ(ScreenText(m, 1, 6, 7), "   -427");
}

// TextBackground(1) on the start-up 0x07 gives 0x17. ClearScreen fills every cell with spaces in
// that attribute, checked here at the last cell, and puts the cursor back at (1,1).
TEST(Console, ClearScreenUsesTheCurrentAttribute) {
  Machine m(TestConfig());
  m.console().Init();
  m.console().TextBackground(1);
  m.console().GotoXY(40, 12);
  m.console().ClearScreen();
  EXPECT_EQ(AttributeAt(m, 80, 25), 0x17);
  EXPECT_EQ(ScreenText(m, 1, 1, 80), std::string(80, ' '));
  EXPECT_EQ(m.console().WhereX(), 1);
  EXPECT_EQ(m.console().WhereY(), 1);
}

// keys::kUp is an extended key, so ReadKey first returns 0 and holds the scan code 72 for the next
// call. 0x1E61 is scan code 1Eh with 'a'. The held code survives the DOS flush, and KeyPressed
// reports it. waits is 2 because the host supplied one keystroke for each buffer read.
TEST(Console, ExtendedKeysArriveAsZeroThenScanCode) {
  Machine m(TestConfig());
  KeyHost host;
  m.SetHost(&host);
  host.Type(keys::kUp);
  host.Type(0x1E61);
  Console& con = m.console();
  EXPECT_EQ(con.ReadKey(), 0);
  // A DOS keyboard flush between the two reads leaves the scan code.
  m.dos().FlushKeyboardAndCheck();
  EXPECT_TRUE(con.KeyPressed());
  EXPECT_EQ(con.ReadKey(), 72);
  EXPECT_FALSE(con.KeyPressed());
  EXPECT_EQ(con.ReadKey(), 'a');
  EXPECT_EQ(host.waits, 2);
  EXPECT_EQ(Console::UpCase('q'), 'Q');
  EXPECT_EQ(Console::UpCase('{'), '{');
  EXPECT_EQ(Console::UpCase('\x84'), '\x84');
}

// Delay(1000) advances virtual time by exactly 1000 ms, and the timer tick count rises by the 18
// ticks that fall in that second.
TEST(Console, DelayLetsTimePassWithInterruptsOn) {
  Machine m(TestConfig());
  m.console().Delay(1000);
  EXPECT_EQ(m.Now(), TicksFromMs(1000));
  EXPECT_EQ(m.bios().TickCount(), 18u);
}

// The results are fixed by the seed: seed 0 gives 0, 3, 86 for three draws below 100. A range of 0
// yields 0.
TEST(Console, RandomIsTheLinearCongruentialSequence) {
  Machine m(TestConfig());
  Console& con = m.console();
  con.SetRandSeed(0);
  std::vector<std::uint16_t> got;
  for (const std::uint16_t n : std::vector<std::uint16_t>{100, 100, 100, 6, 65535, 1}) got.push_back(con.Random(n));
  EXPECT_EQ(got, (std::vector<std::uint16_t>{0, 3, 86, 1, 17885, 0}));
  con.SetRandSeed(0x12345678);
  got.clear();
  for (int i = 0; i < 5; ++i) got.push_back(con.Random(1000));
  EXPECT_EQ(got, (std::vector<std::uint16_t>{794, 476, 850, 946, 898}));
  EXPECT_EQ(con.Random(0), 0);

  // Randomize: CX:DX of the DOS time, 12:34:56.00 here.
  m.dos().SetTime(12, 34, 56, 0);
  // Randomize puts CX in the seed's high word and DX in its low word. At 12:34:56.00, CX holds
  // 0x0C (12) and 0x22 (34), and DX holds 0x38 (56) and the hundredths, giving 0x0C2238xx. The low
  // byte grows with any time that has passed.
  con.Randomize();
  EXPECT_EQ(con.rand_seed() & 0xFFFFFF00u, 0x0C223800u);
  EXPECT_LT(con.rand_seed() & 0xFF, 6u) << "the time has moved on by at most a tick";
}

// --- Ctrl-Break ---------------------------------------------------------------------

TEST(CtrlBreak, AtAKeyReadWritesCaretCAndEndsWith255) {
  // At the first key wait the host queues a key, a Ctrl-Break and one more key. The ReadKey then
  // acts on the break: it writes ^C and a line break, empties the whole buffer, runs exit_proc
  // once and ends the program with code 255.
  Machine m(TestConfig());
  KeyHost host;
  host.Then([](Machine& mm) {
    mm.bios().PressKey(0x1E61);
    mm.bios().PressCtrlBreak();
    mm.bios().PressKey(0x3062);  // typed after the break: emptied too
  });
  m.SetHost(&host);
  std::vector<std::string> exits;
  // Run returns the program's exit code, so the push of "not reached" must never run.
  const int code = m.Run([&](Machine& mm) {
    mm.runtime().exit_proc = [&] { exits.push_back("tick hook removed"); };
    mm.console().Write("Menu");
    mm.console().ReadKey();
    exits.push_back("not reached");
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(m.exit_code(), 255);
  EXPECT_EQ(exits, (std::vector<std::string>{"tick hook removed"}));
  EXPECT_EQ(ScreenText(m, 1, 1, 6), "Menu^C");
  EXPECT_EQ(m.video_bios().GetCursor(0).row, 1) << "a line break follows ^C";
  EXPECT_EQ(m.video_bios().GetCursor(0).column, 0);
  EXPECT_TRUE(m.keyboard().empty());
}

// PressCtrlBreak only marks the break as pending, and Delay leaves it alone, so the body goes on
// running. The next Write acts on it: it writes "^C" in place of "two" and ends with 255.
TEST(CtrlBreak, NotedByTheHandlerActedOnAtTheNextOutput) {
  Machine m(TestConfig());
  bool after_break = false;
  const int code = m.Run([&](Machine& mm) {
    mm.console().Write("one ");
    mm.bios().PressCtrlBreak();  // the keyboard interrupt runs the 1Bh handler
    EXPECT_TRUE(mm.console().break_pending());
    mm.console().Delay(50);      // waits do not look at it
    after_break = true;
    mm.console().Write("two");
  });
  EXPECT_TRUE(after_break);
  EXPECT_EQ(code, 255);
  EXPECT_EQ(ScreenText(m, 1, 1, 6), "one ^C");
}

// KeyPressed also acts on a pending break, so this otherwise endless loop ends by the program
// ending.
TEST(CtrlBreak, KeyPressedActsOnIt) {
  Machine m(TestConfig());
  const int code = m.Run([](Machine& mm) {
    mm.bios().PressCtrlBreak();
    while (!mm.console().KeyPressed()) {
    }
  });
  EXPECT_EQ(code, 255);
}

// --- Run-time layer -------------------------------------------------------------------

TEST(Runtime, ErrorReportEndsTheProgramAndLeavesTheScreen) {
  // RunError sends "Runtime error N at SSSS:OOOO." with the address in hex to the report sink. It
  // runs the exit procedure, ends with the error number as the exit code and does not touch the
  // screen.
  Machine m(TestConfig());
  std::string report;
  m.runtime().SetReportSink([&](std::string_view text) { report += text; });
  bool exit_proc_ran = false;
  std::array<std::uint8_t, Vga::kTextBytes> screen_before{};
  const int code = m.Run([&](Machine& mm) {
    mm.runtime().exit_proc = [&] { exit_proc_ran = true; };
    mm.console().Write("Reading the index");
    screen_before = mm.vga().text();
    mm.runtime().RunError(106, CodeAddress{0x1A2B, 0x00C4});
  });
  EXPECT_EQ(code, 106);
  EXPECT_EQ(report, "Runtime error 106 at 1A2B:00C4.\n");
  EXPECT_TRUE(exit_proc_ran);
  EXPECT_TRUE(m.vga().text() == screen_before);
}

// An end of 0 lets the body return normally, giving exit code 0. The others call Halt with that
// code.
TEST(Runtime, ExitChainRunsLastLinkedFirstOnEveryEnd) {
  for (const int end : {0, 3, 255}) {
    SCOPED_TRACE(end);
    Machine m(TestConfig());
    std::vector<std::string> order;
    const int code = m.Run([&](Machine& mm) {
      Runtime& rt = mm.runtime();
      // Each module links itself in, remembering the procedure before it,
      // and puts that one back when it runs.
      auto link = [&rt, &order](std::string name) {
        // Each link saves the procedure it replaces and puts it back when it runs. That lets
        // "first" run after "second", and the test expects both to see the final exit code.
        Runtime::ExitProc previous = rt.exit_proc;
        rt.exit_proc = [&rt, &order, name, previous] {
          rt.exit_proc = previous;
          order.push_back(name + " sees exit code " + std::to_string(rt.exit_code()));
        };
      };
      link("first");
      link("second");
      if (end != 0) rt.Halt(end);
    });
    EXPECT_EQ(code, end);
    const std::string tail = " sees exit code " + std::to_string(end);
    EXPECT_EQ(order, (std::vector<std::string>{"second" + tail, "first" + tail}));
  }
}

// Halt(9) is called from inside the 1Ch user tick handler, and the once flag keeps it from halting
// a second time. The exit procedure's Delay(200), about 3.6 ticks, must still see at least 3
// ticks, so the timer has to keep running after a halt from inside its handler.
TEST(Runtime, HaltInsideATimerHandlerLeavesTheTimerRunningForTheExitChain) {
  Machine m(TestConfig());
  std::uint32_t ticks_seen_by_exit_proc = 0;
  const int code = m.Run([&](Machine& mm) {
    mm.runtime().exit_proc = [&] {
      const std::uint32_t before = mm.bios().TickCount();
      mm.console().Delay(200);
      ticks_seen_by_exit_proc = mm.bios().TickCount() - before;
    };
    // The user tick ends the program once, before the timer handler could
    // acknowledge the interrupt controller.
    mm.SetVector(0x1C, InterruptVector([&mm, once = true]() mutable {
      if (!once) return;
      once = false;
      mm.runtime().Halt(9);
    }));
    mm.console().Delay(100);
  });
  EXPECT_EQ(code, 9);
  EXPECT_GE(ticks_seen_by_exit_proc, 3u);
}

// With no processor class set in the configuration, the runtime reports k386.
TEST(Runtime, ProcessorClassComesFromTheConfiguration) {
  MachineConfig config = TestConfig();
  config.cpu = CpuClass::k286;
  Machine m(config);
  EXPECT_EQ(m.runtime().cpu(), CpuClass::k286);
  EXPECT_EQ(Machine(TestConfig()).runtime().cpu(), CpuClass::k386);
}

// The heap holds 1000 bytes. Requests for 0 bytes or for more than what is free give null, so
// after 600 bytes a request for 401 fails and one for 400 succeeds. Free needs the exact pointer
// and size of a live block: a second free or a wrong size throws invalid_argument, and a null
// pointer is ignored.
TEST(Heap, RequestsThatCannotBeMetYieldNoBlock) {
  Heap heap(1000);
  EXPECT_EQ(heap.Get(0), nullptr);
  EXPECT_EQ(heap.Get(1001), nullptr);
  std::uint8_t* a = heap.Get(600);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[599], 0);
  EXPECT_EQ(heap.Get(401), nullptr);
  std::uint8_t* b = heap.Get(400);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(heap.free_bytes(), 0u);
  EXPECT_EQ(heap.blocks(), 2u);
  heap.Free(a, 600);
  EXPECT_EQ(heap.blocks(), 1u);
  EXPECT_EQ(heap.free_bytes(), 600u);
  EXPECT_THROW(heap.Free(a, 600), std::invalid_argument);
  EXPECT_THROW(heap.Free(b, 399), std::invalid_argument);
  heap.Free(nullptr, 10);
  heap.Free(b, 400);
  EXPECT_EQ(heap.blocks(), 0u);
  EXPECT_EQ(heap.free_bytes(), 1000u);
}

}  // namespace
}  // namespace obelisk
