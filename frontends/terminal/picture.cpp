// A Frame as terminal cells: DAC colours for the terminal, redefined
// glyphs by nearest shape, and the cells themselves.
#include "frontends/terminal/picture.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>

#include "platform/render.h"

namespace obelisk::terminal {

// --- Colours ------------------------------------------------------------------

namespace {

// The xterm cube's six levels per component, and its grey ramp 232-255.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kGreyFirst = 8, kGreyStep = 10, kGreyCount = 24;

int NearestLevel(int value) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
  }
  return best;
}

// "Redmean": a weighting of the components that follows how the eye
// separates colours far better than plain RGB distance, at the cost of a
// few multiplications.
long Distance(Rgb a, int r, int g, int b) {
  const long mean = (a.r + r) / 2;
  const long dr = a.r - r, dg = a.g - g, db = a.b - b;
  return ((512 + mean) * dr * dr >> 8) + 4 * dg * dg + ((767 - mean) * db * db >> 8);
}

void AppendNumber(std::string& out, unsigned value) {
  char digits[4];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out.push_back(digits[--n]);
}

void AppendColour(std::string& out, ColourMode mode, char layer, TermColour colour) {
  out.push_back(layer);
  if (mode == ColourMode::kTrueColour) {
    out += "8;2;";
    AppendNumber(out, colour >> 16);
    out.push_back(';');
    AppendNumber(out, (colour >> 8) & 0xFF);
    out.push_back(';');
    AppendNumber(out, colour & 0xFF);
  } else {
    out += "8;5;";
    AppendNumber(out, colour);
  }
}

}  // namespace

Rgb RgbFromDac(const DacColour& colour) {
  auto eight = [](std::uint8_t v) {
    v &= 0x3F;
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
  };
  return {eight(colour.r), eight(colour.g), eight(colour.b)};
}

ColourMode ColourModeFromEnvironment(const char* colorterm) {
  if (colorterm == nullptr) return ColourMode::kCube256;
  const std::string_view value = colorterm;
  return value == "truecolor" || value == "24bit" ? ColourMode::kTrueColour : ColourMode::kCube256;
}

std::uint8_t NearestCubeIndex(Rgb rgb) {
  const int ri = NearestLevel(rgb.r), gi = NearestLevel(rgb.g), bi = NearestLevel(rgb.b);
  int best_index = 16 + 36 * ri + 6 * gi + bi;
  long best = Distance(rgb, kCubeLevels[ri], kCubeLevels[gi], kCubeLevels[bi]);
  for (int i = 0; i < kGreyCount; ++i) {
    const int level = kGreyFirst + kGreyStep * i;
    const long d = Distance(rgb, level, level, level);
    if (d < best) {
      best = d;
      best_index = 232 + i;
    }
  }
  return static_cast<std::uint8_t>(best_index);
}

PaletteMap::PaletteMap(ColourMode mode) : mode_(mode) {}

TermColour PaletteMap::Resolve(const DacColour& colour) const {
  const Rgb rgb = RgbFromDac(colour);
  if (mode_ == ColourMode::kTrueColour) return TermColour{rgb.r} << 16 | TermColour{rgb.g} << 8 | rgb.b;
  return NearestCubeIndex(rgb);
}

void PaletteMap::Update(const std::array<DacColour, 256>& dac) {
  for (std::size_t i = 0; i < dac.size(); ++i) {
    if (filled_ && dac[i] == dac_[i]) continue;
    dac_[i] = dac[i];
    resolved_[i] = Resolve(dac[i]);
  }
  filled_ = true;
}

void AppendSgr(std::string& out, ColourMode mode, bool set_fg, TermColour fg, bool set_bg, TermColour bg) {
  if (!set_fg && !set_bg) return;
  out += "\x1b[";
  if (set_fg) AppendColour(out, mode, '3', fg);
  if (set_fg && set_bg) out.push_back(';');
  if (set_bg) AppendColour(out, mode, '4', bg);
  out.push_back('m');
}

// --- Glyphs -------------------------------------------------------------------

namespace {

// A bitmap of the dots inside the rectangle [left, right) x [top, bottom)
// of the 8x16 cell.
GlyphBitmap Rectangle(int left, int right, int top, int bottom) {
  GlyphBitmap shape{};
  std::uint8_t row = 0;
  for (int x = left; x < right; ++x) row = static_cast<std::uint8_t>(row | (0x80 >> x));
  for (int y = top; y < bottom; ++y) shape[static_cast<std::size_t>(y)] = row;
  return shape;
}

GlyphBitmap Union(const GlyphBitmap& a, const GlyphBitmap& b) {
  GlyphBitmap out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(a[i] | b[i]);
  return out;
}

// Quadrants U+2596-U+259F as sets of upper-left, upper-right, lower-left
// and lower-right quarters.
enum : unsigned { kUL = 1, kUR = 2, kLL = 4, kLR = 8 };
constexpr std::array<unsigned, 10> kQuadrants = {
    kLL, kLR, kUL, kUL | kLL | kLR, kUL | kLR, kUL | kUR | kLL, kUL | kUR | kLR, kUR, kUR | kLL, kUR | kLL | kLR};

}  // namespace

