// The register sets, palettes and font the video BIOS loads at a mode set.
#include <algorithm>

#include "platform/render.h"
#include "platform/vga.h"

namespace obelisk {

namespace {
// 80x25 colour text, 9-dot characters 16 scan lines high, 400 lines at
// 70 Hz: the CRTC values every VGA BIOS programs for mode 3. Line compare
// 3FFh (18h = FFh, 07h bit 4, 09h bit 6): no split. 11h bit 7 protects
// registers 00h-07h.
constexpr std::array<std::uint8_t, 0x19> kMode3Crtc = {
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
// Sequencer: 9-dot clocking, planes 0 and 1 written (characters and
// attributes, odd/even), character map 0, odd/even addressing.
constexpr std::array<std::uint8_t, 5> kMode3Sequencer = {0x03, 0x00, 0x03, 0x00, 0x02};
// Graphics controller: odd/even, text memory at B8000h (06h = 0Eh).
constexpr std::array<std::uint8_t, 9> kMode3Graphics = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};
// Attribute palette: text colours 0-5 and 7 show DAC entries of the same
// number, 6 shows entry 20 (the EGA's brown), 8-15 show 56-63.
constexpr std::array<std::uint8_t, 16> kTextAttributePalette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                                0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
// Mode control 0Ch: blink (bit 3) and line-graphics 9th column (bit 2);
// overscan 0, all colour planes enabled, horizontal panning 8 (9-dot).
constexpr std::array<std::uint8_t, 5> kTextAttributeRegs = {0x0C, 0x00, 0x0F, 0x08, 0x00};

// The EGA's 6-bit colour numbers: bits 0-2 blue, green, red at 2/3
// intensity, bits 3-5 the same at 1/3.
DacColour EgaColour(unsigned n) {
  auto level = [n](unsigned strong_bit, unsigned weak_bit) {
    return static_cast<std::uint8_t>(((n >> strong_bit) & 1) * 42 + ((n >> weak_bit) & 1) * 21);
  };
  return DacColour{level(2, 5), level(1, 4), level(0, 3)};
}

// The 24-hue ring of the default 256-colour palette: from blue through
// magenta, red, yellow, green and cyan back towards blue, each channel
// moving over the five levels of one intensity and saturation.
DacColour HueColour(unsigned hue, const std::array<std::uint8_t, 5>& lv) {
  const unsigned side = hue / 4, step = hue % 4;
  const std::uint8_t lo = lv[0], hi = lv[4];
  const std::uint8_t up = lv[step], down = lv[4 - step];
  switch (side) {
    case 0: return {up, lo, hi};     // blue -> magenta: red rises
    case 1: return {hi, lo, down};   // magenta -> red: blue falls
    case 2: return {hi, up, lo};     // red -> yellow: green rises
    case 3: return {down, hi, lo};   // yellow -> green: red falls
    case 4: return {lo, hi, up};     // green -> cyan: blue rises
    default: return {lo, down, hi};  // cyan -> blue: green falls
  }
}
}  // namespace

void Vga::SetTextMode() {
  graphics_ = false;
  crtc_.fill(0);
  std::copy(kMode3Crtc.begin(), kMode3Crtc.end(), crtc_.begin());
  seq_.fill(0);
  std::copy(kMode3Sequencer.begin(), kMode3Sequencer.end(), seq_.begin());
  gc_.fill(0);
  std::copy(kMode3Graphics.begin(), kMode3Graphics.end(), gc_.begin());
  attr_palette_ = kTextAttributePalette;
  attr_regs_ = kTextAttributeRegs;
  attr_data_next_ = false;
  crtc_index_ = seq_index_ = gc_index_ = 0;
  framebuffer_.clear();
  framebuffer_.shrink_to_fit();
  LoadDefaultFont();
  LoadTextPalette();
  Touch();
}

void Vga::SetGraphicsMode() {
  graphics_ = true;
  // Packed pixels, chain-4, the 64 KiB window at A0000h (06h = 05h),
  // 8-bit colour through the attribute controller (10h = 41h).
  seq_[2] = 0x0F;
  seq_[4] = 0x0E;
  gc_[5] = 0x40;
  gc_[6] = 0x05;
  attr_regs_[0] = 0x41;
  for (unsigned i = 0; i < 16; ++i) attr_palette_[i] = static_cast<std::uint8_t>(i);
  crtc_[0x0A] |= 0x20;  // no hardware cursor in graphics modes
  framebuffer_.assign(static_cast<std::size_t>(kGraphicsWidth) * kGraphicsHeight, 0);
  teletype_cells_.fill(0x0020);
  LoadGraphicsPalette();
  Touch();
}

// 32 bytes a character in plane 2, the first 16 used by the 8x16 font;
// only character map 0 (the first 8 KiB) is loaded.
void Vga::LoadDefaultFont() {
  std::fill(plane2_.begin(), plane2_.begin() + 256 * 32, std::uint8_t{0});
  for (unsigned c = 0; c < 256; ++c) {
    std::copy(kDefaultFont[c], kDefaultFont[c] + 16, plane2_.begin() + c * 32);
  }
}

void Vga::LoadTextPalette() {
  for (unsigned i = 0; i < 64; ++i) dac_[i] = EgaColour(i);
}

// The VGA's default 256-colour palette: the 16 EGA text colours, a 16-step
// grey ramp, then the hue ring at high, medium and low intensity, each in
// three saturations, and 8 blacks.
void Vga::LoadGraphicsPalette() {
  for (unsigned i = 0; i < 16; ++i) dac_[i] = EgaColour(kTextAttributePalette[i]);
  constexpr std::array<std::uint8_t, 16> kGreys = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                                   0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
  for (unsigned i = 0; i < 16; ++i) dac_[16 + i] = DacColour{kGreys[i], kGreys[i], kGreys[i]};
  constexpr std::array<std::array<std::uint8_t, 5>, 9> kLevels = {{
      {0x00, 0x10, 0x1F, 0x2F, 0x3F},
      {0x1F, 0x27, 0x2F, 0x37, 0x3F},
      {0x2D, 0x31, 0x36, 0x3A, 0x3F},
      {0x00, 0x07, 0x0E, 0x15, 0x1C},
      {0x0E, 0x11, 0x15, 0x18, 0x1C},
      {0x14, 0x16, 0x18, 0x1A, 0x1C},
      {0x00, 0x04, 0x08, 0x0C, 0x10},
      {0x08, 0x0A, 0x0C, 0x0E, 0x10},
      {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
  }};
  unsigned index = 32;
  for (const auto& levels : kLevels) {
    for (unsigned hue = 0; hue < 24; ++hue) dac_[index++] = HueColour(hue, levels);
  }
  for (; index < 256; ++index) dac_[index] = DacColour{};
}

}  // namespace obelisk
