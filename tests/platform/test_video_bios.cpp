// Interrupt 10h: mode sets, the cursor, teletype output in text mode and
// in mode 100h, the VESA calls; and the machine's host hooks.
#include <gtest/gtest.h>

#include <vector>

#include "helpers.h"
#include "platform/render.h"

namespace obelisk {
namespace {

using testing::AttributeAt;
using testing::KeyHost;
using testing::ScreenText;
using testing::TestConfig;

// Each line below changes state that the mode set must put back: text, start address, line
// compare, DAC entry 1, a font glyph and the BIOS row count.
TEST(VideoBios, SetMode3ResetsWhatTheEffectsChanged) {
  Machine m(TestConfig());
  Vga& vga = m.vga();
  m.memory().Write8(0xB800, 3000, 'x');
  m.Out16(0x3D4, 0x0F0C);                   // start address
  m.Out16(0x3D4, 0x0018);                   // line compare low byte
  m.video_bios().SetDacRegister(1, 0, 0, 45);
  vga.font_plane()[228 * 32 + 6] = 0xF7;
  // 0040:0084 holds rows minus one, so 49 stands for 50 rows; SetMode(3) puts back 24.
  m.memory().conventional()[0x484] = 49;    // as if a 50-line mode ran

  m.video_bios().SetMode(3);
  EXPECT_EQ(vga.text()[3000], ' ');
  EXPECT_EQ(vga.text()[3001], 0x07);
  // Every cell becomes a space with attribute 07h, up to the window's last byte.
  EXPECT_EQ(vga.text()[0xFFFF], 0x07) << "all 64 KiB are blanked";
  EXPECT_EQ(vga.StartAddress(), 0);
  EXPECT_EQ(vga.LineCompare(), 0x3FF);
  EXPECT_EQ(vga.dac(1), (DacColour{0, 0, 42}));
  EXPECT_EQ(vga.font_plane()[228 * 32 + 6], kDefaultFont[228][6]);
  // Expected BIOS data: 80 columns at 4Ah, page size 1000h at 4Ch–4Dh, cursor shape 06h–07h at
  // 60h–61h, CRTC port 3D4h at 63h–64h, 24 at 84h and character height 16 at 85h.
  const std::vector<std::pair<std::uint16_t, std::uint8_t>> bios_bytes = {
      {0x49, 3}, {0x4A, 80}, {0x4B, 0}, {0x4C, 0x00}, {0x4D, 0x10}, {0x50, 0}, {0x51, 0}, {0x60, 0x07},
      {0x61, 0x06}, {0x62, 0}, {0x63, 0xD4}, {0x64, 0x03}, {0x84, 24}, {0x85, 16}, {0x86, 0}};
  for (const auto& [offset, value] : bios_bytes) {
    EXPECT_EQ(m.memory().Peek8(0x40, offset), value) << "0040:" << std::hex << offset;
  }
  // Bit 7 of the mode keeps text memory.
  m.memory().Write8(0xB800, 0, 'k');
  // 83h is mode 3 with bit 7 set, so the mode is set but text memory is not cleared.
  m.video_bios().SetMode(0x83);
  EXPECT_EQ(vga.text()[0], 'k');
}

TEST(VideoBios, CursorShapeEmulationAndPosition) {
  struct Case {
    std::uint8_t start, end;
    std::uint8_t crtc_start, crtc_end;
  };
  // Each case gives the shape passed in and the CRTC values expected. For example, 06h–07h becomes
  // 0Dh–0Eh, while 02h–03h, 0Dh–0Eh and 00h–0Fh are written as given. With 26h, bit 5 carries
  // through to 2Dh.
  const Case cases[] = {
      {0x06, 0x07, 0x0D, 0x0E}, {0x05, 0x06, 0x0C, 0x0D}, {0x26, 0x07, 0x2D, 0x0E},
      {0x00, 0x07, 0x00, 0x0E}, {0x02, 0x03, 0x02, 0x03}, {0x0D, 0x0E, 0x0D, 0x0E},
      {0x00, 0x0F, 0x00, 0x0F}, {0x20, 0x00, 0x20, 0x00},
  };
  Machine m(TestConfig());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.end));
    m.video_bios().SetCursorShape(c.start, c.end);
    EXPECT_EQ(m.vga().crtc(0x0A), c.crtc_start);
    EXPECT_EQ(m.vga().crtc(0x0B), c.crtc_end);
    const VideoBios::CursorInfo info = m.video_bios().GetCursor(0);
    EXPECT_EQ(info.start, c.start) << "the BIOS data area keeps the shape as given";
    EXPECT_EQ(info.end, c.end);
  }
  // The CRTC cursor address is row*80+column: 24*80+79 = 1999.
  m.video_bios().SetCursorPosition(0, 24, 79);
  EXPECT_EQ(m.vga().CursorAddress(), 1999);
  // Setting page 1 stores its position in the BIOS data only; the CRTC keeps showing page 0's
  // cursor.
  m.video_bios().SetCursorPosition(1, 3, 3);  // not the active page
  EXPECT_EQ(m.vga().CursorAddress(), 1999);
  EXPECT_EQ(m.video_bios().GetCursor(1).row, 3);
  EXPECT_EQ(m.video_bios().GetCursor(0).column, 79);
}

