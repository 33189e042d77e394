// Re-rendering only what changed: from a picture of one frame to the
// picture of the next must come out byte for byte as a whole render does,
// while a change of cells alone draws only the lines that read them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/frame.h"
#include "platform/render.h"

namespace obelisk {
namespace {

// Each cell takes two bytes, character then attribute, so cell indices wrap modulo this count.
constexpr std::uint32_t kCells = Vga::kTextBytes / 2;

struct Layout {
  const char* name;
  std::uint16_t start_address;
  std::uint8_t preset_row_scan;
  std::uint8_t max_scan_line;
  std::uint16_t line_compare;
  bool cursor_disabled;
  // As in the render tests, 04h selects map A = 1 and map B = 0, and 01h selects map A = 0 and map
  // B = 1.
  std::uint8_t char_map_select;  // maps 0 and 1, one each: map 7 stays unused
};

// "wrapping" starts 40 cells before the end of text memory, so the second half of screen row 0
// reads cells 0 to 39. "eight-line cells" sets max_scan_line 7, so each row is 8 scan lines tall.
constexpr Layout kLayouts[] = {
    {"plain", 0, 0, 15, 0x3FF, false, 0x04},
    {"scrolled", 800, 5, 15, 0x3FF, false, 0x01},
    {"split", 800, 3, 15, 199, false, 0x04},
    {"split at the top", 0, 0, 15, 0, true, 0x01},
    {"wrapping", kCells - 40, 0, 15, 0x3FF, false, 0x04},
    {"eight-line cells", 0, 2, 7, 300, false, 0x01},
};

// Random cells (blinking ones among them), random glyphs in every map,
// a distinct colour for each of the first 64 DAC entries; the frame number
// sits in the cursor's visible half and the characters' visible half.
std::unique_ptr<Frame> RandomFrame(const Layout& layout, std::mt19937& random) {
  auto f = std::make_unique<Frame>();
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& b : f->text) b = static_cast<std::uint8_t>(byte(random));
  for (auto& b : f->font) b = static_cast<std::uint8_t>(byte(random));
  for (int i = 0; i < 256; ++i) {
    f->dac[i] = {static_cast<std::uint8_t>(i & 63), static_cast<std::uint8_t>(63 - (i & 63)),
                 static_cast<std::uint8_t>((i * 7) & 63)};
  }
  f->attribute_palette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  // 163 = 5*32 + 3. That is 3 modulo 16, inside the cursor's shown half, and 3 modulo 32, inside
  // the characters' shown half. So adding 1 changes neither phase, adding 8 hides the cursor and
  // adding 16 hides the blinking characters.
  f->number = 32 * 5 + 3;
  f->start_address = layout.start_address;
  f->preset_row_scan = layout.preset_row_scan;
  f->max_scan_line = layout.max_scan_line;
  f->line_compare = layout.line_compare;
  f->cursor_disabled = layout.cursor_disabled;
  f->char_map_select = layout.char_map_select;
  f->cursor_start = 2;
  f->cursor_end = 6;
  // One row and five columns past the start address, wrapped within text memory, so the cursor is
  // on the first rows shown from the start address.
  f->cursor_address = static_cast<std::uint16_t>((layout.start_address + 85) % kCells);
  return f;
}

// A value in [0, n); n must not be zero.
std::uint32_t Below(std::mt19937& random, std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); }

// Gives a cell's character (byte 0) or attribute (byte 1) another value.
// Row 0 from the start address is on screen in every layout.
void Flip(Frame& f, std::uint32_t cell, int byte_in_cell, std::mt19937& random) {
  // XOR with a value from 1 to 255 is never zero, so the chosen byte always ends up different.
  f.text[(cell % kCells) * 2 + static_cast<std::uint32_t>(byte_in_cell)] ^=
      static_cast<std::uint8_t>(1 + Below(random, 255));
}

// What the returned DrawnLines must show: no lines, some but not all lines, or all 400.
enum class Redraw { kNone, kSome, kAll };

struct Change {
  const char* name;
  std::function<void(Frame&, std::mt19937&)> apply;
  // cursor_shown is used for layouts with the cursor enabled and cursor_hidden for the others.
  // Changes to the cursor's address, shape or phase expect a full redraw while it is shown and
  // nothing while it is hidden.
  Redraw cursor_shown, cursor_hidden;
};

