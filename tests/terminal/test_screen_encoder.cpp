// The screen differ: only what changed, in as few bytes as the terminal
// allows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "frontends/terminal/screen_encoder.h"
#include "tests/terminal/terminal_model.h"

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

// Whatever happens to the picture, a terminal fed the encoder's bytes
// shows it: cells changed here and there, blocks of rows scrolled up and
// down, whole new pictures, the cursor moving, on an 80x25 terminal and
// centred in a larger one.
TEST(ScreenEncoder, TerminalFedTheBytesShowsEveryPicture) {
  struct Geometry {
    int columns, rows, top, left;
  };
  for (const Geometry g : {Geometry{80, 25, 0, 0}, Geometry{100, 30, 2, 10}}) {
    SCOPED_TRACE(g.columns);
    std::uint32_t seed = 99;
    auto next = [&seed](std::uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    const char32_t glyphs[] = {U' ', U'\u2588', U'\u2591', U'\u2593', U'a', U'Z', U'\u2550', U'\u00A0'};
    auto random_cell = [&] {
      return TermCell{glyphs[next(8)], next(4) * 0x550000u, next(3) * 0x0055AAu};
    };
    Picture p;
    for (TermCell& c : p.cells) c = random_cell();
    ScreenEncoder encoder(ColourMode::kTrueColour);
    encoder.SetPlacement(g.top, g.left, g.columns);
    testing::TerminalModel terminal(g.columns, g.rows);
    int scrolled = 0, moved_by_terminal = 0;
    for (int step = 0; step < 300; ++step) {
      switch (next(5)) {
        case 0:
          for (std::uint32_t n = next(40); n > 0; --n) p.cells[next(2000)] = random_cell();
          break;
        case 1: {
          // Rows first..last move by `shift`; the rows left behind get new
          // cells.
          const int first = static_cast<int>(next(20)), last = first + 2 + static_cast<int>(next(static_cast<std::uint32_t>(23 - first)));
          const int shift = static_cast<int>(next(3)) + 1;
          const bool up = next(2) == 0;
          Picture moved = p;
          for (int row = first; row <= last; ++row) {
            const int from = up ? row + shift : row - shift;
            for (int column = 0; column < kColumns; ++column) {
              moved.cells[static_cast<std::size_t>(row * kColumns + column)] =
                  from >= first && from <= last ? p.at(from, column) : random_cell();
            }
          }
          p = moved;
          ++scrolled;
          break;
        }
        case 2:
          if (next(6) == 0) {
            for (TermCell& c : p.cells) c = random_cell();
          }
          break;
        case 3:
          p.cursor_on_screen = true;
          p.cursor_shown = next(3) != 0;
          p.cursor_row = static_cast<int>(next(25));
          p.cursor_column = static_cast<int>(next(80));
          break;
        default:
          break;
      }
      std::string out;
      encoder.Encode(p, out);
      terminal.Feed(out);
      if (out.find("\x1b[r") != std::string::npos) ++moved_by_terminal;
      for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
          const TermCell& want = p.at(row, column);
          const auto& shown = terminal.at(g.top + row, g.left + column);
          const bool blank = want.glyph == U' ' || want.glyph == U'\u00A0';
          const bool same = blank ? shown.glyph == U' ' && shown.bg == want.bg
                            : want.glyph == U'\u2588' ? shown.glyph == want.glyph && shown.fg == want.fg
                                                        : shown.glyph == want.glyph && shown.fg == want.fg && shown.bg == want.bg;
          ASSERT_TRUE(same) << "step " << step << " row " << row << " column " << column << ": want U+" << std::hex
                            << static_cast<std::uint32_t>(want.glyph) << " " << want.fg << "/" << want.bg << ", shown U+"
                            << static_cast<std::uint32_t>(shown.glyph) << " " << shown.fg << "/" << shown.bg;
        }
      }
      // Beside the picture the terminal keeps its own background.
      for (int row = 0; row < g.rows; ++row) {
        for (int column = 0; column < g.columns; ++column) {
          const bool inside = row >= g.top && row < g.top + kRows && column >= g.left && column < g.left + kColumns;
          if (!inside) {
            ASSERT_EQ(terminal.at(row, column).bg, testing::TerminalModel::kDefault) << row << "," << column;
          }
        }
      }
      ASSERT_EQ(terminal.cursor_visible(), p.cursor_shown);
      if (p.cursor_shown) {
        ASSERT_EQ(terminal.cursor_row(), g.top + p.cursor_row);
        ASSERT_EQ(terminal.cursor_column(), g.left + p.cursor_column);
      }
      std::string again;
      encoder.Encode(p, again);
      ASSERT_EQ(again, "") << "step " << step;
    }
    EXPECT_GT(scrolled, 30);
    EXPECT_GT(moved_by_terminal, 10);
  }
}

// An article window of 17 rows scrolled by a line: the terminal moves the
// rows, and only the new line is drawn.
TEST(ScreenEncoder, ScrolledRowsAreMovedNotDrawn) {
  Picture p = Blank();
  for (int row = 7; row < 24; ++row) {
    for (int column = 0; column < 70; ++column) Set(p, row, column, static_cast<char32_t>(U'a' + (row + column) % 26));
  }
  Drawn d(p);
  Picture q = Blank();
  for (int row = 7; row < 24; ++row) {
    for (int column = 0; column < 70; ++column) Set(q, row, column, static_cast<char32_t>(U'a' + (row + 1 + column) % 26));
  }
  const std::string out = d.Next(q);
  EXPECT_TRUE(out.starts_with("\x1b[8;24r\x1b[24H\n\x1b[r")) << out.substr(0, 20);
  EXPECT_LT(out.size(), 120u);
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

// The shell's prompt goes where the cursor is left: back at the magazine's
// cursor only when nothing of the picture follows it there.
TEST(PrintedPicture, CursorGoesBelowThePictureWhenThePromptWouldCoverIt) {
  struct Case {
    int cursor_row, cursor_column;
    bool returned;
  };
  const Case cases[] = {
      {23, 0, true},    // below the last drawn row: where DOS leaves its prompt
      {0, 2, true},     // after the last drawn cell of row 0
      {0, 0, false},    // on the drawn cell
      {1, 78, false},   // a menu's cursor, the rows below still drawn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cursor_row) + "," + std::to_string(c.cursor_column));
    Picture p = Blank();
    Set(p, 0, 0, U'A');
    Set(p, 0, 1, U'B');
    if (c.cursor_row > 0) Set(p, 10, 40, U'C');
    p.cursor_on_screen = true;
    p.cursor_row = c.cursor_row;
    p.cursor_column = c.cursor_column;
    std::string out;
    AppendPrintedPicture(p, ColourMode::kTrueColour, true, out);
    EXPECT_EQ(out.ends_with("\x1b[0m\r\n"), !c.returned);
  }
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