TEST(VideoBios, TeletypeInTextModeKeepsAttributesAndScrolls) {
  Machine m(TestConfig());
  VideoBios& video = m.video_bios();
  m.vga().text()[1] = 0x4E;
  // a, b, backspace, c leaves "ac" on row 1. CR LF moves to row 2 and d is written. The bell moves
  // nothing, so the cursor column ends at 1.
  for (char c : std::string("ab\bc\r\nd\a")) video.Teletype(static_cast<std::uint8_t>(c), 0x0F);
  EXPECT_EQ(ScreenText(m, 1, 1, 2), "ac");
  // Attribute 0Fh passed to Teletype is not applied in text mode, so the cell keeps 4Eh.
  EXPECT_EQ(AttributeAt(m, 1, 1), 0x4E) << "the cell keeps its attribute";
  EXPECT_EQ(ScreenText(m, 1, 2, 1), "d");
  EXPECT_EQ(video.GetCursor(0).column, 1);

  m.memory().Write8(0xB800, 0, 'T');
  // Offset (24*80)*2+1 is the attribute of row 25, column 1 in one-based screen terms.
  m.vga().text()[(24 * 80) * 2 + 1] = 0x1E;  // where the cursor lands
  video.SetCursorPosition(0, 24, 79);
  // Z fills the last cell. The wrap scrolls everything up one line, so the T at the top goes off
  // screen and row 1 now shows d.
  video.Teletype('Z', 0);
  EXPECT_EQ(ScreenText(m, 80, 24, 1), "Z") << "the screen scrolled one line";
  EXPECT_EQ(ScreenText(m, 1, 1, 1), "d");
  EXPECT_EQ(AttributeAt(m, 1, 25), 0x1E) << "the new line takes the attribute under the cursor";
  EXPECT_EQ(video.GetCursor(0).row, 24);
  EXPECT_EQ(video.GetCursor(0).column, 0);
}

