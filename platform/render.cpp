// The picture a VGA monitor shows for a Frame, drawn scan line by scan line
// as the CRTC and attribute controller produce it.
#include "platform/render.h"

#include <algorithm>
#include <cstring>

namespace obelisk {
namespace {

constexpr int kColumns = 80;
constexpr int kCellDots = 9;
constexpr int kTextWidth = kColumns * kCellDots;  // 720
constexpr int kTextLines = 400;
constexpr std::uint32_t kTextCells = Vga::kTextBytes / 2;
static_assert(DrawnLines{}.size() == kTextLines && Vga::kGraphicsHeight == kTextLines);

// Blink rates of the VGA: the cursor toggles every 8 frames, blinking
// characters every 16; both start in their visible half.
constexpr std::uint64_t kCursorBlinkFrames = 8;
constexpr std::uint64_t kCharBlinkFrames = 16;

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The DAC's 6-bit components drive the monitor at 64 levels; spreading the
// top bits into the low ones maps 0 to 0 and 63 to 255.
Rgb Expand(const DacColour& c) {
  auto eight = [](std::uint8_t v) {
    v &= 0x3F;
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
  };
  return {eight(c.r), eight(c.g), eight(c.b)};
}

// Sequencer register 3: map B in bits 0-1 with bit 4 as its high bit,
// map A in bits 2-3 with bit 5 (FontMapOffset says where each starts); a
// glyph is 32 bytes, one a scan line.
unsigned MapA(std::uint8_t select) { return ((select >> 2) & 3u) | ((select >> 3) & 4u); }
unsigned MapB(std::uint8_t select) { return (select & 3u) | ((select >> 2) & 4u); }

// An Rgb as the first three bytes of a 32-bit word in memory order.
inline std::uint32_t Packed(Rgb c) {
  std::uint32_t word = 0;
  const std::uint8_t bytes[4] = {c.r, c.g, c.b, 0};
  std::memcpy(&word, bytes, 4);
  return word;
}

inline void Put(std::uint8_t* px, Rgb c) {
  px[0] = c.r;
  px[1] = c.g;
  px[2] = c.b;
}

// Everything a text-mode scan line depends on besides the font and the
// cells it reads: two frames with equal setups draw a line alike wherever
// its cells and glyphs agree.
struct TextSetup {
  // The attribute controller turns each of the 16 text colours into a DAC
  // index through its palette registers.
  Rgb colours[16];
  std::uint32_t map_a, map_b;
  int cell_height;
  std::uint16_t start_address, line_compare;
  std::uint8_t preset_row_scan;
  bool blink_enabled;
  bool chars_hidden;
  bool cursor_on;
  std::uint8_t cursor_start, cursor_end;
  std::uint32_t cursor_cell;

