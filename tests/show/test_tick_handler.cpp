// The tick handler's VU meters, the caption fade, a Ctrl-Break noted while
// the handler writes, and the bar glyph in the font.
#include <gtest/gtest.h>

#include "platform/render.h"
#include "show/tick_handler.h"
#include "tests/show/fixture.h"
#include "video/palette.h"
#include "video/timing.h"

namespace obelisk::show::testing {
namespace {

constexpr std::uint8_t kBar = 228;
constexpr DacColour kMarker{1, 2, 3};
constexpr DacColour kBlue{0, 0, 32};
constexpr DacColour kLoud{0, 0, 45};

VoiceStatusTable Levels(std::array<std::uint8_t, 4> levels) {
  VoiceStatusTable table;
  for (std::size_t v = 0; v < 4; ++v) {
    table.bytes[2 + v * VoiceStatusTable::kRecordBytes + VoiceStatusTable::kLevelByte] = levels[v];
  }
  return table;
}

// Rows 15 and 16 filled with 'x' in white on red, so every cell the meters
// write shows.
void Scribble(Machine& m) {
  for (int row = 15; row <= 16; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const auto at = static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2);
      m.vga().text()[at] = 'x';
      m.vga().text()[at + 1] = 0x4F;
    }
  }
}

// What a meter's 18 cells hold for a bar of n, growing from `first` to the
// right or from first + 17 to the left.
std::string Meter(int n, bool grows_left) {
  std::string cells(18, ' ');
  for (int i = 0; i < n; ++i) cells[static_cast<std::size_t>(grows_left ? 17 - i : i)] = static_cast<char>(kBar);
  return cells;
}

// The cells on either side of each meter are left alone; when the console
// wrote on after the meters, the cells after the last one are not looked at.
void ExpectMeters(Machine& m, std::array<int, 4> bars, bool written_after = false) {
  struct Place {
    int row, first;
    bool grows_left;
  };
  const Place places[] = {{15, 17, false}, {15, 44, true}, {16, 16, false}, {16, 45, true}};
  for (std::size_t v = 0; v < 4; ++v) {
    const Place& p = places[v];
    EXPECT_EQ(ScreenText(m, p.first, p.row, 18), Meter(bars[v], p.grows_left)) << "voice " << v;
    for (int column = p.first; column < p.first + 18; ++column) EXPECT_EQ(AttributeAt(m, column, p.row), 0x01);
    EXPECT_EQ(CharacterAt(m, p.first - 1, p.row), 'x') << "voice " << v;
    if (!written_after || v != 3) {
      EXPECT_EQ(CharacterAt(m, p.first + 18, p.row), 'x') << "voice " << v;
    }
  }
}

TEST(VuMetersTest, LevelsGiveBarsAndTheLastVoiceDecidesEntryOne) {
  struct Case {
    std::array<std::uint8_t, 4> levels;
    std::array<int, 4> bars;
    DacColour entry1;
  };
  const Case cases[] = {
      {{0, 1, 2, 0}, {0, 0, 0, 0}, kBlue},
      {{3, 9, 5, 53}, {1, 3, 1, 17}, kBlue},
      {{54, 54, 54, 54}, {18, 18, 18, 18}, kMarker},
      {{55, 55, 55, 55}, {18, 18, 18, 18}, kMarker},
      {{56, 56, 56, 56}, {18, 18, 18, 18}, kMarker},
      {{57, 57, 57, 57}, {18, 18, 18, 18}, kLoud},
      {{64, 64, 64, 64}, {18, 18, 18, 18}, kLoud},
      {{64, 64, 64, 10}, {18, 18, 18, 3}, kBlue},
      // Exactly 18 cells keeps what the voice before it set.
      {{10, 64, 0, 55}, {3, 18, 0, 18}, kBlue},
      {{10, 0, 64, 55}, {3, 0, 18, 18}, kLoud},
  };
  IssueCopy issue;
  Machine machine(TestConfig(issue));
  ShowFixture fixture(machine);
  ScriptHost host;
  RunWith(machine, host, [&](Machine& m) {
    fixture.state->timing.DelayMs(1);  // calibrated in the main flow
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::PrintToString(c.levels));
      Scribble(m);
      fixture.state->palette.SetDacEntry(1, kMarker.r, kMarker.g, kMarker.b);
      DrawVuMeters(m, *fixture.tick, Levels(c.levels));
      ExpectMeters(m, c.bars);
      EXPECT_EQ(m.vga().dac(1), c.entry1);
      // Colour 11 on black is what the console keeps afterwards.
      EXPECT_EQ(m.console().text_attr(), 0x0B);
    }
  });
}