// The controller block starts with the "VESA" signature and holds version 0102h little-endian at
// bytes 4–5. Mode 101h answers 014Fh: AL 4Fh with AH 1, a failed call.
TEST(VideoBios, VesaMode100hAndItsTeletype) {
  Machine m(TestConfig());
  VideoBios& video = m.video_bios();
  std::array<std::uint8_t, 512> controller{};
  ASSERT_EQ(video.VesaControllerInfo(controller), 0x004F);
  EXPECT_EQ(std::string(controller.begin(), controller.begin() + 4), "VESA");
  EXPECT_EQ(controller[5] << 8 | controller[4], 0x0102);
  std::array<std::uint8_t, 256> mode{};
  EXPECT_EQ(video.VesaModeInfo(0x101, mode), 0x014F);
  ASSERT_EQ(video.VesaModeInfo(0x100, mode), 0x004F);
  // The mode block is read little-endian: width at 12h, height at 14h, 8 bits per pixel at 19h and
  // character height 16 at 17h.
  EXPECT_EQ(mode[0x12] | mode[0x13] << 8, 640);
  EXPECT_EQ(mode[0x14] | mode[0x15] << 8, 400);
  EXPECT_EQ(mode[0x19], 8);
  EXPECT_EQ(mode[0x17], 16);

  std::uint16_t current = 0;
  video.VesaGetMode(current);
  EXPECT_EQ(current, 3);
  EXPECT_EQ(video.VesaSetMode(0x107), 0x014F);
  ASSERT_EQ(video.VesaSetMode(0x100), 0x004F);
  video.VesaGetMode(current);
  EXPECT_EQ(current, 0x100);
  EXPECT_TRUE(m.vga().graphics());

  // The glyph in the colour on colour 0, 8x16 at the cursor's cell.
  video.SetCursorPosition(0, 2, 5);
  // Cell (row 2, column 5) starts at pixel x=5*8=40, y=2*16=32. Each font row byte is tested from
  // bit 7 leftwards.
  video.Teletype('A', 3);
  const auto& pixels = m.vga().framebuffer();
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const std::uint8_t want = (kDefaultFont['A'][y] & (0x80 >> x)) ? 3 : 0;
      ASSERT_EQ(pixels[static_cast<std::size_t>((32 + y) * 640 + 40 + x)], want) << x << "," << y;
    }
  }
  // Each teletype cell stores the character in the low byte and the colour in the high byte, 80
  // cells per row.
  EXPECT_EQ(m.vga().teletype_cells()[2 * 80 + 5], 'A' | 3 << 8);
  EXPECT_EQ(video.GetCursor(0).column, 6);

  // The last cell of the last row moves the cursor on: the picture scrolls.
  video.SetCursorPosition(0, 24, 79);
  video.Teletype(0xDB, 15);
  // After the scroll, the last glyph moves up to row 23, A moves from row 2 to row 1, and the new
  // bottom row is blank (20h with colour 0).
  EXPECT_EQ(m.vga().teletype_cells()[23 * 80 + 79], 0xDB | 15 << 8);
  EXPECT_EQ(m.vga().teletype_cells()[1 * 80 + 5], 'A' | 3 << 8);
  EXPECT_EQ(m.vga().teletype_cells()[24 * 80 + 79], 0x0020);
  // The pixel check at y=16, x=42 is the scrolled A's top row, bit 20h of its glyph byte.
  EXPECT_EQ(pixels[static_cast<std::size_t>(16 * 640 + 40 + 2)], (kDefaultFont['A'][0] & 0x20) ? 3 : 0);
  const Frame f = m.vga().Snapshot();
  EXPECT_TRUE(f.graphics);
  EXPECT_EQ(f.framebuffer.size(), 640u * 400u);

  // Returning to mode 3 restores the BIOS mode byte and the text palette.
  ASSERT_EQ(video.VesaSetMode(3), 0x004F);
  EXPECT_FALSE(m.vga().graphics());
  EXPECT_EQ(m.memory().Peek8(0x40, 0x49), 3);
  EXPECT_EQ(m.vga().dac(7), (DacColour{42, 42, 42}));
}

