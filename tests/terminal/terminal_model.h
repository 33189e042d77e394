// A model of the terminal for the encoder's tests: the screen a VT100
// descendant (xterm, tmux) shows after the bytes the encoder writes, with
// the behaviours the encoder leans on: the wrap that waits past the last
// column, line feed and reverse index scrolling inside the margins, the
// background colour erased into lines scrolled in, cursor moves clamped to
// the screen.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace obelisk::terminal::testing {

// Feed is the only input. It hands escapes to Escape and printable UTF-8 to Print, while LineFeed
// and Scroll keep the cursor within the screen and the margins top_..bottom_. at() and the cursor
// getters read the result.
class TerminalModel {
 public:
  // Lies above the 24-bit range, so it cannot be mistaken for a 0xRRGGBB colour.
  static constexpr std::uint32_t kDefault = 0xFF000000;  // the terminal's own colour

  struct Cell {
    char32_t glyph = U' ';
    std::uint32_t fg = kDefault, bg = kDefault;
  };

  // The scroll region starts as the whole screen: top_ 0, bottom_ rows-1.
  TerminalModel(int columns, int rows)
      : columns_(columns), rows_(rows), bottom_(rows - 1), cells_(static_cast<std::size_t>(columns * rows)) {}

  // Row-major and 0-based, with no bounds check.
  const Cell& at(int row, int column) const { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }

