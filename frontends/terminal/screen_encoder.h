// Turns pictures into terminal output: only the cells that differ from
// what the terminal shows, with cursor moves and colour changes only where
// they are needed and each chosen as the shortest that does the job.
#pragma once

#include <array>
#include <string>

#include "platform/render.h"

#include "frontends/terminal/picture.h"

namespace obelisk::terminal {

class ScreenEncoder {
 public:
  explicit ScreenEncoder(ColourMode mode) : mode_(mode) {}

  // Where the picture's top-left cell sits on the terminal (0-based), and
  // the terminal's width: a character written into its last column leaves
  // the cursor waiting to wrap, at no position a relative move can start
  // from.
  void SetPlacement(int top, int left, int terminal_columns);

  // The terminal's contents, colours and cursor are not known (it was
  // cleared, resized or given back to the shell meanwhile): the next Encode
  // draws every cell and states every colour.
  void Forget();

  // Appends what makes the terminal show `picture`; nothing at all when it
  // already does.
  void Encode(const Picture& picture, std::string& out);

 private:
  // `for_write`: a character is written right after the move.
  void MoveTo(int row, int column, bool for_write, std::string& out);
  void WriteCell(int row, int column, const TermCell& cell, std::string& out);
  bool GapRewritable(int row, int from, int to) const;
  // Row `row` of the picture looks like row `shown_row` of the terminal.
  bool RowShownAs(const Picture& picture, int row, int shown_row) const;
  void ScrollMovedRows(const Picture& picture, std::string& out);

  ColourMode mode_;
  int top_ = 0, left_ = 0, terminal_columns_ = kColumns;

  std::array<TermCell, kColumns * kRows> shown_{};
  bool shown_known_ = false;
  // The terminal's cursor in picture coordinates, when known; with
  // pending_wrap_ it waits past the terminal's last column of its row.
  bool cursor_known_ = false;
  bool pending_wrap_ = false;
  int cursor_row_ = 0, cursor_column_ = 0;
  // The colours the terminal writes with, when known.
  bool sgr_known_ = false;
  TermColour fg_ = 0, bg_ = 0;
  // Whether the terminal shows its cursor, when known.
  bool visibility_known_ = false;
  bool cursor_visible_ = false;
};

// The end picture for the normal screen: the rows one under the other from
// the current line on, in their colours (blank cells too), the colours
// reset at each line's end. With `return_cursor` the cursor goes back to
// the hardware cursor's cell, as DOS leaves its prompt there, when nothing
// but blanks follows it; otherwise (and without it) it goes below the last
// row, so the prompt never covers the picture.
void AppendPrintedPicture(const Picture& picture, ColourMode mode, bool return_cursor, std::string& out);

// What a terminal too small for 80x25 shows instead: the size needed and
// the size there is, centred.
void AppendSizeMessage(int terminal_columns, int terminal_rows, std::string& out);

}  // namespace obelisk::terminal
