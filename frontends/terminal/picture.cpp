// A Frame as terminal cells.
#include "frontends/terminal/picture.h"

#include "platform/render.h"

namespace obelisk::terminal {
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