GlyphMatcher::GlyphMatcher() {
  // Block elements first: on an equal score the plainer shape wins.
  candidates_.push_back({U'\u2588', Rectangle(0, 8, 0, 16)});
  for (int eighths = 1; eighths <= 7; ++eighths) {
    candidates_.push_back({static_cast<char32_t>(0x2580 + eighths), Rectangle(0, 8, 16 - 2 * eighths, 16)});
    candidates_.push_back({static_cast<char32_t>(0x2590 - eighths), Rectangle(0, eighths, 0, 16)});
  }
  candidates_.push_back({U'\u2580', Rectangle(0, 8, 0, 8)});
  candidates_.push_back({U'\u2590', Rectangle(4, 8, 0, 16)});
  candidates_.push_back({U'\u2594', Rectangle(0, 8, 0, 2)});
  candidates_.push_back({U'\u2595', Rectangle(7, 8, 0, 16)});
  for (std::size_t i = 0; i < kQuadrants.size(); ++i) {
    const unsigned q = kQuadrants[i];
    GlyphBitmap shape{};
    if (q & kUL) shape = Union(shape, Rectangle(0, 4, 0, 8));
    if (q & kUR) shape = Union(shape, Rectangle(4, 8, 0, 8));
    if (q & kLL) shape = Union(shape, Rectangle(0, 4, 8, 16));
    if (q & kLR) shape = Union(shape, Rectangle(4, 8, 8, 16));
    candidates_.push_back({static_cast<char32_t>(0x2596 + i), shape});
  }
  std::set<char32_t> seen;
  for (const Candidate& c : candidates_) seen.insert(c.code_point);
  for (int ch = 0; ch < 256; ++ch) {
    // 00h and FFh draw as blanks like the space; one blank is enough.
    if (!seen.insert(kCp437ToUnicode[ch]).second) continue;
    Candidate c{kCp437ToUnicode[ch], {}};
    std::memcpy(c.shape.data(), kDefaultFont[ch], c.shape.size());
    candidates_.push_back(c);
  }
}

// Dots that differ count twice; on top, the lit dots are counted in 2x2
// blocks and the counts compared, so that of two shapes missing the glyph
// by the same number of dots the one whose ink lies in the same places
// wins (a bar one dot narrower beats a pattern scattered over the cell).
int GlyphMatcher::Score(const GlyphBitmap& a, const GlyphBitmap& b) {
  int score = 0;
  for (std::size_t y = 0; y < 16; ++y) score += 2 * std::popcount(static_cast<unsigned>(a[y] ^ b[y]));
  for (std::size_t y = 0; y < 16; y += 2) {
    for (int x = 0; x < 8; x += 2) {
      const unsigned mask = 0xC0u >> x;
      const int ink_a = std::popcount(a[y] & mask) + std::popcount(a[y + 1] & mask);
      const int ink_b = std::popcount(b[y] & mask) + std::popcount(b[y + 1] & mask);
      score += std::abs(ink_a - ink_b);
    }
  }
  return score;
}

GlyphChoice GlyphMatcher::Match(const GlyphBitmap& bitmap) const {
  GlyphBitmap inverted{};
  for (std::size_t i = 0; i < bitmap.size(); ++i) inverted[i] = static_cast<std::uint8_t>(~bitmap[i]);
  // On an equal score the character drawn as it is wins over one drawn
  // inverted, and the earlier candidate over the later.
  GlyphChoice best{};
  int best_rank = 1 << 30;
  for (const Candidate& c : candidates_) {
    const int straight = 2 * Score(bitmap, c.shape);
    if (straight < best_rank) {
      best_rank = straight;
      best = {c.code_point, false};
    }
    const int flipped = 2 * Score(inverted, c.shape) + 1;
    if (flipped < best_rank) {
      best_rank = flipped;
      best = {c.code_point, true};
    }
  }
  return best;
}

GlyphChoice GlyphMatcher::Lookup(std::uint8_t character, const std::uint8_t* bitmap) {
  if (std::memcmp(bitmap, kDefaultFont[character], 16) == 0) return {kCp437ToUnicode[character], false};
  GlyphBitmap key;
  std::memcpy(key.data(), bitmap, key.size());
  const auto found = matched_.find(key);
  if (found != matched_.end()) return found->second;
  // A program that draws a new shape every frame must not grow this without
  // bound; starting over only costs searches again.
  constexpr std::size_t kMaxKept = 4096;
  if (matched_.size() >= kMaxKept) matched_.clear();
  const GlyphChoice choice = Match(key);
  matched_.emplace(key, choice);
  return choice;
}

// --- Cells --------------------------------------------------------------------

