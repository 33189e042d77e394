// What the terminal should show for a Frame: 80x25 cells, each a Unicode
// character in two terminal colours, and where the cursor is. Colours are
// the DAC's, as 24-bit SGR where the terminal announces true colour, else
// the nearest entry of the xterm 256-colour cube, chosen once per DAC
// change. Glyphs the magazine redefined in font plane 2 (the VU meter's
// bars) show as the character whose shape in the default font comes
// closest, drawn inverted when that fits better: a terminal cannot load a
// font.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/vga.h"

namespace obelisk::terminal {

// --- Colours ------------------------------------------------------------------

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The renderer's expansion: 63 becomes 255 and 0 stays 0, so the terminal
// shows the same 8-bit colour as the window and the PNG snapshots.
Rgb RgbFromDac(const DacColour& colour);

enum class ColourMode { kTrueColour, kCube256 };

// True colour when COLORTERM says "truecolor" or "24bit" (the convention
// terminals and SSH's SendEnv carry it by); anything else gets the cube.
ColourMode ColourModeFromEnvironment(const char* colorterm);

// The entry of the 256-colour palette (16-255, the 6x6x6 cube and the grey
// ramp) closest to `rgb`. Entries 0-15 are left out: their colours are
// whatever the user's theme makes them.
std::uint8_t NearestCubeIndex(Rgb rgb);

// A colour in the form the terminal is told it: 0xRRGGBB in true colour,
// the palette index in cube mode.
using TermColour = std::uint32_t;

// The 256 DAC entries resolved for the terminal. Update recomputes only the
// entries whose DAC value changed, so a fade costs one search per colour
// per step and a steady palette costs nothing.
class PaletteMap {
 public:
  explicit PaletteMap(ColourMode mode);

  void Update(const std::array<DacColour, 256>& dac);
  TermColour operator[](std::uint8_t dac_index) const { return resolved_[dac_index]; }
  ColourMode mode() const { return mode_; }

 private:
  TermColour Resolve(const DacColour& colour) const;

  ColourMode mode_;
  bool filled_ = false;
  std::array<DacColour, 256> dac_{};
  std::array<TermColour, 256> resolved_{};
};

// Appends one SGR sequence setting the foreground, the background or both
// (a side is left out when its `set_` flag is false).
void AppendSgr(std::string& out, ColourMode mode, bool set_fg, TermColour fg, bool set_bg, TermColour bg);

// --- Glyphs -------------------------------------------------------------------

// Scan lines 0-15 of one glyph, bit 7 the leftmost dot.
using GlyphBitmap = std::array<std::uint8_t, 16>;

struct GlyphChoice {
  char32_t code_point = U' ';
  // Draw with foreground and background swapped: the character's shape
  // matches the glyph's background dots.
  bool inverse = false;
  friend bool operator==(const GlyphChoice&, const GlyphChoice&) = default;
};

class GlyphMatcher {
 public:
  GlyphMatcher();

  // The closest candidate for any bitmap. Candidates are the 256 shapes of
  // the default font under their code page 437 characters, and the block
  // elements U+2581-U+259F, whose shapes are exact fractions of the cell.
  GlyphChoice Match(const GlyphBitmap& bitmap) const;

  // What to show for `character` drawn with `bitmap`: its own code page 437
  // character while the glyph is the default one, else the match, which is
  // searched once per distinct bitmap and kept.
  GlyphChoice Lookup(std::uint8_t character, const std::uint8_t* bitmap);

 private:
  struct Candidate {
    char32_t code_point;
    GlyphBitmap shape;
  };
  static int Score(const GlyphBitmap& a, const GlyphBitmap& b);

  std::vector<Candidate> candidates_;
  std::map<GlyphBitmap, GlyphChoice> matched_;
};

// --- Cells --------------------------------------------------------------------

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
