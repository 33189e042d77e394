// The renderer against hand-made frames: glyphs, colours, the ninth dot,
// scrolling and split registers, blink, the cursor, font maps, mode 100h.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/frame.h"
#include "platform/render.h"
#include "tests/render/png_read.h"

namespace obelisk {
namespace {

using testing::Pixel;
using testing::PixelAt;

constexpr int kCellW = 9, kCellH = 16;

std::unique_ptr<Frame> TextFrame() {
  auto f = std::make_unique<Frame>();
  for (int c = 0; c < 256; ++c) std::copy(kDefaultFont[c], kDefaultFont[c] + 16, f->font.begin() + c * 32);
  f->attribute_palette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  // Distinct colours everywhere, so a wrong palette path shows.
  for (int i = 0; i < 256; ++i) {
    f->dac[i] = {static_cast<std::uint8_t>(i & 63), static_cast<std::uint8_t>(63 - (i & 63)),
                 static_cast<std::uint8_t>((i * 7) & 63)};
  }
  f->cursor_disabled = true;
  return f;
}

void Put(Frame& f, int column, int row, std::uint8_t ch, std::uint8_t attr) {
  const std::size_t at = static_cast<std::size_t>(row * 80 + column) * 2;
  f.text[at] = ch;
  f.text[at + 1] = attr;
}

Pixel Colour(const Frame& f, int text_colour) {
  const DacColour c = f.dac[f.attribute_palette[text_colour]];
  auto e = [](std::uint8_t v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); };
  return {e(c.r), e(c.g), e(c.b)};
}

// The 9-dot rows of the cell whose top-left pixel is (x0, y0): bit 8 the
// leftmost dot, set where the pixel has colour `fg`.
std::array<std::uint16_t, 16> Lit(const Image& img, int x0, int y0, Pixel fg) {
  std::array<std::uint16_t, 16> rows{};
  for (int y = 0; y < kCellH; ++y)
    for (int x = 0; x < kCellW; ++x)
      if (PixelAt(img, x0 + x, y0 + y) == fg) rows[y] |= static_cast<std::uint16_t>(0x100 >> x);
  return rows;
}

std::array<std::uint16_t, 16> GlyphRows(std::uint8_t ch, bool ninth_repeats) {
  std::array<std::uint16_t, 16> rows{};
  for (int y = 0; y < 16; ++y) {
    const std::uint8_t b = kDefaultFont[ch][y];
    rows[y] = static_cast<std::uint16_t>(b << 1) | ((ninth_repeats && (b & 1)) ? 1 : 0);
  }
  return rows;
}

// Which edges of the cell each box-drawing glyph must reach for frames to
// join: Up, Down, Left, Right.
struct BoxCase {
  std::uint8_t ch;
  const char* edges;
};
constexpr BoxCase kBoxCases[] = {
    {0xB3, "UD"},   {0xB4, "UDL"},  {0xB5, "UDL"},  {0xB6, "UDL"},  {0xB7, "DL"},   {0xB8, "DL"},
    {0xB9, "UDL"},  {0xBA, "UD"},   {0xBB, "DL"},   {0xBC, "UL"},   {0xBD, "UL"},   {0xBE, "UL"},
    {0xBF, "DL"},   {0xC0, "UR"},   {0xC1, "ULR"},  {0xC2, "DLR"},  {0xC3, "UDR"},  {0xC4, "LR"},
    {0xC5, "UDLR"}, {0xC6, "UDR"},  {0xC7, "UDR"},  {0xC8, "UR"},   {0xC9, "DR"},   {0xCA, "ULR"},
    {0xCB, "DLR"},  {0xCC, "UDR"},  {0xCD, "LR"},   {0xCE, "UDLR"}, {0xCF, "ULR"},  {0xD0, "ULR"},
    {0xD1, "DLR"},  {0xD2, "DLR"},  {0xD3, "UR"},   {0xD4, "UR"},   {0xD5, "DR"},   {0xD6, "DR"},
    {0xD7, "UDLR"}, {0xD8, "UDLR"}, {0xD9, "UL"},   {0xDA, "DR"},   {0xB1, "UDLR"}, {0xB2, "UDLR"},
    {0xDB, "UDLR"}, {0xDC, "DLR"},  {0xDD, "UDL"},  {0xDE, "UDR"},  {0xDF, "ULR"},
};
// B0h, the light shade, is a sparse dot texture that tiles without touching
// every edge, as on the PC.

TEST(DefaultFont, BlanksPicturesAndFramesThatJoin) {
  auto blank = [](int c) { return std::all_of(kDefaultFont[c], kDefaultFont[c] + 16, [](auto b) { return b == 0; }); };
  EXPECT_TRUE(blank(0x00));
  EXPECT_TRUE(blank(0x20));
  EXPECT_TRUE(blank(0xFF));
  for (int c = 0x01; c < 0x20; ++c) EXPECT_FALSE(blank(c)) << "picture glyph " << c;
  EXPECT_FALSE(blank(0x7F));
  EXPECT_FALSE(blank('A'));

  for (const BoxCase& box : kBoxCases) {
    const auto& g = kDefaultFont[box.ch];
    bool left = false, right = false;
    for (int y = 0; y < 16; ++y) {
      left |= (g[y] & 0x80) != 0;
      right |= (g[y] & 0x01) != 0;
    }
    const std::string edges = box.edges;
    EXPECT_EQ(g[0] != 0, edges.find('U') != std::string::npos) << std::hex << int(box.ch);
    EXPECT_EQ(g[15] != 0, edges.find('D') != std::string::npos) << std::hex << int(box.ch);
    EXPECT_EQ(left, edges.find('L') != std::string::npos) << std::hex << int(box.ch);
    EXPECT_EQ(right, edges.find('R') != std::string::npos) << std::hex << int(box.ch);
  }
}

TEST(Cp437, PictureGlyphsAndBlanks) {
  EXPECT_EQ(kCp437ToUnicode[0x00], U' ');
  EXPECT_EQ(kCp437ToUnicode[0x01], U'\u263A');
  EXPECT_EQ(kCp437ToUnicode[0x1F], U'\u25BC');
  EXPECT_EQ(kCp437ToUnicode['A'], U'A');
  EXPECT_EQ(kCp437ToUnicode[0x7F], U'\u2302');
  EXPECT_EQ(kCp437ToUnicode[0xC9], U'\u2554');
  EXPECT_EQ(kCp437ToUnicode[0xDB], U'\u2588');
  EXPECT_EQ(kCp437ToUnicode[0xFF], U'\u00A0');
}

TEST(RenderText, GlyphInItsColoursAndTheNinthDot) {
  auto f = TextFrame();
  Put(*f, 2, 3, 'A', 0x1E);
  Put(*f, 3, 3, 0xC4, 0x1E);  // ─ : line graphics, ninth dot repeats
  Put(*f, 4, 3, 0xDB, 0x1E);  // █
  Put(*f, 5, 3, 0xB4, 0x1E);  // ┤ : outside C0h-DFh, ninth dot is background
  Image img;
  RenderFrame(*f, img);
  ASSERT_EQ(img.width, 720);
  ASSERT_EQ(img.height, 400);
  const Pixel fg = Colour(*f, 0xE), bg = Colour(*f, 0x1);
  EXPECT_EQ(Lit(img, 2 * kCellW, 3 * kCellH, fg), GlyphRows('A', false));
  EXPECT_EQ(Lit(img, 3 * kCellW, 3 * kCellH, fg), GlyphRows(0xC4, true));
  EXPECT_EQ(Lit(img, 4 * kCellW, 3 * kCellH, fg), GlyphRows(0xDB, true));
  EXPECT_EQ(Lit(img, 5 * kCellW, 3 * kCellH, fg), GlyphRows(0xB4, false));
  EXPECT_EQ(PixelAt(img, 2 * kCellW, 3 * kCellH), bg);
  EXPECT_EQ(PixelAt(img, 0, 0), Colour(*f, 0));
}

TEST(RenderText, DacComponentsSpreadToEightBits) {
  auto f = TextFrame();
  f->dac[7] = {63, 32, 0};
  Put(*f, 0, 0, 0xDB, 0x07);
  Image img;
  RenderFrame(*f, img);
  EXPECT_EQ(PixelAt(img, 0, 0), (Pixel{255, 130, 0}));
}

// Each memory row holds a letter whose glyph lines read as (letter, line)
// in their dots, so one scan line tells which memory row and which glyph
// line the display is on.
TEST(RenderText, StartAddressPresetRowScanAndLineCompare) {
  auto f = TextFrame();
  for (int row = 0; row < 60; ++row) Put(*f, 0, row, static_cast<std::uint8_t>('A' + row % 26), 0x0F);
  for (int ch = 'A'; ch <= 'Z'; ++ch)
    for (int y = 0; y < 16; ++y)
      f->font[ch * 32 + y] = static_cast<std::uint8_t>((((ch - 'A') % 15 + 1) << 4) | y);
  f->start_address = 80 * 30;
  f->preset_row_scan = 5;
  f->line_compare = 99;
  Image img;
  RenderFrame(*f, img);
  const Pixel fg = Colour(*f, 0xF);

  // Line 0: memory row 30, glyph line 5. Line 10: row 30 line 15. Line 11:
  // row 31 line 0. Line 99: the last upper line, row 36 line 8 (99+5=104).
  // Line 100: the split, row 0 line 0; line 116: row 1 line 0.
  struct Case {
    int line, memory_row, glyph_line;
  };
  const Case cases[] = {{0, 30, 5}, {10, 30, 15}, {11, 31, 0}, {99, 36, 8}, {100, 0, 0}, {116, 1, 0}, {399, 18, 11}};
  for (const Case& c : cases) {
    const std::uint8_t ch = static_cast<std::uint8_t>('A' + c.memory_row % 26);
    const std::uint8_t bits = f->font[ch * 32 + c.glyph_line];
    for (int dot = 0; dot < 8; ++dot) {
      const bool lit = PixelAt(img, dot, c.line) == fg;
      EXPECT_EQ(lit, (bits & (0x80 >> dot)) != 0) << "line " << c.line << " dot " << dot;
    }
  }
}

TEST(RenderText, BlinkAndCursorFollowTheFrameCount) {
  auto f = TextFrame();
  Put(*f, 0, 0, 0xDC, 0x8C);  // ▄ blinking bright red on black
  Put(*f, 1, 0, 0x00, 0x07);
  f->cursor_disabled = false;
  f->cursor_address = 1;
  f->cursor_start = 14;
  f->cursor_end = 15;
  const Pixel red = Colour(*f, 0xC), black = Colour(*f, 0), grey = Colour(*f, 7);

  struct Case {
    std::uint64_t frame;
    bool blink_enabled, cursor_disabled;
    Pixel char_colour, char_bg, cursor;
  };
  const Case cases[] = {
      {0, true, false, red, black, grey},    // both in their visible half
      {8, true, false, red, black, black},   // cursor off, character still on
      {16, true, false, black, black, grey}, // character hidden, cursor on
      {24, true, false, black, black, black},
      {16, false, false, red, Colour(*f, 8), grey},  // no blink: bright background
      {0, true, true, red, black, black},    // cursor hidden by the CRTC
  };
  for (const Case& c : cases) {
    f->number = c.frame;
    f->blink_enabled = c.blink_enabled;
    f->cursor_disabled = c.cursor_disabled;
    Image img;
    RenderFrame(*f, img);
    EXPECT_EQ(PixelAt(img, 3, 12), c.char_colour) << "frame " << c.frame;
    EXPECT_EQ(PixelAt(img, 3, 2), c.char_bg) << "frame " << c.frame;
    EXPECT_EQ(PixelAt(img, kCellW + 4, 14), c.cursor) << "frame " << c.frame;
    EXPECT_EQ(PixelAt(img, kCellW + 8, 15), c.cursor) << "frame " << c.frame;
    EXPECT_EQ(PixelAt(img, kCellW + 4, 13), black) << "frame " << c.frame;
  }
}

TEST(RenderText, CharacterMapSelectPicksGlyphsByAttributeBit3) {
  struct Case {
    std::uint8_t select;
    std::size_t map_a_offset, map_b_offset;
  };
  const Case cases[] = {
      {0x00, 0, 0},
      {0x04, 16384, 0},      // map A = 1
      {0x01, 0, 16384},      // map B = 1
      {0x20, 8192, 0},       // map A = 4
      {0x13, 0, 3 * 16384 + 8192},  // map B = 7
  };
  for (const Case& c : cases) {
    auto f = TextFrame();
    f->char_map_select = c.select;
    // Glyph 'x' in the two maps: full top line in map A's, full bottom line
    // in map B's (where they are the same map both are set).
    f->font[c.map_a_offset + 'x' * 32 + 0] = 0xFF;
    f->font[c.map_b_offset + 'x' * 32 + 15] = 0xFF;
    Put(*f, 0, 0, 'x', 0x0F);  // bit 3 set: map A
    Put(*f, 1, 0, 'x', 0x07);  // bit 3 clear: map B
    Image img;
    RenderFrame(*f, img);
    const bool same = c.map_a_offset == c.map_b_offset;
    EXPECT_EQ(PixelAt(img, 2, 0), Colour(*f, 0xF)) << int(c.select);
    EXPECT_EQ(PixelAt(img, 2, 15) == Colour(*f, 0xF), same) << int(c.select);
    EXPECT_EQ(PixelAt(img, kCellW + 2, 15), Colour(*f, 7)) << int(c.select);
    EXPECT_EQ(PixelAt(img, kCellW + 2, 0) == Colour(*f, 7), same) << int(c.select);
  }
}

TEST(RenderGraphics, FramebufferThroughTheDac) {
  Frame f;
  f.graphics = true;
  f.framebuffer.assign(640 * 400, 0);
  f.framebuffer[0] = 200;
  f.framebuffer[640 * 399 + 639] = 17;
  f.dac[200] = {63, 0, 21};
  f.dac[17] = {1, 2, 3};
  Image img;
  RenderFrame(f, img);
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 400);
  EXPECT_EQ(PixelAt(img, 0, 0), (Pixel{255, 0, 85}));
  EXPECT_EQ(PixelAt(img, 639, 399), (Pixel{4, 8, 12}));
  EXPECT_EQ(PixelAt(img, 1, 0), (Pixel{0, 0, 0}));
}