namespace {

constexpr std::uint32_t kTextCells = Vga::kTextBytes / 2;
constexpr int kLinesPerRow = 16;

// Sequencer register 3: map B in bits 0-1 with bit 4 as its high bit, map
// A in bits 2-3 with bit 5. Map n starts at (n & 3) * 16 KiB plus 8 KiB
// when n >= 4; a glyph takes 32 bytes, one a scan line.
std::uint32_t FontMapOffset(unsigned map) { return (map & 3u) * 16384u + (map >> 2) * 8192u; }
unsigned MapA(std::uint8_t select) { return ((select >> 2) & 3u) | ((select >> 3) & 4u); }
unsigned MapB(std::uint8_t select) { return (select & 3u) | ((select >> 2) & 4u); }

// The memory cell a screen row starts from, taken at the row's middle scan
// line as Frame::VisibleCells takes it: from the start address and preset
// row scan down to the line compare, from address 0 below it.
std::uint32_t RowAddress(const Frame& frame, int row) {
  const int line = row * kLinesPerRow + kLinesPerRow / 2;
  const int cell_height = (frame.max_scan_line & 0x1F) + 1;
  if (line <= frame.line_compare) {
    const int scan = frame.preset_row_scan + line;
    return frame.start_address + static_cast<std::uint32_t>(scan / cell_height) * kColumns;
  }
  return static_cast<std::uint32_t>((line - frame.line_compare - 1) / cell_height) * kColumns;
}

}  // namespace

void PictureBuilder::Build(const Frame& frame, bool blink_visible, Picture& out) {
  palette_.Update(frame.dac);
  out.blinks = false;
  out.cursor_on_screen = false;
  out.cursor_shown = false;
  if (frame.graphics) {
    BuildGraphics(frame, out);
  } else {
    BuildText(frame, blink_visible, out);
    PlaceCursor(frame, out);
  }
}

void PictureBuilder::BuildText(const Frame& frame, bool blink_visible, Picture& out) {
  // The attribute controller turns each of the 16 text colours into a DAC
  // index through its palette registers.
  std::array<TermColour, 16> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = palette_[frame.attribute_palette[i] & 0x3F];

  // Attribute bit 3 picks map A when set, map B when clear. Each glyph is
  // looked at once per frame, not once per cell.
  const std::array<std::uint32_t, 2> map_offset = {FontMapOffset(MapB(frame.char_map_select)),
                                                   FontMapOffset(MapA(frame.char_map_select))};
  std::array<std::array<GlyphChoice, 256>, 2> choices;
  std::array<std::array<bool, 256>, 2> looked_up{};

  const std::array<std::uint8_t, 4000> cells = frame.VisibleCells();
  for (std::size_t i = 0; i < out.cells.size(); ++i) {
    const std::uint8_t ch = cells[2 * i];
    const std::uint8_t attr = cells[2 * i + 1];
    const std::size_t map = (attr >> 3) & 1;
    if (!looked_up[map][ch]) {
      choices[map][ch] = glyphs_.Lookup(ch, frame.font.data() + map_offset[map] + ch * 32u);
      looked_up[map][ch] = true;
    }
    const GlyphChoice choice = choices[map][ch];
    TermCell& cell = out.cells[i];
    cell.fg = colours[attr & 0x0F];
    // With blinking enabled, bit 7 blinks the character instead of
    // brightening the background.
    cell.bg = colours[frame.blink_enabled ? (attr >> 4) & 7 : attr >> 4];
    cell.glyph = choice.code_point;
    if (choice.inverse) std::swap(cell.fg, cell.bg);
    if (frame.blink_enabled && (attr & 0x80)) {
      out.blinks = true;
      if (!blink_visible) {
        // The hidden half shows the background alone.
        cell.glyph = U' ';
        cell.bg = colours[(attr >> 4) & 7];
        cell.fg = cell.bg;
      }
    }
  }
}

void PictureBuilder::BuildGraphics(const Frame& frame, Picture& out) {
  // The teletype draws ROM-font glyphs in a colour on colour 0; the font
  // plane plays no part in mode 100h.
  for (std::size_t i = 0; i < out.cells.size(); ++i) {
    const std::uint16_t drawn = frame.teletype_cells[i];
    TermCell& cell = out.cells[i];
    cell.glyph = kCp437ToUnicode[drawn & 0xFF];
    cell.fg = palette_[static_cast<std::uint8_t>(drawn >> 8)];
    cell.bg = palette_[0];
  }
}

void PictureBuilder::PlaceCursor(const Frame& frame, Picture& out) const {
  for (int row = 0; row < kRows; ++row) {
    const std::uint32_t offset = (frame.cursor_address + kTextCells - RowAddress(frame, row) % kTextCells) % kTextCells;
    if (offset < static_cast<std::uint32_t>(kColumns)) {
      out.cursor_on_screen = true;
      out.cursor_row = row;
      out.cursor_column = static_cast<int>(offset);
      break;
    }
  }
  // The cursor's scan lines must lie inside the cell for the CRTC to draw
  // any of them.
  out.cursor_shown = out.cursor_on_screen && !frame.cursor_disabled && frame.cursor_start <= frame.cursor_end &&
                     frame.cursor_start <= (frame.max_scan_line & 0x1F);
}

}  // namespace obelisk::terminal
