// Turns a Frame into the picture a VGA monitor shows.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/frame.h"

namespace obelisk {

// 8-bit RGB pixels, row by row, 3 bytes a pixel.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// Text mode: 720x400, 9-dot cells (the ninth column repeats the eighth for
// characters C0h-DFh, else background), scan line by scan line: start
// address and preset row scan above the line compare, memory from cell 0
// below it; blink (attribute bit 7 blinks the character every 16 frames,
// background 0-7); the cursor (blinking every 8 frames); glyphs from plane 2
// through the character map select; DAC colours 6-bit to 8-bit.
// Mode 100h: its 640x400 framebuffer through the DAC.
void RenderFrame(const Frame& frame, Image& out);

// One bit a scan line; both modes show 400.
using DrawnLines = std::bitset<400>;

// Brings `out`, which holds the picture of `shown`, to the picture of
// `frame`, exactly as RenderFrame would draw it, and says which scan lines
// it drew. In text mode, when the two frames agree on everything that
// reaches beyond the cells of one line (registers, palette and DAC colours,
// the glyphs of both character maps, cursor and blink phases), only the
// lines whose 80 cells differ are drawn again; otherwise, and in mode 100h,
// the whole picture is.
DrawnLines RenderFrame(const Frame& frame, Image& out, const Frame& shown);

// Writes an image as PNG; false with a message on failure.
bool WritePng(const Image& image, const std::string& path, std::string* error = nullptr);

// The 256 glyphs of code page 437, 16 bytes each, bit 7 the leftmost pixel
// (generated at build time from GNU Unifont).
extern const std::uint8_t kDefaultFont[256][16];

// Code page 437 to Unicode, with the PC's picture glyphs for 01h-1Fh and
// 7Fh (00h maps to a blank).
extern const char32_t kCp437ToUnicode[256];

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace obelisk
