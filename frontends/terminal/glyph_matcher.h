// Redefined glyphs as Unicode characters. The magazine draws some shapes of
// its own into font plane 2 (the VU meter's bars); a terminal cannot load a
// font, so each redefined glyph is shown as the character whose shape in
// the default font comes closest, drawn inverted when that fits better.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace obelisk::terminal {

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

}  // namespace obelisk::terminal
