// The screen differ: only what changed, in as few bytes as the terminal
// allows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "frontends/terminal/screen_encoder.h"

namespace obelisk::terminal {
namespace {

constexpr TermColour kWhite = 0xFFFFFF, kBlack = 0x000000, kBlue = 0x0000AA, kRed = 0xAA0000;

Picture Blank(TermColour fg = kWhite, TermColour bg = kBlack) {
  Picture p;
  for (TermCell& c : p.cells) c = {U' ', fg, bg};
  return p;
}

void Set(Picture& p, int row, int column, char32_t glyph, TermColour fg = kWhite, TermColour bg = kBlack) {
  p.cells[static_cast<std::size_t>(row * kColumns + column)] = {glyph, fg, bg};
}

// An encoder that has drawn `first` on an 80x25 terminal.
struct Drawn {
  explicit Drawn(const Picture& first, ColourMode mode = ColourMode::kTrueColour) : encoder(mode) {
    std::string out;
    encoder.Encode(first, out);
  }
  std::string Next(const Picture& p) {
    std::string out;
    encoder.Encode(p, out);
    return out;
  }
  ScreenEncoder encoder;
};

TEST(ScreenEncoder, FirstPictureStatesColoursOnceAndHidesTheCursor) {
  ScreenEncoder encoder(ColourMode::kTrueColour);
  std::string out;
  encoder.Encode(Blank(), out);
  EXPECT_EQ(out, "\x1b[H\x1b[38;2;255;255;255;48;2;0;0;0m" + std::string(2000, ' ') + "\x1b[?25l");
}

TEST(ScreenEncoder, NothingChangedWritesNothing) {
  Picture p = Blank();
  Set(p, 3, 4, U'\u2592', kRed, kBlue);
  p.cursor_shown = p.cursor_on_screen = true;
  p.cursor_row = 24;
  p.cursor_column = 0;
  Drawn d(p);
  EXPECT_EQ(d.Next(p), "");
}

TEST(ScreenEncoder, UnseenColourOfBlanksAndBlocksIsFree) {
  Picture p = Blank();
  Set(p, 0, 0, U'\u2588', kRed, kBlack);
  Drawn d(p);
  Picture q = Blank(kRed, kBlack);      // blanks: foreground differs
  Set(q, 0, 0, U'\u2588', kRed, kBlue);  // solid block: background differs
  Set(q, 0, 1, U'\u00A0', kBlue, kBlack);  // no-break space for space
  EXPECT_EQ(d.Next(q), "");
}

struct MoveCase {
  const char* name;
  std::vector<std::pair<int, int>> changed;  // cells that become 'X'
  std::string expected;
};

class CursorMoves : public ::testing::TestWithParam<MoveCase> {};

// After the first picture the terminal's cursor waits to wrap past the last
// cell, so the first move is absolute; the moves after it are the shortest
// relative ones.
TEST_P(CursorMoves, TakeTheShortestForm) {
  Drawn d(Blank());
  Picture p = Blank();
  for (const auto& [row, column] : GetParam().changed) Set(p, row, column, U'X');
  EXPECT_EQ(d.Next(p), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Encoder, CursorMoves,
    ::testing::Values(MoveCase{"home", {{0, 0}}, "\x1b[HX"},
                      MoveCase{"first column", {{4, 0}}, "\x1b[5HX"},
                      MoveCase{"adjacent run", {{5, 10}, {5, 11}}, "\x1b[6;11HXX"},
                      MoveCase{"short gap rewritten", {{5, 10}, {5, 13}}, "\x1b[6;11HX  X"},
                      MoveCase{"long gap skipped", {{5, 10}, {5, 60}}, "\x1b[6;11HX\x1b[61GX"},
                      MoveCase{"line below", {{5, 10}, {6, 10}}, "\x1b[6;11HX\n\bX"},
                      MoveCase{"wraps into the next line", {{5, 79}, {6, 0}}, "\x1b[6;80HXX"},
                      MoveCase{"next line from inside", {{5, 3}, {6, 0}}, "\x1b[6;4HX\n\rX"},
                      MoveCase{"rows down", {{5, 10}, {9, 11}}, "\x1b[6;11HX\x1b[4BX"},
                      MoveCase{"back on the next row", {{5, 40}, {6, 2}}, "\x1b[6;41HX\n\x1b[3GX"}),
    [](const ::testing::TestParamInfo<MoveCase>& test) {
      std::string name = test.param.name;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

TEST(ScreenEncoder, ColoursChangeOnlyWhereTheyDiffer) {
  Drawn d(Blank());
  Picture p = Blank();
  Set(p, 2, 0, U'A', kRed, kBlack);
  Set(p, 2, 1, U'B', kRed, kBlack);
  Set(p, 2, 2, U'C', kRed, kBlue);
  Set(p, 2, 3, U' ', kWhite, kBlue);  // blank: its foreground is not seen
  EXPECT_EQ(d.Next(p), "\x1b[3H\x1b[38;2;170;0;0mAB\x1b[48;2;0;0;170mC ");
}

TEST(ScreenEncoder, CubeModeUsesPaletteIndices) {
  ScreenEncoder encoder(ColourMode::kCube256);
  std::string out;
  Picture p = Blank(231, 16);
  encoder.Encode(p, out);
  EXPECT_TRUE(out.starts_with("\x1b[H\x1b[38;5;231;48;5;16m "));
}

TEST(ScreenEncoder, PlacementOffsetsEveryMove) {
  ScreenEncoder encoder(ColourMode::kTrueColour);
  encoder.SetPlacement(2, 5, 90);
  std::string out;
  encoder.Encode(Blank(), out);
  // The picture's rows start at column 6; the first row is drawn at once.
  EXPECT_EQ(out.substr(0, 6), "\x1b[3;6H");
  Picture p = Blank();
  Set(p, 0, 0, U'X');
  out.clear();
  encoder.Encode(p, out);
  EXPECT_EQ(out, "\x1b[3;6HX");
}

TEST(ScreenEncoder, CursorShownWhereThePictureHasIt) {
  Drawn d(Blank());
  Picture p = Blank();
  p.cursor_on_screen = p.cursor_shown = true;
  p.cursor_row = 23;
  p.cursor_column = 0;
  // From the wrap waiting after the last cell: return, one line up.
  EXPECT_EQ(d.Next(p), "\r\x1b[A\x1b[?25h");
  Set(p, 23, 0, U'X');
  // Drawn, and back one cell to the cursor; it is visible already.
  EXPECT_EQ(d.Next(p), "X\b");
  p.cursor_shown = false;
  EXPECT_EQ(d.Next(p), "\x1b[?25l");
}

TEST(ScreenEncoder, ForgetDrawsEverythingAgain) {
  Drawn d(Blank());
  d.encoder.Forget();
  ScreenEncoder fresh(ColourMode::kTrueColour);
  std::string expected;
  fresh.Encode(Blank(), expected);
  EXPECT_EQ(d.Next(Blank()), expected);
}

// ANSI art as it usually is: glyphs of the code page's upper half, a new
// foreground every few cells, a new background less often. Drawing it over
// a different picture must stay well within one frame's worth of a slow
// link.
TEST(ScreenEncoder, FullChangeOfArtStaysUnder20KB) {
  const char32_t glyphs[] = {U'\u2591', U'\u2592', U'\u2593', U'\u2588', U'\u2584', U'\u2580', U'\u2550', U'a', U'#'};
  const TermColour colours[] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  Picture art;
  TermColour fg = 0, bg = 0;
  for (std::size_t i = 0; i < art.cells.size(); ++i) {
    if (i % 6 == 0) fg = colours[next(16)];
    if (i % 20 == 0) bg = colours[next(8)];
    art.cells[i] = {glyphs[next(9)], fg, bg};
  }
  Drawn d(Blank());
  const std::string out = d.Next(art);
  EXPECT_LT(out.size(), 20u * 1024u);
  EXPECT_EQ(d.Next(art), "");
}

TEST(PrintedPicture, RowsInColoursAndCursorBackWhereTheMagazineLeftIt) {
  Picture p = Blank();
  Set(p, 0, 0, U'\u2593', kRed, kBlack);
  p.cursor_on_screen = true;
  p.cursor_row = 23;
  p.cursor_column = 0;
  std::string out;
  AppendPrintedPicture(p, ColourMode::kTrueColour, true, out);
  EXPECT_TRUE(out.starts_with("\x1b[0m\x1b[38;2;170;0;0;48;2;0;0;0m\xe2\x96\x93 "));
  const std::string row_end = "\x1b[0m\r\n";
  std::size_t ends = 0;
  for (std::size_t at = out.find(row_end); at != std::string::npos; at = out.find(row_end, at + 1)) ++ends;
  EXPECT_EQ(ends, 24u);
  EXPECT_TRUE(out.ends_with(std::string(80, ' ') + "\x1b[0m\r\x1b[A"));

  out.clear();
  AppendPrintedPicture(p, ColourMode::kTrueColour, false, out);
  EXPECT_TRUE(out.ends_with("\x1b[0m\r\n"));
}

TEST(SizeMessage, SaysBothSizesCentred) {
  std::string out;
  AppendSizeMessage(60, 20, out);
  EXPECT_EQ(out,
            "\x1b[0m\x1b[?25l\x1b[H\x1b[2J"
            "\x1b[10;9Hobelisk needs a terminal of at least 80x25."
            "\x1b[11;22HThis one is 60x20.");
  out.clear();
  AppendSizeMessage(10, 1, out);
  EXPECT_EQ(out, "\x1b[0m\x1b[?25l\x1b[H\x1b[2J\x1b[Hobelisk ne");
}

}  // namespace
}  // namespace obelisk::terminal