const std::vector<Change>& Changes() {
  // Built once and reused for every layout and seed. A lambda may consume the shared random
  // generator, so a seed fixes both the frame and the change.
  static const std::vector<Change> changes = {
      {"a few cells",
       [](Frame& f, std::mt19937& r) {
         // Three flips land in screen row 0 counted from the start address, which is on screen, so
         // at least one line is redrawn. The fourth flip is in memory row 5, wherever that falls.
         for (int i = 0; i < 3; ++i) Flip(f, f.start_address + Below(r, 80), static_cast<int>(Below(r, 2)), r);
         Flip(f, 5 * 80 + Below(r, 80), 0, r);
       },
       Redraw::kSome, Redraw::kSome},
      {"one attribute", [](Frame& f, std::mt19937& r) { Flip(f, f.start_address + 79, 1, r); }, Redraw::kSome,
       Redraw::kSome},
      {"a cell off screen", [](Frame& f, std::mt19937& r) { Flip(f, f.start_address + 16000u, 0, r); },
       Redraw::kNone, Redraw::kNone},
      {"a palette register",
       [](Frame& f, std::mt19937&) { f.attribute_palette[3] = static_cast<std::uint8_t>(f.attribute_palette[3] + 1); },
       Redraw::kAll, Redraw::kAll},
      {"a DAC entry in use", [](Frame& f, std::mt19937&) { f.dac[20].g ^= 1; }, Redraw::kAll, Redraw::kAll},
      {"a DAC entry no text colour uses", [](Frame& f, std::mt19937&) { f.dac[200] = {1, 2, 3}; }, Redraw::kNone,
       Redraw::kNone},
      {"the cursor address", [](Frame& f, std::mt19937&) { f.cursor_address += 81; }, Redraw::kAll, Redraw::kNone},
      {"the cursor shape", [](Frame& f, std::mt19937&) { f.cursor_end = 14; }, Redraw::kAll, Redraw::kNone},
      {"the cursor switched off", [](Frame& f, std::mt19937&) { f.cursor_disabled = true; }, Redraw::kAll,
       Redraw::kNone},
      {"the frame number within a blink phase", [](Frame& f, std::mt19937&) { f.number += 1; }, Redraw::kNone,
       Redraw::kNone},
      {"the cursor's blink phase", [](Frame& f, std::mt19937&) { f.number += 8; }, Redraw::kAll, Redraw::kNone},
      {"the characters' blink phase", [](Frame& f, std::mt19937&) { f.number += 16; }, Redraw::kAll, Redraw::kAll},
      {"blinking switched off", [](Frame& f, std::mt19937&) { f.blink_enabled = false; }, Redraw::kAll,
       Redraw::kAll},
      {"a glyph byte of map 0", [](Frame& f, std::mt19937&) { f.font['A' * 32 + 3] ^= 0x10; }, Redraw::kAll,
       Redraw::kAll},
      {"a glyph byte of map 1",
       [](Frame& f, std::mt19937&) { f.font[FontMapOffset(1) + 'A' * 32 + 3] ^= 0x10; }, Redraw::kAll,
       Redraw::kAll},
      {"a glyph byte of an unused map",
       [](Frame& f, std::mt19937&) { f.font[FontMapOffset(7) + 'A' * 32 + 3] ^= 0x10; }, Redraw::kNone,
       Redraw::kNone},
      {"the character map select", [](Frame& f, std::mt19937&) { f.char_map_select ^= 0x08; }, Redraw::kAll,
       Redraw::kAll},
      {"the start address", [](Frame& f, std::mt19937&) { f.start_address += 80; }, Redraw::kAll, Redraw::kAll},
      {"the preset row scan", [](Frame& f, std::mt19937&) { f.preset_row_scan ^= 1; }, Redraw::kAll,
       Redraw::kAll},
      {"the cell height", [](Frame& f, std::mt19937&) { f.max_scan_line ^= 8; }, Redraw::kAll, Redraw::kAll},
      {"the line compare", [](Frame& f, std::mt19937&) { f.line_compare = 100; }, Redraw::kAll, Redraw::kAll},
      {"cells, palette and cursor at once",
       [](Frame& f, std::mt19937& r) {
         // A palette register changes as well, so all lines are drawn whatever the cell and cursor
         // parts alone would need.
         Flip(f, f.start_address + 10, 0, r);
         f.attribute_palette[7] = 9;
         f.cursor_address += 1;
       },
       Redraw::kAll, Redraw::kAll},
  };
  return changes;
}

std::string Lines(const DrawnLines& drawn) {
  std::string s;
  for (int line = 0; line < 400;) {
    if (!drawn[line]) {
      ++line;
      continue;
    }
    int end = line;
    while (end < 400 && drawn[end]) ++end;
    s += std::to_string(line) + "-" + std::to_string(end - 1) + " ";
    line = end;
  }
  return s.empty() ? "none" : s;
}