// A VGA BIOS without the VESA extension: the extension's own calls come
// back with AL not 4Fh and fill nothing, mode 100h is never set; the
// standard mode set and the mode query still answer, so a program falling
// back to text mode gets it.
TEST(VideoBios, WithoutTheVesaExtension) {
  MachineConfig config = TestConfig();
  config.vesa = false;
  Machine m(config);
  VideoBios& video = m.video_bios();
  std::array<std::uint8_t, 512> controller{};
  // Filling with AAh shows that the failing calls write nothing into the buffers.
  controller.fill(0xAA);
  EXPECT_EQ(video.VesaControllerInfo(controller), 0x4F00);
  EXPECT_EQ(controller[0], 0xAA);
  std::array<std::uint8_t, 256> mode{};
  mode.fill(0xAA);
  EXPECT_EQ(video.VesaModeInfo(0x100, mode), 0x4F01);
  EXPECT_EQ(mode[0], 0xAA);

  m.memory().Write8(0xB800, 0, 'x');
  // The failed set leaves text mode and its memory untouched, while VesaSetMode(3) still clears
  // the screen.
  EXPECT_EQ(video.VesaSetMode(0x100), 0x4F02);
  EXPECT_FALSE(m.vga().graphics());
  EXPECT_EQ(m.vga().text()[0], 'x');
  std::uint16_t current = 0;
  video.VesaGetMode(current);
  EXPECT_EQ(current, 3);
  ASSERT_EQ(video.VesaSetMode(3), 0x004F);
  EXPECT_EQ(m.vga().text()[0], ' ');
}

TEST(Machine, HostSeesEveryRetraceAndEveryKeyWait) {
  Machine m(TestConfig());
  KeyHost host;
  m.SetHost(&host);
  // Ten seconds at 70.086 frames a second is 700 retraces, and each one reaches the host.
  m.Advance(10 * Ticks{kTimerInputHz});
  EXPECT_EQ(host.retraces, 700);  // 70.086 a second
  EXPECT_EQ(m.FrameNumber(), 700u);

  // With nothing to type the machine sleeps event by event and asks again.
  host.Then([](Machine&) {});
  host.Then([](Machine&) {});
  host.Type(keys::kEsc);
  const Ticks before = m.Now();
  EXPECT_EQ(m.bios().ReadKey(), keys::kEsc);
  EXPECT_EQ(host.waits, 3);
  EXPECT_GT(m.Now(), before);
}

TEST(Machine, EventsFireInTimeOrderAndTimeNeverGoesBack) {
  Machine m(TestConfig());
  std::vector<std::string> order;
  const Ticks t = m.Now();
  // Two events due at t+50 fire in the order they were scheduled; "x" is cancelled before time
  // reaches it.
  m.Schedule(t + 50, [&] { order.push_back("b"); });
  m.Schedule(t + 10, [&] {
    order.push_back("a");
    // "a" fires at t+10 and advances 100 ticks, so "b" and "b2" run inside it and time reaches
    // t+110.
    m.Advance(100);  // runs long: "b" fires inside, "c" is still ahead
  });
  m.Schedule(t + 50, [&] { order.push_back("b2"); });
  const EventQueue::Id cancelled = m.Schedule(t + 60, [&] { order.push_back("x"); });
  m.Schedule(t + 200, [&] { order.push_back("c"); });
  m.Cancel(cancelled);
  m.Advance(20);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "b2"}));
  EXPECT_EQ(m.Now(), t + 110) << "the outer target had passed already";
  m.AdvanceTo(t + 200);
  EXPECT_EQ(order.back(), "c");
}

// Port reads and 16-bit writes each cost kPortAccessTicks. A 32-bit read of the BIOS data area
// costs kBiosDataAccessTicks once, and video memory reads and peeks cost nothing.
TEST(Machine, BusCosts) {
  Machine m(TestConfig());
  Ticks t = m.Now();
  m.In(0x3DA);
  EXPECT_EQ(m.Now(), t + kPortAccessTicks);
  m.Out16(0x3D4, 0x000C);
  EXPECT_EQ(m.Now(), t + 2 * kPortAccessTicks) << "a 16-bit OUT is one access";
  t = m.Now();
  m.memory().Read32(0x40, 0x6C);
  EXPECT_EQ(m.Now(), t + kBiosDataAccessTicks);
  m.memory().Read8(0xB800, 0);
  m.memory().Peek8(0x40, 0x6C);
  EXPECT_EQ(m.Now(), t + kBiosDataAccessTicks) << "other memory and peeks cost nothing";
  m.In(0x2F8);  // an unmapped port reads as an undriven bus
  EXPECT_EQ(m.ports().Read(0x2F8), 0xFF);
}

}  // namespace
}  // namespace obelisk