TEST(VuTickHandlerTest, CaptionFadeRunsOnceInsideTheTick) {
  IssueCopy issue;
  Machine machine(TestConfig(issue));
  ShowFixture fixture(machine);
  int passed_on = 0;
  fixture.tick->saved_tick_vector = InterruptVector([&passed_on] { ++passed_on; });
  ScriptHost host;
  RunWith(machine, host, [&](Machine& m) {
    fixture.state->timing.DelayMs(1);
    fixture.state->palette.SetDacEntry(1, 50, 50, 50);
    const std::string screen = Screen(m);
    StartTimedFade(*fixture.tick);
    const Ticks start = m.Now();
    VuTickHandler(m, *fixture.tick);
    const double ms = SecondsFromTicks(m.Now() - start) * 1000;
    // 100 steps of 5 ms while the main flow waits.
    EXPECT_GE(ms, 500.0);
    EXPECT_LT(ms, 510.0);
    EXPECT_EQ(m.vga().dac(1), (DacColour{0, 0, 0}));
    EXPECT_EQ(fixture.tick->FadePending, 0);
    EXPECT_EQ(passed_on, 1);
    EXPECT_EQ(Screen(m), screen);
    // The next tick fades nothing.
    fixture.state->palette.SetDacEntry(1, 50, 50, 50);
    VuTickHandler(m, *fixture.tick);
    EXPECT_EQ(m.vga().dac(1), (DacColour{50, 50, 50}));
    EXPECT_EQ(passed_on, 2);
  });
}

// Ctrl-Break while the handler draws: the handler finishes its tick, and the
// program ends at the main flow's next console output.
TEST(VuTickHandlerTest, CtrlBreakIsLeftToTheMainFlow) {
  struct Case {
    const char* when;
    bool during;
  };
  for (const Case c : {Case{"noted before the tick", false}, Case{"noted while the meters draw", true}}) {
    SCOPED_TRACE(c.when);
    IssueCopy issue;
    Machine machine(TestConfig(issue));
    ShowFixture fixture(machine);
    int passed_on = 0;
    fixture.tick->saved_tick_vector = InterruptVector([&passed_on] { ++passed_on; });
    ScriptHost host;
    bool handler_returned = false;
    bool pending_after = false;
    const int code = RunWith(machine, host, [&](Machine& m) {
      fixture.state->timing.DelayMs(1);
      Scribble(m);
      EnableVuMeters(*fixture.tick);
      if (c.during) {
        // Between the first and the second meter's 1 ms waits.
        m.Schedule(m.Now() + TicksFromMs(1) + TicksFromMs(1) / 2, [&m] { m.bios().PressCtrlBreak(); });
      } else {
        m.bios().PressCtrlBreak();
      }
      VuTickHandler(m, *fixture.tick);
      handler_returned = true;
      pending_after = m.console().break_pending();
      m.console().Write("main flow");
    });
    EXPECT_EQ(code, 255);
    EXPECT_TRUE(handler_returned);
    EXPECT_TRUE(pending_after);
    EXPECT_EQ(passed_on, 1);
    ExpectMeters(machine, {0, 0, 0, 0}, true);
    // The break's "^C" went where the meters left the cursor.
    EXPECT_EQ(ScreenText(machine, 63, 16, 2), "^C");
  }
}

