// Colours as a terminal is told them: the DAC's 6-bit colours in 24-bit
// SGR where the terminal announces true colour, else the nearest entry of
// the xterm 256-colour cube, chosen once per DAC change.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/vga.h"

namespace obelisk::terminal {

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

}  // namespace obelisk::terminal
