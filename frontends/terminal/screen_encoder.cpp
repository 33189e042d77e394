// The screen differ and its byte-level encoding.
#include "frontends/terminal/screen_encoder.h"

#include <algorithm>
#include <string_view>

namespace obelisk::terminal {
namespace {

bool IsBlank(char32_t glyph) { return glyph == U' ' || glyph == U'\u00A0'; }
bool IsSolid(char32_t glyph) { return glyph == U'\u2588'; }

// A blank shows only its background and a solid block only its
// foreground; the other colour is free, which spares colour changes.
bool LooksSame(const TermCell& a, const TermCell& b) {
  if (IsBlank(a.glyph) && IsBlank(b.glyph)) return a.bg == b.bg;
  if (IsSolid(a.glyph) && IsSolid(b.glyph)) return a.fg == b.fg;
  return a == b;
}

// What a cell holds after the terminal scrolled new lines in: nothing a
// picture ever shows, so the cell is drawn again.
constexpr char32_t kUnknownGlyph = 0xFFFFFFFF;

// Shifts of up to this many rows are looked for; further ones are rare and
// leave little overlap to gain from.
constexpr int kMaxScrollRows = 12;

// The no-break space draws as a space; the space is one byte shorter.
char32_t Written(char32_t glyph) { return IsBlank(glyph) ? U' ' : glyph; }

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

// CSI n X, with the count left out where it is 1 (the default).
std::string Csi(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) AppendNumber(s, n);
  s.push_back(final);
  return s;
}

// Cursor position, 1-based; "ESC [ r H" when the column is 1, "ESC [ H"
// for the home cell.
std::string CursorPosition(int row, int column) {
  std::string s = "\x1b[";
  if (row != 1 || column != 1) AppendNumber(s, row);
  if (column != 1) {
    s.push_back(';');
    AppendNumber(s, column);
  }
  s.push_back('H');
  return s;
}

}  // namespace

void ScreenEncoder::SetPlacement(int top, int left, int terminal_columns) {
  if (top == top_ && left == left_ && terminal_columns == terminal_columns_) return;
  top_ = top;
  left_ = left;
  terminal_columns_ = terminal_columns;
  Forget();
}

void ScreenEncoder::Forget() {
  shown_known_ = false;
  cursor_known_ = false;
  pending_wrap_ = false;
  sgr_known_ = false;
  visibility_known_ = false;
}

// Writing the cells the cursor passes over again, in the colours already
// set, is the shortest move over a gap of a few unchanged cells.
bool ScreenEncoder::GapRewritable(int row, int from, int to) const {
  if (!sgr_known_) return false;
  for (int column = from; column < to; ++column) {
    const TermCell& cell = shown_[static_cast<std::size_t>(row * kColumns + column)];
    if (IsBlank(cell.glyph) ? cell.bg != bg_ : IsSolid(cell.glyph) ? cell.fg != fg_ : cell.fg != fg_ || cell.bg != bg_) {
      return false;
    }
  }
  return true;
}

void ScreenEncoder::MoveTo(int row, int column, bool for_write, std::string& out) {
  if (cursor_known_ && !pending_wrap_ && cursor_row_ == row && cursor_column_ == column) return;
  // A character written at the far right leaves the cursor waiting to wrap;
  // the next character written goes to the start of the next line by
  // itself.
  if (pending_wrap_ && for_write && left_ == 0 && row == cursor_row_ + 1 && column == 0) {
    pending_wrap_ = false;
    cursor_row_ = row;
    cursor_column_ = column;
    return;
  }
  std::string best = CursorPosition(top_ + row + 1, left_ + column + 1);
  if (cursor_known_) {
    // From a waiting wrap only a carriage return leads anywhere certain
    // (terminals differ on relative moves from there).
    const std::string prefix = pending_wrap_ ? "\r" : "";
    const int from = pending_wrap_ ? 0 : left_ + cursor_column_;
    const int to = left_ + column;
    const int dr = row - cursor_row_;
    const int dc = to - from;
    // Line feed keeps the column: output processing is off while the
    // magazine owns the terminal.
    const std::string vertical = dr == 0 ? "" : dr == 1 ? "\n" : dr > 0 ? Csi(dr, 'B') : Csi(-dr, 'A');
    std::string horizontals[5];
    int count = 0;
    if (dc == 0) {
      horizontals[count++] = "";
    } else {
      horizontals[count++] = Csi(to + 1, 'G');
      horizontals[count++] = dc == -1 ? "\b" : dc > 0 ? Csi(dc, 'C') : Csi(-dc, 'D');
      horizontals[count++] = to == 0 ? "\r" : "\r" + Csi(to, 'C');
      if (!pending_wrap_ && dr == 0 && dc > 0 && GapRewritable(row, cursor_column_, column)) {
        std::string gap;
        for (int c = cursor_column_; c < column; ++c) {
          AppendUtf8(gap, Written(shown_[static_cast<std::size_t>(row * kColumns + c)].glyph));
        }
        horizontals[count++] = std::move(gap);
      }
    }
    for (int i = 0; i < count; ++i) {
      const std::size_t size = prefix.size() + vertical.size() + horizontals[i].size();
      if (size < best.size()) best = prefix + vertical + horizontals[i];
    }
  }
  out += best;
  cursor_known_ = true;
  pending_wrap_ = false;
  cursor_row_ = row;
  cursor_column_ = column;
}