TEST(RenderChanges, EqualsAWholeRenderAndRedrawsOnlyWhatTheChangeReaches) {
  for (const Layout& layout : kLayouts) {
    for (const Change& change : Changes()) {
      for (unsigned seed = 1; seed <= 2; ++seed) {
        SCOPED_TRACE(std::string(layout.name) + ", " + change.name + ", seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto shown = RandomFrame(layout, random);
        // The changed frame is a copy of the shown one, so the two differ only by what apply does.
        auto frame = std::make_unique<Frame>(*shown);
        change.apply(*frame, random);

        Image picture, whole;
        // Renders the shown frame, then redraws the same image in place from shown to frame. The
        // returned lines are checked against the expected extent, and the pixels against a
        // separate whole render.
        RenderFrame(*shown, picture);
        const DrawnLines drawn = RenderFrame(*frame, picture, *shown);
        RenderFrame(*frame, whole);
        ASSERT_EQ(picture.width, whole.width);
        ASSERT_EQ(picture.height, whole.height);
        EXPECT_TRUE(picture.rgb == whole.rgb);

        switch (layout.cursor_disabled ? change.cursor_hidden : change.cursor_shown) {
          case Redraw::kNone:
            EXPECT_TRUE(drawn.none()) << Lines(drawn);
            break;
          case Redraw::kSome:
            EXPECT_TRUE(drawn.any() && !drawn.all()) << Lines(drawn);
            break;
          case Redraw::kAll:
            EXPECT_TRUE(drawn.all()) << Lines(drawn);
            break;
        }
      }
    }
  }
}

// Changing one cell draws exactly the scan lines that read it, wherever
// scrolling, split screen and wrapping put it.
struct CellCase {
  const char* name;
  Layout layout;
  std::uint32_t cell;
  // Half-open ranges of scan lines; an empty list means no line may be drawn.
  std::vector<std::pair<int, int>> lines;  // first and one past the last
};

TEST(RenderChanges, OneCellRedrawsTheLinesOfItsRowOnly) {
  const CellCase cases[] = {
      {"plain", kLayouts[0], 7 * 80 + 3, {{112, 128}}},
      {"preset row scan", {"", 0, 5, 15, 0x3FF, true, 0x04}, 7 * 80 + 3, {{107, 123}}},
      {"top of a split, and its bottom further down", kLayouts[2], 800 + 3, {{0, 13}, {360, 376}}},
      {"bottom part of a split", kLayouts[2], 3, {{200, 216}}},
      {"both parts of a split", {"", 0, 0, 15, 199, true, 0x04}, 3, {{0, 16}, {200, 216}}},
      {"wrapped to the start of memory", kLayouts[4], 5, {{0, 16}}},
      {"after the wrap", kLayouts[4], 45, {{16, 32}}},
      {"eight-line cells", {"", 0, 0, 7, 0x3FF, true, 0x04}, 10 * 80, {{80, 88}}},
      {"off screen", kLayouts[0], 16000, {}},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(7);
    const auto shown = RandomFrame(c.layout, random);
    auto frame = std::make_unique<Frame>(*shown);
    Flip(*frame, c.cell, 0, random);

    Image picture, whole;
    RenderFrame(*shown, picture);
    const DrawnLines drawn = RenderFrame(*frame, picture, *shown);
    RenderFrame(*frame, whole);
    EXPECT_TRUE(picture.rgb == whole.rgb);

    DrawnLines expected;
    for (const auto& [first, end] : c.lines)
      for (int line = first; line < end; ++line) expected.set(static_cast<std::size_t>(line));
    // Comparing the range strings makes a failure print both sets of lines.
    EXPECT_EQ(Lines(drawn), Lines(expected));
  }
}

// Mode 100h, a mode change either way, or a picture of something else
// in `out`: the whole picture is drawn.
TEST(RenderChanges, ModeChangesAndGraphicsRenderWhole) {
  std::mt19937 random(3);
  const auto text = RandomFrame(kLayouts[0], random);
  auto graphics = std::make_unique<Frame>(*text);
  graphics->graphics = true;
  graphics->framebuffer.resize(static_cast<std::size_t>(Vga::kGraphicsWidth) * Vga::kGraphicsHeight);
  for (auto& p : graphics->framebuffer) p = static_cast<std::uint8_t>(random());
  auto graphics_changed = std::make_unique<Frame>(*graphics);
  // A single changed pixel, yet a graphics frame is still expected to redraw all lines.
  graphics_changed->framebuffer[1000] ^= 0xFF;

  struct Case {
    const char* name;
    const Frame& shown;
    const Frame& frame;
  };
  const Case cases[] = {
      {"text to graphics", *text, *graphics},
      {"graphics to text", *graphics, *text},
      {"graphics to graphics", *graphics, *graphics_changed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image picture, whole;
    RenderFrame(c.shown, picture);
    // For a mode change either way, and for graphics to graphics, every line is reported drawn.
    EXPECT_TRUE(RenderFrame(c.frame, picture, c.shown).all());
    RenderFrame(c.frame, whole);
    EXPECT_EQ(picture.width, whole.width);
    EXPECT_TRUE(picture.rgb == whole.rgb);
  }

  Image empty, whole;
  // The frame is unchanged, but the empty image holds no picture of it, so every line is still
  // drawn and the result matches a whole render.
  EXPECT_TRUE(RenderFrame(*text, empty, *text).all());
  RenderFrame(*text, whole);
  EXPECT_TRUE(empty.rgb == whole.rgb);
}

}  // namespace
}  // namespace obelisk