TEST(VuGlyphTest, CharacterTakesTheGlyphForTheFontHeight) {
  struct Case {
    std::int16_t font_height;
    std::uint8_t char_map_select;  // sequencer register 3
    std::uint8_t video_mode;       // BIOS byte 0040:0049
    std::uint16_t base;            // where map B starts in plane 2
    std::uint8_t misc_after;       // graphics controller register 6 afterwards
  };
  const Case cases[] = {
      {16, 0x00, 3, 0, 0x0E},
      {13, 0x00, 3, 0, 0x0E},
      {20, 0x00, 3, 0, 0x0E},
      // Map n starts at (n & 3) x 16 KiB, plus 8 KiB for maps 4-7.
      {16, 0x01, 3, 16384, 0x0E},
      {16, 0x12, 3, 2 * 16384 + 8192, 0x0E},
      {16, 0x13, 3, 3 * 16384 + 8192, 0x0E},
      {16, 0x00, 7, 0, 0x08},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "height " << c.font_height << " select " << int{c.char_map_select}
                                      << " mode " << int{c.video_mode});
    IssueCopy issue;
    Machine machine(TestConfig(issue));
    TickState state;
    state.FontHeight = c.font_height;
    machine.Out16(0x3C4, static_cast<std::uint16_t>(0x03 | c.char_map_select << 8));
    machine.memory().conventional()[0x400 + bda::kVideoMode] = c.video_mode;
    const auto before = machine.vga().font_plane();
    machine.DisableInterrupts();
    LoadVuGlyph(machine, state);
    EXPECT_FALSE(machine.InterruptsEnabled());
    machine.EnableInterrupts();

    const auto& plane = machine.vga().font_plane();
    const std::size_t slot = c.base + std::size_t{228} * 32;
    for (std::size_t line = 0; line < 32; ++line) {
      const int from = 16 - c.font_height + static_cast<int>(line);
      std::uint8_t expected = before[slot + line];
      if (static_cast<int>(line) < c.font_height) expected = from >= 0 ? VuGlyph[static_cast<std::size_t>(from)] : 0;
      EXPECT_EQ(plane[slot + line], expected) << "scan line " << line;
    }
    EXPECT_EQ(plane[slot - 1], before[slot - 1]);
    // Text-mode access again.
    EXPECT_EQ(machine.vga().sequencer(2), 0x03);
    EXPECT_EQ(machine.vga().sequencer(4), 0x03);
    EXPECT_EQ(machine.vga().graphics_controller(4), 0x00);
    EXPECT_EQ(machine.vga().graphics_controller(5), 0x10);
    EXPECT_EQ(machine.vga().graphics_controller(6), c.misc_after);

    // The meters' cells (attribute 01h, so map B) show the bar as drawn:
    // one in the second row, clear of the cursor.
    if (c.font_height != 16 || c.video_mode != 3) continue;
    machine.memory().Write8(0xB800, 160, 228);
    machine.memory().Write8(0xB800, 161, 0x01);
    Image image;
    RenderFrame(machine.vga().Snapshot(), image);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const std::uint8_t* px = &image.rgb[(static_cast<std::size_t>(16 + y) * image.width + x) * 3];
        const bool lit = (px[0] | px[1] | px[2]) != 0;
        EXPECT_EQ(lit, (VuGlyph[static_cast<std::size_t>(y)] >> (7 - x) & 1) != 0) << "dot " << x << ", line " << y;
      }
    }
  }
}

TEST(VuGlyphTest, CharMapSelectBits) {
  struct Case {
    std::uint8_t r, map_a, map_b;
  };
  IssueCopy issue;
  Machine machine(TestConfig(issue));
  for (const Case c : {Case{0x00, 0, 0}, Case{0x01, 0, 1}, Case{0x04, 1, 0}, Case{0x13, 0, 7}, Case{0x2C, 7, 0},
                       Case{0x3F, 7, 7}}) {
    machine.Out16(0x3C4, static_cast<std::uint16_t>(0x03 | c.r << 8));
    EXPECT_EQ(ReadCharMapSelect(machine), std::make_pair(c.map_a, c.map_b)) << int{c.r};
  }
}

}  // namespace
}  // namespace obelisk::show::testing