  void Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        i = Escape(bytes, i);
      } else if (b == '\r') {
        column_ = 0;
        wrap_ = false;
        ++i;
      } else if (b == '\n') {
        LineFeed();
        ++i;
      } else if (b == '\b') {
        column_ = std::max(0, column_ - 1);
        wrap_ = false;
        ++i;
      } else {
        // The lead byte gives the length: below 80h one byte, below E0h two, below F0h three,
        // otherwise four.
        const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // Keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. Example: C3 A9 gives 0x03<<6 | 0x29 = 0xE9.
        char32_t c = length == 1 ? b : b & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        Print(c);
        i += length;
      }
    }
  }

 private:
  Cell& Mutable(int row, int column) { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }

  void Print(char32_t c) {
    // A wrap left pending at the last column takes effect only with the next printed character. A
    // CR, backspace or cursor move in between cancels it.
    if (wrap_) {
      column_ = 0;
      LineFeed();
    }
    Mutable(row_, column_) = Cell{c, fg_, bg_};
    if (column_ == columns_ - 1) {
      wrap_ = true;
    } else {
      ++column_;
    }
  }

  // Scrolls only when the cursor is on the bottom margin. Outside the region the cursor moves down
  // to the last row and then stays there.
  void LineFeed() {
    wrap_ = false;
    if (row_ == bottom_) {
      Scroll(top_, bottom_, +1);
    } else if (row_ < rows_ - 1) {
      ++row_;
    }
  }

  // Lines move up (+1) or down (-1) inside [first, last]; the line brought
  // in takes the current background.
  void Scroll(int first, int last, int direction) {
    auto row_at = [this](int row) { return cells_.begin() + row * columns_; };
    if (direction > 0) {
      // Up: rows first+1..last move to first..last-1 and row last is blanked. Down: copy_backward
      // is used because the destination overlaps the source further on.
      std::copy(row_at(first + 1), row_at(last + 1), row_at(first));
      std::fill(row_at(last), row_at(last + 1), Cell{U' ', fg_, bg_});
    } else {
      std::copy_backward(row_at(first), row_at(last), row_at(last + 1));
      std::fill(row_at(first), row_at(first + 1), Cell{U' ', fg_, bg_});
    }
  }

  std::size_t Escape(std::string_view s, std::size_t i) {
    // Esc M, reverse index, mirrors LineFeed: it scrolls down at the top margin. Every other
    // escape is parsed as CSI, skipping its second byte.
    if (s[i + 1] == 'M') {
      if (row_ == top_) {
        Scroll(top_, bottom_, -1);
      } else if (row_ > 0) {
        --row_;
      }
      wrap_ = false;
      return i + 2;
    }
    // CSI [?] parameters final
    std::size_t j = i + 2;
    const bool is_private = s[j] == '?';
    if (is_private) ++j;
    std::vector<int> p;
    std::string number;
    // Parameters are digit runs ended by ';'. An empty one is stored as -1, so ESC[;5H gives {-1,
    // 5}.
    for (; s[j] >= '0' && s[j] <= ';'; ++j) {
      if (s[j] == ';') {
        p.push_back(number.empty() ? -1 : std::stoi(number));
        number.clear();
      } else {
        number += s[j];
      }
    }
    p.push_back(number.empty() ? -1 : std::stoi(number));
    const char final = s[j];
    // Missing, empty and zero parameters all take the fallback, so CSI 0 A moves one line.
    auto arg = [&p](std::size_t k, int fallback) { return k < p.size() && p[k] > 0 ? p[k] : fallback; };
    if (is_private) {
      // Only private mode 25 is modelled: final 'h' shows the cursor and any other final hides it.
      // The early return leaves a waiting wrap waiting.
      if (p[0] == 25) cursor_visible_ = final == 'h';
      return j + 1;
    }
    switch (final) {
      // Example on 80x24: CSI 5;200H clamps to row 4, column 79.
      case 'H': row_ = std::clamp(arg(0, 1) - 1, 0, rows_ - 1); column_ = std::clamp(arg(1, 1) - 1, 0, columns_ - 1); break;
      case 'A': row_ = std::max(0, row_ - arg(0, 1)); break;
      case 'B': row_ = std::min(rows_ - 1, row_ + arg(0, 1)); break;
      case 'C': column_ = std::min(columns_ - 1, column_ + arg(0, 1)); break;
      case 'D': column_ = std::max(0, column_ - arg(0, 1)); break;
      case 'G': column_ = std::clamp(arg(0, 1) - 1, 0, columns_ - 1); break;
      // Setting margins homes the cursor.
      case 'r':
        top_ = arg(0, 1) - 1;
        bottom_ = arg(1, rows_) - 1;
        row_ = column_ = 0;
        break;
      case 'J':
        // Every J, whatever its parameter, clears the whole screen in the current colours.
        for (Cell& c : cells_) c = Cell{U' ', fg_, bg_};
        break;
      case 'm':
        Sgr(p);
        return j + 1;  // colours leave a waiting wrap waiting
      default: break;
    }
    // Every other sequence, including the ones ignored above, cancels a waiting wrap.
    wrap_ = false;
    return j + 1;
  }

  void Sgr(const std::vector<int>& p) {
    // Parameters are read in order, so later codes win: 0;38;5;1 resets and then sets the
    // foreground to index 1. Codes other than 0, 38 and 48 are skipped.
    for (std::size_t k = 0; k < p.size(); ++k) {
      const int code = p[k] < 0 ? 0 : p[k];
      if (code == 0) {
        fg_ = bg_ = kDefault;
      } else if ((code == 38 || code == 48) && p[k + 1] == 2) {
        (code == 38 ? fg_ : bg_) = static_cast<std::uint32_t>(p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4]);
        // 38;2;r;g;b packs r, g and b into 0xRRGGBB, and the four parameters after the 38 are
        // consumed. The 5;n form keeps n itself and consumes two.
        k += 4;
      } else if ((code == 38 || code == 48) && p[k + 1] == 5) {
        (code == 38 ? fg_ : bg_) = static_cast<std::uint32_t>(p[k + 2]);
        k += 2;
      }
    }
  }

  int columns_, rows_;
  int top_ = 0, bottom_;
  std::vector<Cell> cells_;
  int row_ = 0, column_ = 0;
  // Set after printing in the last column.
  bool wrap_ = false;
  bool cursor_visible_ = true;
  std::uint32_t fg_ = kDefault, bg_ = kDefault;
};

}  // namespace obelisk::terminal::testing