TEST(VisibleCells, FollowStartAddressAndSplitAtRowPrecision) {
  auto f = TextFrame();
  for (int row = 0; row < 100; ++row) Put(*f, 0, row, static_cast<std::uint8_t>(row), 0x07);
  struct Case {
    std::uint16_t start;
    std::uint8_t preset;
    std::uint16_t line_compare;
    int screen_row, memory_row;
  };
  const Case cases[] = {
      {0, 0, 0x3FF, 0, 0},    {0, 0, 0x3FF, 24, 24},  {80 * 50, 0, 0x3FF, 0, 50},
      {80 * 50, 7, 0x3FF, 0, 50},  // a row scrolled by under half shows the same row
      {80 * 50, 8, 0x3FF, 0, 51},  // by half or more, the next
      {80 * 50, 0, 199, 11, 61},  // the split at line 199: row 11's middle (184) is above it,
      {80 * 50, 0, 199, 12, 0},   // row 12's (200) below it, where memory starts over
      {80 * 50, 0, 199, 13, 1},    {80 * 50, 0, 199, 24, 12},
  };
  for (const Case& c : cases) {
    f->start_address = c.start;
    f->preset_row_scan = c.preset;
    f->line_compare = c.line_compare;
    const auto cells = f->VisibleCells();
    EXPECT_EQ(cells[static_cast<std::size_t>(c.screen_row) * 160], c.memory_row)
        << "start " << c.start << " preset " << int(c.preset) << " split " << c.line_compare << " row "
        << c.screen_row;
  }
}

TEST(VisibleCells, TeletypeCellsInMode100h) {
  Frame f;
  f.graphics = true;
  f.teletype_cells[81] = 0x0E41;
  const auto cells = f.VisibleCells();
  EXPECT_EQ(cells[162], 0x41);
  EXPECT_EQ(cells[163], 0x0E);
}

TEST(WritePng, RoundTripAndErrors) {
  Image img;
  img.width = 3;
  img.height = 2;
  img.rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  const std::string path = std::string(OBELISK_TEST_OUTPUT_DIR) + "/roundtrip.png";
  std::string error;
  ASSERT_TRUE(WritePng(img, path, &error)) << error;
  Image back;
  ASSERT_TRUE(testing::ReadPng(path, back));
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.rgb, img.rgb);

  EXPECT_FALSE(WritePng(img, "/nonexistent-dir/x.png", &error));
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
  Image empty;
  EXPECT_FALSE(WritePng(empty, path, &error));
}

}  // namespace
}  // namespace obelisk