void ScreenEncoder::WriteCell(int row, int column, const TermCell& cell, std::string& out) {
  MoveTo(row, column, true, out);
  // The colour a cell does not show is left as it is; the first write
  // after the state was forgotten states both.
  const bool set_fg = !sgr_known_ || (!IsBlank(cell.glyph) && cell.fg != fg_);
  const bool set_bg = !sgr_known_ || (!IsSolid(cell.glyph) && cell.bg != bg_);
  AppendSgr(out, mode_, set_fg, cell.fg, set_bg, cell.bg);
  if (set_fg) fg_ = cell.fg;
  if (set_bg) bg_ = cell.bg;
  sgr_known_ = true;
  AppendUtf8(out, Written(cell.glyph));
  shown_[static_cast<std::size_t>(row * kColumns + column)] = cell;
  ++cursor_column_;
  if (left_ + cursor_column_ >= terminal_columns_) pending_wrap_ = true;
}

bool ScreenEncoder::RowShownAs(const Picture& picture, int row, int shown_row) const {
  for (int column = 0; column < kColumns; ++column) {
    if (!LooksSame(shown_[static_cast<std::size_t>(shown_row * kColumns + column)], picture.at(row, column))) {
      return false;
    }
  }
  return true;
}

// Rows that moved up or down as a block (an article scrolled by a line, a
// picture scrolled by the start address) are moved by the terminal: a
// scrolling region around them and line feeds at its bottom (or reverse
// index at its top), which every VT100 descendant does, instead of
// drawing every row again. The lines scrolled in are drawn as usual.
void ScreenEncoder::ScrollMovedRows(const Picture& picture, std::string& out) {
  std::array<bool, kRows> unchanged;
  int changed = 0;
  for (int row = 0; row < kRows; ++row) {
    unchanged[static_cast<std::size_t>(row)] = RowShownAs(picture, row, row);
    changed += unchanged[static_cast<std::size_t>(row)] ? 0 : 1;
  }
  if (changed < 2) return;

  // The shift and run of rows (first..last, showing what rows first+shift
  // .. last+shift showed) that spares the most rows from being drawn.
  int best_gain = 1, best_shift = 0, best_first = 0, best_last = 0;
  for (int shift = -kMaxScrollRows; shift <= kMaxScrollRows; ++shift) {
    if (shift == 0) continue;
    for (int row = std::max(0, -shift); row < std::min(kRows, kRows - shift);) {
      if (!RowShownAs(picture, row, row + shift)) {
        ++row;
        continue;
      }
      const int first = row;
      int spared = 0;
      for (; row < std::min(kRows, kRows - shift) && RowShownAs(picture, row, row + shift); ++row) {
        spared += unchanged[static_cast<std::size_t>(row)] ? 0 : 1;
      }
      const int last = row - 1;
      // The lines scrolled in must be drawn; those that showed the right
      // thing already are a loss.
      const int in_first = shift > 0 ? last + 1 : first + shift;
      int lost = 0;
      for (int r = in_first; r < in_first + std::abs(shift); ++r) lost += unchanged[static_cast<std::size_t>(r)] ? 1 : 0;
      if (spared - lost > best_gain) {
        best_gain = spared - lost;
        best_shift = shift;
        best_first = first;
        best_last = last;
      }
    }
  }
  if (best_shift == 0) return;

  // The region spans the rows that move and the rows they come from.
  const int top = best_shift > 0 ? best_first : best_first + best_shift;
  const int bottom = best_shift > 0 ? best_last + best_shift : best_last;
  const int lines = std::abs(best_shift);
  // Lines scrolled in take the current background across the whole
  // terminal; beside a centred picture that must stay the terminal's own.
  if (terminal_columns_ > kColumns) {
    out += "\x1b[0m";
    sgr_known_ = false;
  }
  out += "\x1b[" + std::to_string(top_ + top + 1) + ";" + std::to_string(top_ + bottom + 1) + "r";
  if (best_shift > 0) {
    out += CursorPosition(top_ + bottom + 1, 1);
    out.append(static_cast<std::size_t>(lines), '\n');
  } else {
    out += CursorPosition(top_ + top + 1, 1);
    for (int i = 0; i < lines; ++i) out += "\x1bM";
  }
  // The margins back to the whole screen, which homes the cursor.
  out += "\x1b[r";
  cursor_known_ = false;
  pending_wrap_ = false;

  auto row_of = [this](int row) { return shown_.begin() + row * kColumns; };
  if (best_shift > 0) {
    std::copy(row_of(top + lines), row_of(bottom + 1), row_of(top));
    std::fill(row_of(bottom + 1 - lines), row_of(bottom + 1), TermCell{kUnknownGlyph, 0, 0});
  } else {
    std::copy_backward(row_of(top), row_of(bottom + 1 - lines), row_of(bottom + 1));
    std::fill(row_of(top), row_of(top + lines), TermCell{kUnknownGlyph, 0, 0});
  }
}

