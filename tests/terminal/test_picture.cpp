// A Frame as terminal cells: colours through the palette and the DAC,
// blink, rows after start address and line compare, the cursor, redefined
// glyphs by nearest shape, mode 100h.
#include <gtest/gtest.h>

#include <cstring>

#include "frontends/terminal/picture.h"
#include "platform/machine.h"
#include "platform/render.h"

namespace obelisk::terminal {
namespace {

// Power-on display state: mode 3, default font, palette and DAC.
Frame DefaultFrame() {
  // A fixed boot time and no audio device keep the machine independent of the host.
  MachineConfig config;
  config.boot_time = CivilTime{1995, 6, 1, 12, 0, 0};
  config.audio_device = false;
  Machine machine(config);
  return machine.vga().Snapshot();
}

// Frame.text holds two bytes per cell: the character at cell*2 and the attribute at cell*2+1.
void Put(Frame& f, std::uint32_t cell, std::uint8_t ch, std::uint8_t attr) {
  f.text[cell * 2] = ch;
  f.text[cell * 2 + 1] = attr;
}

// In the true-colour cases a colour is compared as its 0xRRGGBB value.
TermColour Rgb24(std::uint32_t rgb) { return rgb; }

struct Fixture : ::testing::Test {
  Frame frame = DefaultFrame();
  PictureBuilder builder{ColourMode::kTrueColour};
  Picture picture;
  // Builds into the same Picture each call, so a test can change the frame and build again.
  const Picture& Build(bool blink_visible = true) {
    builder.Build(frame, blink_visible, picture);
    return picture;
  }
};

TEST(Colour, DacExpansionAndEnvironment) {
  // 6-bit DAC values scale to 8 bits: 21 becomes 85, 42 becomes 170 and 63 becomes 255.
  EXPECT_EQ(RgbFromDac({0, 21, 42}), (Rgb{0, 85, 170}));
  EXPECT_EQ(RgbFromDac({63, 63, 63}), (Rgb{255, 255, 255}));
  // Only "truecolor" and "24bit" select true colour; no value and "yes" fall back to the
  // 256-colour cube.
  EXPECT_EQ(ColourModeFromEnvironment(nullptr), ColourMode::kCube256);
  EXPECT_EQ(ColourModeFromEnvironment("truecolor"), ColourMode::kTrueColour);
  EXPECT_EQ(ColourModeFromEnvironment("24bit"), ColourMode::kTrueColour);
  EXPECT_EQ(ColourModeFromEnvironment("yes"), ColourMode::kCube256);
}

TEST(Colour, NearestOfTheCubeAndGreys) {
  // Indices 16..231 are the 6x6x6 cube and 232..255 the grey ramp. Mid grey and near-black
  // (20,20,22) land on greys, while pure colours stay in the cube: 170 red is 16+36*3 = 124.
  EXPECT_EQ(NearestCubeIndex({0, 0, 0}), 16);
  EXPECT_EQ(NearestCubeIndex({255, 255, 255}), 231);
  EXPECT_EQ(NearestCubeIndex({170, 0, 0}), 124);
  EXPECT_EQ(NearestCubeIndex({255, 85, 85}), 203);
  EXPECT_EQ(NearestCubeIndex({128, 128, 128}), 244);
  EXPECT_EQ(NearestCubeIndex({20, 20, 22}), 233);
}

TEST_F(Fixture, CellsTakeTheirColoursThroughPaletteAndDac) {
  // Attribute 1Eh is yellow (FFFF55) on colour 1, blue (0000AA). 4Fh is white on red, and B0h
  // shows as U+2591.
  Put(frame, 0, 'A', 0x1E);
  Put(frame, 1, 0xB0, 0x4F);
  Build();
  EXPECT_EQ(picture.at(0, 0), (TermCell{U'A', Rgb24(0xFFFF55), Rgb24(0x0000AA)}));
  EXPECT_EQ(picture.at(0, 1), (TermCell{U'\u2591', Rgb24(0xFFFFFF), Rgb24(0xAA0000)}));

  // A fade reprograms the DAC entry the palette points colour 1 at.
  frame.dac[frame.attribute_palette[1]] = DacColour{0, 0, 21};
  // Only the DAC entry changed, yet the background follows: 21 expands to 85, 0x55.
  Build();
  EXPECT_EQ(picture.at(0, 0).bg, Rgb24(0x000055));
}

// In cube mode the cell holds the nearest cube index of each DAC colour.
TEST_F(Fixture, CubeModeResolvesEachColourOnce) {
  PictureBuilder cube(ColourMode::kCube256);
  Put(frame, 0, 'A', 0x1E);
  cube.Build(frame, true, picture);
  EXPECT_EQ(picture.at(0, 0).fg, NearestCubeIndex({255, 255, 85}));
  EXPECT_EQ(picture.at(0, 0).bg, NearestCubeIndex({0, 0, 170}));
}

TEST_F(Fixture, BlinkHidesTheCharacterInItsHiddenHalf) {
  // Attribute 9Eh: bit 7 blinks, and the remaining bits give yellow on blue.
  Put(frame, 0, 'B', 0x9E);
  EXPECT_EQ(Build(true).at(0, 0), (TermCell{U'B', Rgb24(0xFFFF55), Rgb24(0x0000AA)}));
  EXPECT_TRUE(picture.blinks);
  // In the hidden half the glyph becomes a space while the background stays.
  EXPECT_EQ(Build(false).at(0, 0).glyph, U' ');
  EXPECT_EQ(picture.at(0, 0).bg, Rgb24(0x0000AA));
  // BlinkVisible is true for counts 0 and 15, false for 16 and true again for 32.
  EXPECT_TRUE(BlinkVisible(0));
  EXPECT_TRUE(BlinkVisible(15));
  EXPECT_FALSE(BlinkVisible(16));
  EXPECT_TRUE(BlinkVisible(32));

  // Without blinking, bit 7 brightens the background.
  frame.blink_enabled = false;
  // With blinking off, background 9 brightens 0000AA to 5555FF.
  EXPECT_EQ(Build(false).at(0, 0), (TermCell{U'B', Rgb24(0xFFFF55), Rgb24(0x5555FF)}));
  EXPECT_FALSE(picture.blinks);
}

TEST_F(Fixture, StartAddressAndLineCompareMoveWholeRows) {
  // Column 0 of memory row r holds 'A'+r%26 for 40 rows.
  for (std::uint32_t row = 0; row < 40; ++row) Put(frame, row * 80, static_cast<std::uint8_t>('A' + row % 26), 0x07);
  // The start address counts cells, so 80*3 starts the display at memory row 3, 'D'.
  frame.start_address = 80 * 3;
  // The split falls a quarter into row 12: the row shows what fills most
  // of it, the start of memory.
  frame.line_compare = 195;
  // Rows 0..11 show memory rows 3..14, so row 11 is 'O'. From row 12 the display restarts at
  // memory row 0.
  Build();
  EXPECT_EQ(picture.at(0, 0).glyph, U'D');
  EXPECT_EQ(picture.at(11, 0).glyph, U'O');
  EXPECT_EQ(picture.at(12, 0).glyph, U'A');
  EXPECT_EQ(picture.at(13, 0).glyph, U'B');
}

TEST_F(Fixture, CursorWhereTheDisplayShowsIt) {
  frame.cursor_address = 80 * 3 + 5;
  frame.cursor_start = 14;
  frame.cursor_end = 15;
  frame.cursor_disabled = false;
  Build();
  EXPECT_TRUE(picture.cursor_shown);
  EXPECT_EQ(picture.cursor_row, 3);
  EXPECT_EQ(picture.cursor_column, 5);

  // Moving the start one row down moves the cursor one row up on screen.
  frame.start_address = 80;
  Build();
  EXPECT_EQ(picture.cursor_row, 2);

  frame.cursor_disabled = true;
  Build();
  // A disabled cursor is still on screen but not shown.
  EXPECT_TRUE(picture.cursor_on_screen);
  EXPECT_FALSE(picture.cursor_shown);

  frame.cursor_disabled = false;
  frame.cursor_start = 15;
  frame.cursor_end = 14;  // start past end: no line is drawn
  EXPECT_FALSE(Build().cursor_shown);

  frame.cursor_start = 14;
  frame.cursor_end = 15;
  // Memory row 30 lies below the rows displayed from start address 80.
  frame.cursor_address = 80 * 30;  // below the visible rows
  EXPECT_FALSE(Build().cursor_on_screen);
}

TEST_F(Fixture, RedefinedGlyphsComeFromTheSelectedMap) {
  // Map A = 1 (16 KiB into plane 2) for attribute bit 3 set, map B = 0.
  frame.char_map_select = 0x04;
  // Copies map 0, 256 slots of 32 bytes, to map 1, so every other character keeps its default
  // shape.
  std::memcpy(frame.font.data() + 16384, frame.font.data(), 8192);
  std::uint8_t* bar = frame.font.data() + 16384 + 0xE4 * 32;
  std::memset(bar, 0, 16);
  std::memset(bar + 10, 0xFF, 6);
  // 0Fh has bit 3 set and takes map A with the bar; 07h takes map B, the default Σ.
  Put(frame, 0, 0xE4, 0x0F);
  Put(frame, 1, 0xE4, 0x07);
  Build();
  EXPECT_EQ(picture.at(0, 0).glyph, U'\u2583');
  EXPECT_EQ(picture.at(0, 1).glyph, U'\u03A3');

  // The top ten lines lit: the same block drawn in swapped colours.
  std::memset(bar, 0xFF, 10);
  std::memset(bar + 10, 0, 6);
  Build();
  // Drawn inverted: the foreground takes the background's black, and the background the white
  // foreground.
  EXPECT_EQ(picture.at(0, 0), (TermCell{U'\u2583', Rgb24(0x000000), Rgb24(0xFFFFFF)}));
}

TEST_F(Fixture, GraphicsModeShowsTheTeletypeCells) {
  // Graphics mode reads teletype_cells, one word per cell with the colour in the high byte and the
  // character in the low byte. Cell 81 is row 1, column 1.
  frame.graphics = true;
  frame.dac[0] = {0, 0, 10};
  frame.dac[200] = {63, 0, 0};
  frame.teletype_cells[81] = static_cast<std::uint16_t>(200 << 8 | 'H');
  Build();
  // DAC 0 gives the background, 10 expanding to 40 (28h). DAC 200 gives the red foreground.
  EXPECT_EQ(picture.at(1, 1), (TermCell{U'H', Rgb24(0xFF0000), Rgb24(0x000028)}));
  EXPECT_FALSE(picture.cursor_shown);
}

// --- Redefined glyphs -----------------------------------------------------------

GlyphBitmap Rows(int top, int bottom, std::uint8_t dots = 0xFF) {
  GlyphBitmap b{};
  for (int y = top; y < bottom; ++y) b[static_cast<std::size_t>(y)] = dots;
  return b;
}

GlyphBitmap Default(std::uint8_t ch) {
  GlyphBitmap b;
  std::memcpy(b.data(), kDefaultFont[ch], b.size());
  return b;
}

// Either blank code point draws an empty cell.
bool IsBlank(char32_t c) { return c == U' ' || c == U'\u00A0'; }

TEST(GlyphMatcher, EveryDefaultShapeFindsItsOwnCharacter) {
  const GlyphMatcher matcher;
  for (int ch = 0; ch < 256; ++ch) {
    const GlyphChoice choice = matcher.Match(Default(static_cast<std::uint8_t>(ch)));
    if (IsBlank(kCp437ToUnicode[ch])) {
      // A full block drawn inverted is also accepted for a blank default shape.
      EXPECT_TRUE(IsBlank(choice.code_point) || (choice.code_point == U'\u2588' && choice.inverse)) << ch;
    } else {
      EXPECT_EQ(choice, (GlyphChoice{kCp437ToUnicode[ch], false})) << "character " << ch;
    }
  }
}

struct ShapeCase {
  const char* name;
  GlyphBitmap bitmap;
  GlyphChoice expected;
};

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, NearestCharacter) { EXPECT_EQ(GlyphMatcher().Match(GetParam().bitmap), GetParam().expected); }

// Column c is bit 7-c, so column 0 toggles 0x80.
GlyphBitmap WithDotFlipped(GlyphBitmap b, int row, int column) {
  b[static_cast<std::size_t>(row)] = static_cast<std::uint8_t>(b[static_cast<std::size_t>(row)] ^ (0x80 >> column));
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Glyphs, Shapes,
    ::testing::Values(ShapeCase{"meter_bar_three_eighths", Rows(10, 16), {U'\u2583', false}},
                      ShapeCase{"meter_bar_seven_dots_wide", Rows(10, 16, 0xFE), {U'\u2583', false}},
                      ShapeCase{"meter_bar_full", Rows(0, 16), {U'\u2588', false}},
                      ShapeCase{"upper_five_eighths_drawn_inverted", Rows(0, 10), {U'\u2583', true}},
                      ShapeCase{"left_bar", Rows(0, 16, 0xE0), {U'\u258D', false}},
                      ShapeCase{"letter_with_a_stray_dot", WithDotFlipped(Default('A'), 14, 0), {U'A', false}}),
    [](const ::testing::TestParamInfo<ShapeCase>& test) { return std::string(test.param.name); });

TEST(GlyphMatcher, LookupKeepsTheDefaultCharacterAndMatchesRedefinedOnes) {
  GlyphMatcher matcher;
  // Lookup with the default bitmap of E4h answers its own character. With a bar in its place it
  // answers the nearest block, and the same again when asked twice.
  EXPECT_EQ(matcher.Lookup(0xE4, kDefaultFont[0xE4]), (GlyphChoice{U'\u03A3', false}));
  const GlyphBitmap bar = Rows(12, 16);
  EXPECT_EQ(matcher.Lookup(0xE4, bar.data()), (GlyphChoice{U'\u2582', false}));
  EXPECT_EQ(matcher.Lookup(0xE4, bar.data()), (GlyphChoice{U'\u2582', false}));
}

}  // namespace
}  // namespace obelisk::terminal
