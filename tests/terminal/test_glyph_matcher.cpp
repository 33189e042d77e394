// Redefined glyphs shown as the nearest Unicode character.
#include <gtest/gtest.h>

#include <cstring>

#include "frontends/terminal/glyph_matcher.h"
#include "platform/render.h"

namespace obelisk::terminal {
namespace {

GlyphBitmap Rows(int top, int bottom, std::uint8_t dots = 0xFF) {
  GlyphBitmap b{};
  for (int y = top; y < bottom; ++y) b[static_cast<std::size_t>(y)] = dots;
  return b;
}

// The built-in shape of `ch`, copied from kDefaultFont.
GlyphBitmap Default(std::uint8_t ch) {
  GlyphBitmap b;
  std::memcpy(b.data(), kDefaultFont[ch], b.size());
  return b;
}

// Space and no-break space both draw an empty cell.
bool IsBlank(char32_t c) { return c == U' ' || c == U'\u00A0'; }

TEST(GlyphMatcher, EveryDefaultShapeFindsItsOwnCharacter) {
  const GlyphMatcher matcher;
  for (int ch = 0; ch < 256; ++ch) {
    const GlyphChoice choice = matcher.Match(Default(static_cast<std::uint8_t>(ch)));
    // A blank shape may come back as a blank or as a full block drawn inverted, since both show an
    // empty cell.
    if (IsBlank(kCp437ToUnicode[ch])) {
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

GlyphBitmap WithDotFlipped(GlyphBitmap b, int row, int column) {
  // Bit 7 is column 0, so column 0 flips 0x80.
  b[static_cast<std::size_t>(row)] = static_cast<std::uint8_t>(b[static_cast<std::size_t>(row)] ^ (0x80 >> column));
  return b;
}

// A six-line bottom bar is the lower three-eighths block even one dot narrower. The top ten lines
// lit are that same block with colours swapped. A stray dot still matches 'A'.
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
  // An unchanged default bitmap keeps its code page character, Σ for E4h.
  EXPECT_EQ(matcher.Lookup(0xE4, kDefaultFont[0xE4]), (GlyphChoice{U'\u03A3', false}));
  const GlyphBitmap bar = Rows(12, 16);
  EXPECT_EQ(matcher.Lookup(0xE4, bar.data()), (GlyphChoice{U'\u2582', false}));
  // Asked a second time with the same bitmap, it must give the same answer.
  EXPECT_EQ(matcher.Lookup(0xE4, bar.data()), (GlyphChoice{U'\u2582', false}));
}

}  // namespace
}  // namespace obelisk::terminal