void ScreenEncoder::Encode(const Picture& picture, std::string& out) {
  if (shown_known_) ScrollMovedRows(picture, out);
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const TermCell& want = picture.at(row, column);
      if (shown_known_ && LooksSame(shown_[static_cast<std::size_t>(row * kColumns + column)], want)) continue;
      WriteCell(row, column, want, out);
    }
  }
  shown_known_ = true;

  if (picture.cursor_shown) {
    MoveTo(picture.cursor_row, picture.cursor_column, false, out);
    if (!visibility_known_ || !cursor_visible_) out += "\x1b[?25h";
  } else if (!visibility_known_ || cursor_visible_) {
    out += "\x1b[?25l";
  }
  visibility_known_ = true;
  cursor_visible_ = picture.cursor_shown;
}

namespace {

// Whether nothing but blanks lies from the cursor's cell to the picture's
// end, so that the shell's prompt written there covers none of it.
bool BlankFromCursor(const Picture& picture) {
  for (int row = picture.cursor_row; row < kRows; ++row) {
    for (int column = row == picture.cursor_row ? picture.cursor_column : 0; column < kColumns; ++column) {
      if (!IsBlank(picture.at(row, column).glyph)) return false;
    }
  }
  return true;
}

}  // namespace

void AppendPrintedPicture(const Picture& picture, ColourMode mode, bool return_cursor, std::string& out) {
  out += "\x1b[0m";
  for (int row = 0; row < kRows; ++row) {
    bool known = false;
    TermColour fg = 0, bg = 0;
    for (int column = 0; column < kColumns; ++column) {
      const TermCell& cell = picture.at(row, column);
      const bool set_fg = !known || (!IsBlank(cell.glyph) && cell.fg != fg);
      const bool set_bg = !known || (!IsSolid(cell.glyph) && cell.bg != bg);
      AppendSgr(out, mode, set_fg, cell.fg, set_bg, cell.bg);
      if (set_fg) fg = cell.fg;
      if (set_bg) bg = cell.bg;
      known = true;
      AppendUtf8(out, Written(cell.glyph));
    }
    // Reset before the line ends, or a terminal that scrolls would fill the
    // new line with the last background.
    out += "\x1b[0m";
    if (row + 1 < kRows) out += "\r\n";
  }
  // An end that came in the middle of a screen (a signal, a Ctrl-Break)
  // leaves the cursor wherever that screen had it, often on its top rows:
  // there it would let the prompt overwrite the picture.
  if (return_cursor && picture.cursor_on_screen && BlankFromCursor(picture)) {
    out += "\r";
    const int up = kRows - 1 - picture.cursor_row;
    if (up > 0) out += Csi(up, 'A');
    if (picture.cursor_column > 0) out += Csi(picture.cursor_column, 'C');
  } else {
    out += "\r\n";
  }
}

void AppendSizeMessage(int terminal_columns, int terminal_rows, std::string& out) {
  const std::string lines[2] = {
      "obelisk needs a terminal of at least " + std::to_string(kColumns) + "x" + std::to_string(kRows) + ".",
      "This one is " + std::to_string(terminal_columns) + "x" + std::to_string(terminal_rows) + ".",
  };
  out += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
  const int first_row = std::max(0, terminal_rows / 2 - 1);
  for (int i = 0; i < 2 && first_row + i < terminal_rows; ++i) {
    const std::string_view text = std::string_view(lines[i]).substr(0, static_cast<std::size_t>(std::max(0, terminal_columns)));
    const int column = std::max(0, (terminal_columns - static_cast<int>(text.size())) / 2);
    out += CursorPosition(first_row + i + 1, column + 1);
    out += text;
  }
}

}  // namespace obelisk::terminal
