// The VGA's registers as port sequences leave them, its memory windows and
// the timing of the input status register.
#include <gtest/gtest.h>

#include <vector>

#include "helpers.h"
#include "platform/frame.h"
#include "platform/render.h"

namespace obelisk {
namespace {

using testing::TestConfig;

// One port access: a write, or a read with the value it must give.
struct PortOp {
  // kOut16 is a single Out16 access: for the CRTC pair, the index goes in the low byte and the
  // data in the high byte. For kIn, value is the byte the read must return. Play compares it, and
  // the read advances machine time just as a real read does.
  enum Kind { kOut, kIn, kOut16 } kind;
  std::uint16_t port;
  std::uint16_t value;
};

// Runs the ops in order on one machine, so each op sees the registers as earlier ops left them. A
// mismatched read is only an EXPECT failure, so playback goes on and later mismatches are reported
// too.
void Play(Machine& m, const std::vector<PortOp>& ops) {
  for (const PortOp& op : ops) {
    switch (op.kind) {
      case PortOp::kOut: m.Out(op.port, static_cast<std::uint8_t>(op.value)); break;
      case PortOp::kOut16: m.Out16(op.port, op.value); break;
      case PortOp::kIn:
        EXPECT_EQ(m.In(op.port), op.value) << "reading port " << std::hex << op.port;
        break;
    }
  }
}

// Short aliases keep the case tables on a few lines.
constexpr auto W = PortOp::kOut;
constexpr auto R = PortOp::kIn;
constexpr auto W16 = PortOp::kOut16;

// entries lists only the DAC registers a case checks. Every other register keeps its power-on
// colour because each case gets its own machine.
struct DacCase {
  const char* name;
  std::vector<PortOp> ops;
  std::vector<std::pair<std::uint8_t, DacColour>> entries;  // what the DAC holds after
};

// In "components keep 6 bits", only the low six bits are kept: FFh becomes 63, 40h becomes 0 and
// 7Fh becomes 63. In the third-write case, entry 7 still holds the power-on {42,42,42}, because
// writing 3C8h again dropped the half-written triplet. In the read case, after entry 1's blue the
// next read is entry 2's red, so the read index steps on after every third component.
TEST(VgaDac, PortSequencesLeaveTheRegisters) {
  const std::vector<DacCase> cases = {
      {"one entry", {{W, 0x3C8, 5}, {W, 0x3C9, 10}, {W, 0x3C9, 20}, {W, 0x3C9, 30}, {R, 0x3C8, 6}},
       {{5, {10, 20, 30}}}},
      {"the index streams on and wraps",
       {{W, 0x3C8, 255}, {W, 0x3C9, 1}, {W, 0x3C9, 2}, {W, 0x3C9, 3}, {W, 0x3C9, 4}, {W, 0x3C9, 5}, {W, 0x3C9, 6}},
       {{255, {1, 2, 3}}, {0, {4, 5, 6}}}},
      {"components keep 6 bits", {{W, 0x3C8, 9}, {W, 0x3C9, 0xFF}, {W, 0x3C9, 0x40}, {W, 0x3C9, 0x7F}},
       {{9, {63, 0, 63}}}},
      {"a register takes its colour only at the third write",
       {{W, 0x3C8, 7}, {W, 0x3C9, 1}, {W, 0x3C8, 8}, {W, 0x3C9, 4}, {W, 0x3C9, 5}, {W, 0x3C9, 6}},
       {{7, {42, 42, 42}}, {8, {4, 5, 6}}}},
      {"reads through 3C7h step through red, green, blue and on",
       {{W, 0x3C7, 1}, {R, 0x3C7, 3}, {R, 0x3C9, 0}, {R, 0x3C9, 0}, {R, 0x3C9, 42}, {R, 0x3C9, 0}, {R, 0x3C9, 42},
        {W, 0x3C8, 3}, {R, 0x3C7, 0}},
       {{1, {0, 0, 42}}}},
      {"read then write back the same entry",
       {{W, 0x3C7, 20}, {R, 0x3C9, 42}, {R, 0x3C9, 21}, {R, 0x3C9, 0}, {W, 0x3C8, 20}, {W, 0x3C9, 0}, {W, 0x3C9, 0},
        {W, 0x3C9, 32}},
       {{20, {0, 0, 32}}}},
  };
  // A fresh machine per case stops one case's index or triplet state from leaking into the next.
  for (const DacCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(TestConfig());
    Play(m, c.ops);
    for (const auto& [index, colour] : c.entries) {
      // The components are printed as int because uint8_t would stream as characters.
      const DacColour got = m.vga().dac(index);
      EXPECT_EQ(got, colour) << "entry " << int(index) << " is " << int(got.r) << "," << int(got.g) << ","
                             << int(got.b);
    }
  }
}

// Start address is CRTC 0Ch (high byte) joined with 0Dh (low byte): 0Fh and A0h give 0FA0h.
TEST(VgaCrtc, IndexDataAndDecodedFields) {
  Machine m(TestConfig());
  Vga& vga = m.vga();
  // Power-on mode 3: no split, start 0, 16-line characters.
  EXPECT_EQ(vga.LineCompare(), 0x3FF);
  EXPECT_EQ(vga.MaxScanLine(), 15);
  EXPECT_EQ(vga.StartAddress(), 0);

  Play(m, {{W, 0x3D4, 0x0D}, {W, 0x3D5, 0xA0}, {W, 0x3D4, 0x0C}, {W, 0x3D5, 0x0F}, {R, 0x3D5, 0x0F}});
  EXPECT_EQ(vga.StartAddress(), 0x0FA0);

  // One 16-bit write: index in the low byte, value in the high byte.
  Play(m, {{W16, 0x3D4, 0x070C}, {W16, 0x3D4, 0xD00D}, {W16, 0x3D4, 0x0508}});
  EXPECT_EQ(vga.StartAddress(), 0x07D0);
  EXPECT_EQ(vga.PresetRowScan(), 5);

  // Line compare 400 as split-screen code writes it: 18h, then bit 8 into
  // 07h bit 4 and bit 9 into 09h bit 6 by read-modify-write.
  const std::uint16_t line = 400;
  // 400 is 190h: the low byte 90h goes to 18h, bit 8 (1) to 07h bit 4 and bit 9 (0) to 09h bit 6.
  // Read-modify-write keeps the other bits of 07h and 09h, which is why MaxScanLine still reads
  // 15.
  m.Out(0x3D4, 0x18);
  m.Out(0x3D5, static_cast<std::uint8_t>(line));
  m.Out(0x3D4, 0x07);
  const std::uint8_t overflow = m.In(0x3D5);
  m.Out(0x3D5, static_cast<std::uint8_t>((overflow & ~0x10) | ((line >> 8) & 1) << 4));
  m.Out(0x3D4, 0x09);
  const std::uint8_t max_scan = m.In(0x3D5);
  m.Out(0x3D5, static_cast<std::uint8_t>((max_scan & ~0x40) | ((line >> 9) & 1) << 6));
  EXPECT_EQ(vga.crtc(0x18), 0x90);
  EXPECT_EQ(vga.crtc(0x07) & 0x10, 0x10);
  EXPECT_EQ(vga.crtc(0x09) & 0x40, 0);
  EXPECT_EQ(vga.LineCompare(), 400);
  EXPECT_EQ(vga.MaxScanLine(), 15);

  // Line compare 0 clears all three parts.
  Play(m, {{W16, 0x3D4, 0x0018}, {W, 0x3D4, 0x07}, {W, 0x3D5, 0x0F}, {W, 0x3D4, 0x09}, {W, 0x3D5, 0x0F}});
  EXPECT_EQ(vga.LineCompare(), 0);
}

// At power-on 11h bit 7 is set. The write to 00h is dropped (it stays 5Fh), and of the 00h written
// to 07h only bit 4 lands, leaving 0Fh. Writing 0Eh to 11h clears bit 7, and the next write to 00h
// takes effect.
TEST(VgaCrtc, ProtectBitGuardsTimingRegistersButNotLineCompareBit8) {
  Machine m(TestConfig());
  Play(m, {{W, 0x3D4, 0x00}, {W, 0x3D5, 0x12}, {W, 0x3D4, 0x07}, {W, 0x3D5, 0x00}});
  EXPECT_EQ(m.vga().crtc(0x00), 0x5F);
  EXPECT_EQ(m.vga().crtc(0x07), 0x0F);  // only bit 4 went through
  // Clearing 11h bit 7 lifts the protection.
  Play(m, {{W, 0x3D4, 0x11}, {W, 0x3D5, 0x0E}, {W, 0x3D4, 0x00}, {W, 0x3D5, 0x12}});
  EXPECT_EQ(m.vga().crtc(0x00), 0x12);
}

// The glyph-loading sequence: plane 2 opened at A000h, written, closed.
TEST(VgaFontPlane, SequencerAndGraphicsControllerRouteA000ToPlane2AndBack) {
  Machine m(TestConfig());
  Memory& mem = m.memory();
  // Glyphs lie 32 bytes apart in the font plane, so this is the first row of glyph 228.
  const std::uint16_t glyph = 228 * 32;
  mem.Write8(0xA000, glyph, 0x55);
  EXPECT_NE(m.vga().font_plane()[glyph], 0x55) << "closed: A000h writes go nowhere";

  // The sequence sets sequencer 4, graphics read map 2, graphics modes 5 and 6 (06h=04h maps
  // A000h), then the plane-2 map mask.
  Play(m, {{W, 0x3C4, 4}, {W, 0x3C5, 0x07}, {W, 0x3CE, 4}, {W, 0x3CF, 0x02}, {W, 0x3CE, 5}, {W, 0x3CF, 0x00},
           {W, 0x3CE, 6}, {W, 0x3CF, 0x04}, {W, 0x3C4, 2}, {W, 0x3C5, 0x04}});
  EXPECT_TRUE(m.vga().WindowRoutesToFont());
  EXPECT_FALSE(m.vga().TextMapped());
  // Only 16 rows are written: one 16-line glyph.
  for (std::uint16_t k = 0; k < 16; ++k) mem.Write8(0xA000, static_cast<std::uint16_t>(glyph + k), 0xF7);
  EXPECT_EQ(mem.Read8(0xA000, glyph + 3), 0xF7) << "read map 2 reads the plane back";
  // Reads of an unmapped window return FFh, as an undriven bus does.
  EXPECT_EQ(mem.Read8(0xB800, 0), 0xFF) << "text memory is off the bus meanwhile";

  // This sequence restores the text-mode values; the glyph bytes written meanwhile stay in the
  // font plane.
  Play(m, {{W, 0x3C4, 2}, {W, 0x3C5, 0x03}, {W, 0x3C4, 4}, {W, 0x3C5, 0x03}, {W, 0x3CE, 4}, {W, 0x3CF, 0x00},
           {W, 0x3CE, 5}, {W, 0x3CF, 0x10}, {W, 0x3CE, 6}, {W, 0x3CF, 0x0E}});
  EXPECT_FALSE(m.vga().WindowRoutesToFont());
  EXPECT_TRUE(m.vga().TextMapped());
  for (int k = 0; k < 16; ++k) EXPECT_EQ(m.vga().font_plane()[glyph + k], 0xF7);
  // Once closed, A000h writes no longer reach the plane.
  mem.Write8(0xA000, glyph, 0x00);
  EXPECT_EQ(m.vga().font_plane()[glyph], 0xF7);
  mem.Write8(0xB800, 0, 'Q');
  EXPECT_EQ(m.vga().text()[0], 'Q');

  // Map select 1 (sequencer 3 = 01h) shows in the snapshot.
  Play(m, {{W, 0x3C4, 3}, {W, 0x3C5, 0x01}});
  EXPECT_EQ(m.vga().Snapshot().char_map_select, 1);
}

// The byte at 0x449 in conventional memory is the BIOS mode byte at 0040:0049. Setting it to 7
// makes the B000h window show the same text memory that B800h writes to.
TEST(VgaMemory, MonochromeWindowOnlyInMode7) {
  Machine m(TestConfig());
  m.memory().Write8(0xB800, 10, 'c');
  EXPECT_EQ(m.memory().Read8(0xB000, 10), 0xFF);
  m.memory().conventional()[0x449] = 7;
  EXPECT_EQ(m.memory().Read8(0xB000, 10), 'c');
  // The colour window spans 64 KiB: B800:FFFF is its last byte.
  m.memory().Write8(0xB800, 0xFFFF, 0x5A);
  EXPECT_EQ(m.vga().text()[0xFFFF], 0x5A);
}

// Bit 3 of the status is vertical retrace and bit 0 is blanking: 09h during the sync, 01h just
// after it, 00h at the next frame's start.
TEST(VgaTiming, InputStatusFollowsTheBeam) {
  Machine m(TestConfig());
  Vga& vga = m.vga();
  // 70.086 frames a second.
  EXPECT_EQ(DisplayTiming::FrameAt(kTimerInputHz), 70u);
  EXPECT_EQ(DisplayTiming::FrameAt(100 * Ticks{kTimerInputHz}), 7008u);
  for (std::uint64_t frame : {0ull, 1ull, 69ull, 12345ull}) {
    SCOPED_TRACE(frame);
    const Ticks start = DisplayTiming::RetraceStart(frame), end = DisplayTiming::RetraceEnd(frame);
    EXPECT_EQ(vga.InputStatus(start - 1) & 0x08, 0);
    EXPECT_EQ(vga.InputStatus(start), 0x09);
    EXPECT_EQ(vga.InputStatus(end - 1), 0x09);
    EXPECT_EQ(vga.InputStatus(end), 0x01);  // still blanking after the sync
    EXPECT_EQ(vga.InputStatus(DisplayTiming::FrameStart(frame + 1)), 0x00);
    // Two lines of 800 dots at 25.175 MHz: 75 or 76 ticks.
    EXPECT_NEAR(static_cast<double>(end - start), 1600.0 * kTimerInputHz / 25175000.0, 1.0);
  }
  // Horizontal blanking during the visible lines: 160 of every 800 dots.
  int blank = 0;
  // Sums bit 0 over 3000 ticks from frame 3's first visible line. 160/800 gives the expected 0.2.
  const Ticks line0 = DisplayTiming::FrameStart(3);
  for (Ticks t = line0; t < line0 + 3000; ++t) blank += vga.InputStatus(t) & 1;
  EXPECT_NEAR(blank / 3000.0, 0.2, 0.01);
}

// The constant-time poll must stop exactly where a loop of reads would,
// also with interrupt handlers taking time between the reads.
TEST(VgaTiming, PollPortUntilEqualsAPlainLoopOfReads) {
  // The last expectation, 08h under mask 09h, never occurs because retrace always shows as 09h.
  // PollPortUntil throws logic_error there instead of spinning.
  struct Poll {
    std::uint16_t port;
    std::uint8_t mask, expected;
  };
  const std::vector<Poll> polls = {{0x3DA, 0x08, 0x08}, {0x3DA, 0x08, 0x00}, {0x3DA, 0x01, 0x00},
                                   {0x3DA, 0x01, 0x01}, {0x3BA, 0x09, 0x09}, {0x3DA, 0x09, 0x01},
                                   {0x3DA, 0x08, 0x08}, {0x3DA, 0x08, 0x08}, {0x3DA, 0x08, 0x00}};
  // 4Ah then 21h is divisor 214Ah (8522, about 140 Hz). The handler spends 300 ticks before its
  // EOI, so interrupts steal time between polls.
  auto setup = [](Machine& m) {
    // A 140 Hz timer whose handler runs 300 ticks before acknowledging.
    m.SetVector(8, InterruptVector([&m] {
      m.Advance(300);
      m.Out(0x20, 0x20);
    }));
    InterruptsOff off(m);
    m.Out(0x43, 0x36);
    m.Out(0x40, 0x4A);
    m.Out(0x40, 0x21);
  };
  // fast uses PollPortUntil and slow loops on In, whose reads each cost kPortAccessTicks. Both
  // start identical and get the same pauses.
  Machine fast(TestConfig()), slow(TestConfig());
  setup(fast);
  setup(slow);
  Ticks pause = 7;
  for (int round = 0; round < 40; ++round) {
    for (const Poll& p : polls) {
      // A fixed multiply-and-modulo sequence gives gaps below 20011 ticks (the first is 15411),
      // landing polls at many beam phases while staying reproducible.
      pause = pause * 7919 % 20011;
      fast.Advance(pause);
      slow.Advance(pause);
      const std::uint8_t got = fast.PollPortUntil(p.port, p.mask, p.expected);
      std::uint8_t want;
      do {
        want = slow.In(p.port);
      } while ((want & p.mask) != p.expected);
      // ASSERT stops at the first divergence, so later rounds don't repeat the failure.
      ASSERT_EQ(got, want);
      ASSERT_EQ(fast.Now(), slow.Now()) << "round " << round;
    }
  }
  EXPECT_THROW(fast.PollPortUntil(0x3DA, 0x09, 0x08), std::logic_error);
}

TEST(VgaModes, TextAndGraphicsPalettes) {
  Machine m(TestConfig());
  Vga& vga = m.vga();
  const std::vector<std::pair<int, DacColour>> text = {
      {0, {0, 0, 0}}, {1, {0, 0, 42}}, {7, {42, 42, 42}}, {20, {42, 21, 0}}, {56, {21, 21, 21}}, {63, {63, 63, 63}}};
  for (const auto& [i, c] : text) EXPECT_EQ(vga.dac(static_cast<std::uint8_t>(i)), c) << i;
  // The attribute palette maps the 16 text colours to DAC entries: colour 6 uses entry 20, and
  // colours 8–15 use entries 56–63.
  const std::array<std::uint8_t, 16> attributes = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  EXPECT_EQ(vga.attribute_palette(), attributes);

  // 004Fh is the VESA success code; the DAC then holds the graphics palette checked below.
  ASSERT_EQ(m.video_bios().VesaSetMode(0x100), 0x004F);
  const std::vector<std::pair<int, DacColour>> graphics = {
      {3, {0, 42, 42}},    {6, {42, 21, 0}},    {15, {63, 63, 63}}, {16, {0, 0, 0}},    {31, {63, 63, 63}},
      {32, {0, 0, 63}},    {36, {63, 0, 63}},   {40, {63, 0, 0}},   {44, {63, 63, 0}},  {48, {0, 63, 0}},
      {52, {0, 63, 63}},   {55, {0, 16, 63}},   {104, {0, 0, 28}},  {176, {0, 0, 16}},  {247, {11, 12, 16}},
      {248, {0, 0, 0}},    {255, {0, 0, 0}}};
  for (const auto& [i, c] : graphics) EXPECT_EQ(vga.dac(static_cast<std::uint8_t>(i)), c) << i;
}

TEST(VgaSnapshot, CopiesWhatTheRendererNeeds) {
  Machine m(TestConfig());
  m.memory().Write8(0xB800, 0, 'A');
  // Writes 50h to CRTC 0Ch, making the start address 5000h.
  m.Out16(0x3D4, 0x500C);
  // The emulated start is 2Dh. The snapshot reports its bit 5 as cursor_disabled and the remaining
  // 0Dh as cursor_start.
  m.video_bios().SetCursorShape(0x26, 0x07);
  // The machine starts at time 0, so advancing by FrameStart(5) reaches frame 5.
  m.Advance(DisplayTiming::FrameStart(5));
  const Frame f = m.vga().Snapshot();
  EXPECT_FALSE(f.graphics);
  EXPECT_EQ(f.text[0], 'A');
  EXPECT_EQ(f.start_address, 0x5000);
  EXPECT_TRUE(f.cursor_disabled);
  EXPECT_EQ(f.cursor_start, 0x0D);
  EXPECT_EQ(f.number, 5u);
  EXPECT_TRUE(f.blink_enabled);
  // Row 5 of glyph 'A' sits at 'A'*32+5 in the copied font.
  EXPECT_EQ(f.font['A' * 32 + 5], kDefaultFont['A'][5]);
  EXPECT_TRUE(f.framebuffer.empty());
}

}  // namespace
}  // namespace obelisk