  bool operator==(const TextSetup&) const = default;
};

TextSetup SetupOf(const Frame& frame) {
  TextSetup setup{};
  for (int i = 0; i < 16; ++i) setup.colours[i] = Expand(frame.dac[frame.attribute_palette[i] & 0x3F]);
  setup.map_a = FontMapOffset(MapA(frame.char_map_select));
  setup.map_b = FontMapOffset(MapB(frame.char_map_select));
  setup.cell_height = (frame.max_scan_line & 0x1F) + 1;
  setup.start_address = frame.start_address;
  setup.line_compare = frame.line_compare;
  setup.preset_row_scan = frame.preset_row_scan;
  setup.blink_enabled = frame.blink_enabled;
  setup.chars_hidden = (frame.number / kCharBlinkFrames) % 2 == 1;
  setup.cursor_on = !frame.cursor_disabled && (frame.number / kCursorBlinkFrames) % 2 == 0 &&
                    frame.cursor_start <= frame.cursor_end;
  // A hidden cursor draws nothing, wherever its registers point.
  if (setup.cursor_on) {
    setup.cursor_start = frame.cursor_start;
    setup.cursor_end = frame.cursor_end;
    setup.cursor_cell = frame.cursor_address % kTextCells;
  }
  return setup;
}

// Glyphs come from the two maps the character map select names, 256
// glyphs of 32 bytes each.
constexpr std::uint32_t kFontMapBytes = 256 * 32;

bool SameGlyphs(const Frame& a, const Frame& b, const TextSetup& setup) {
  return std::memcmp(&a.font[setup.map_a], &b.font[setup.map_a], kFontMapBytes) == 0 &&
         std::memcmp(&a.font[setup.map_b], &b.font[setup.map_b], kFontMapBytes) == 0;
}

// Where a scan line's 80 cells start in display memory, and which row of
// their glyphs it shows.
struct LineSource {
  std::uint32_t address;
  int scan;
};

LineSource SourceOf(const TextSetup& setup, int line) {
  // Above and on the line compare the display runs from the start address
  // and preset row scan; from the next line on it restarts at address 0,
  // row scan 0.
  if (line <= setup.line_compare) {
    const int counted = setup.preset_row_scan + line;
    return {setup.start_address + static_cast<std::uint32_t>(counted / setup.cell_height) * kColumns,
            counted % setup.cell_height};
  }
  const int counted = line - setup.line_compare - 1;
  return {static_cast<std::uint32_t>(counted / setup.cell_height) * kColumns, counted % setup.cell_height};
}

// The cell a line's column reads: the address counter wraps at the end of
// display memory.
inline std::uint32_t CellOf(std::uint32_t address, int column) {
  return (address + static_cast<std::uint32_t>(column)) % kTextCells;
}

bool SameCells(const Frame& a, const Frame& b, std::uint32_t address) {
  for (int column = 0; column < kColumns; ++column) {
    const std::size_t at = static_cast<std::size_t>(CellOf(address, column)) * 2;
    if (a.text[at] != b.text[at] || a.text[at + 1] != b.text[at + 1]) return false;
  }
  return true;
}

void DrawTextLine(const Frame& frame, const TextSetup& setup, int line, Image& out) {
  const LineSource source = SourceOf(setup, line);
  const bool cursor_line = setup.cursor_on && source.scan >= setup.cursor_start && source.scan <= setup.cursor_end;
  const std::uint8_t* font = frame.font.data();

  std::uint8_t* px = out.rgb.data() + static_cast<std::size_t>(line) * kTextWidth * 3;
  for (int column = 0; column < kColumns; ++column, px += kCellDots * 3) {
    const std::uint32_t cell = CellOf(source.address, column);
    const std::uint8_t ch = frame.text[cell * 2];
    const std::uint8_t attr = frame.text[cell * 2 + 1];

    const Rgb fg = setup.colours[attr & 0x0F];
    // With blinking enabled, attribute bit 7 blinks instead of giving the
    // background its bright half.
    const Rgb bg = setup.colours[setup.blink_enabled ? (attr >> 4) & 7 : attr >> 4];

    std::uint8_t bits =
        font[((attr & 0x08) ? setup.map_a : setup.map_b) + ch * 32u + static_cast<unsigned>(source.scan)];
    if (setup.blink_enabled && (attr & 0x80) && setup.chars_hidden) bits = 0;
    // Line graphics: C0h-DFh repeat their eighth dot into the ninth so
    // horizontal box lines run on into the next cell.
    bool ninth = (ch & 0xE0) == 0xC0 && (bits & 1);
    if (cursor_line && cell == setup.cursor_cell) {
      bits = 0xFF;
      ninth = true;
    }

    // Four-byte stores, each overlapping the next pixel's first byte; the
    // ninth dot's three-byte store ends the cell exactly.
    const std::uint32_t pair[2] = {Packed(bg), Packed(fg)};
    for (int dot = 0; dot < 8; ++dot) std::memcpy(px + dot * 3, &pair[(bits >> (7 - dot)) & 1], 4);
    Put(px + 8 * 3, ninth ? fg : bg);
  }
}

void RenderText(const Frame& frame, Image& out) {
  out.width = kTextWidth;
  out.height = kTextLines;
  out.rgb.resize(static_cast<std::size_t>(kTextWidth) * kTextLines * 3);
  const TextSetup setup = SetupOf(frame);
  for (int line = 0; line < kTextLines; ++line) DrawTextLine(frame, setup, line, out);
}

void RenderGraphics(const Frame& frame, Image& out) {
  out.width = Vga::kGraphicsWidth;
  out.height = Vga::kGraphicsHeight;
  const std::size_t pixels = static_cast<std::size_t>(out.width) * out.height;
  out.rgb.resize(pixels * 3);

  Rgb colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = Expand(frame.dac[i]);
  const std::size_t drawn = std::min(pixels, frame.framebuffer.size());
  std::uint8_t* px = out.rgb.data();
  for (std::size_t i = 0; i < drawn; ++i, px += 3) Put(px, colours[frame.framebuffer[i]]);
  for (std::size_t i = drawn; i < pixels; ++i, px += 3) Put(px, colours[0]);
}

}  // namespace

void RenderFrame(const Frame& frame, Image& out) {
  if (frame.graphics) {
    RenderGraphics(frame, out);
  } else {
    RenderText(frame, out);
  }
}

DrawnLines RenderFrame(const Frame& frame, Image& out, const Frame& shown) {
  DrawnLines drawn;
  const bool text_shown = !shown.graphics && out.width == kTextWidth && out.height == kTextLines &&
                          out.rgb.size() == static_cast<std::size_t>(kTextWidth) * kTextLines * 3;
  const TextSetup setup = SetupOf(frame);
  if (frame.graphics || !text_shown || !(setup == SetupOf(shown)) || !SameGlyphs(frame, shown, setup)) {
    RenderFrame(frame, out);
    drawn.set();
    return drawn;
  }
  // The lines of one character row read the same cells: compare them once.
  std::uint32_t compared = 0;
  bool same = false;
  for (int line = 0; line < kTextLines; ++line) {
    const std::uint32_t address = SourceOf(setup, line).address;
    if (line == 0 || address != compared) {
      compared = address;
      same = SameCells(frame, shown, address);
    }
    if (same) continue;
    DrawTextLine(frame, setup, line, out);
    drawn.set(static_cast<std::size_t>(line));
  }
  return drawn;
}

}  // namespace obelisk
