// What the terminal should show for a Frame: 80x25 cells, each a Unicode
// character in two terminal colours, and where the cursor is.
#pragma once

#include <array>
#include <cstdint>

#include "frontends/terminal/colour.h"
#include "frontends/terminal/glyph_matcher.h"
#include "platform/frame.h"

namespace obelisk::terminal {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

struct TermCell {
  char32_t glyph = U' ';
  TermColour fg = 0, bg = 0;
  friend bool operator==(const TermCell&, const TermCell&) = default;
};

struct Picture {
  std::array<TermCell, kColumns * kRows> cells{};
  // The hardware cursor's cell when it lies on the screen (also while it
  // is switched off, so the end picture can leave the host's cursor there).
  bool cursor_on_screen = false;
  bool cursor_shown = false;
  int cursor_row = 0, cursor_column = 0;
  // Some cell blinks: the picture changes with the blink phase alone.
  bool blinks = false;

  const TermCell& at(int row, int column) const { return cells[static_cast<std::size_t>(row * kColumns + column)]; }
};

// The VGA blinks characters with attribute bit 7 every 16 frames, starting
// in the visible half (the same phase the renderer draws).
inline constexpr std::uint64_t kCharBlinkFrames = 16;
inline bool BlinkVisible(std::uint64_t frame_number) { return (frame_number / kCharBlinkFrames) % 2 == 0; }

class PictureBuilder {
 public:
  explicit PictureBuilder(ColourMode mode) : palette_(mode) {}

  // Text mode: the visible cells (start address, preset row scan and line
  // compare at row precision), colours through the attribute palette and
  // the DAC, glyphs from plane 2 through the character map select, blink in
  // the given phase. Mode 100h: the cells the teletype drew, each in its
  // DAC colour on colour 0.
  void Build(const Frame& frame, bool blink_visible, Picture& out);

  ColourMode mode() const { return palette_.mode(); }

 private:
  void BuildText(const Frame& frame, bool blink_visible, Picture& out);
  void BuildGraphics(const Frame& frame, Picture& out);
  void PlaceCursor(const Frame& frame, Picture& out) const;

  PaletteMap palette_;
  GlyphMatcher glyphs_;
};

}  // namespace obelisk::terminal
