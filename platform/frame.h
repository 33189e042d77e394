// A snapshot of what the display shows, handed to front ends and renderers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/vga.h"

namespace obelisk {

struct Frame {
  bool graphics = false;          // mode 100h
  std::uint64_t number = 0;       // display frame count; blink phases follow it
  Ticks time = 0;

  // Text mode.
  std::array<std::uint8_t, Vga::kTextBytes> text{};
  std::array<std::uint8_t, Vga::kPlaneBytes> font{};  // plane 2
  std::uint8_t char_map_select = 0;                    // sequencer register 3
  std::uint16_t start_address = 0;                     // cells
  std::uint8_t preset_row_scan = 0;
  std::uint8_t max_scan_line = 15;
  std::uint16_t line_compare = 0x3FF;
  std::uint16_t cursor_address = 0;                    // cells
  std::uint8_t cursor_start = 0, cursor_end = 0;
  bool cursor_disabled = false;
  bool blink_enabled = true;
  std::array<std::uint8_t, 16> attribute_palette{};

  // Both modes.
  std::array<DacColour, 256> dac{};

  // Mode 100h.
  std::vector<std::uint8_t> framebuffer;               // 640 x 400
  std::array<std::uint16_t, 80 * 25> teletype_cells{}; // char low, colour high

  // The 80x25 cells the display shows after start address and line compare
  // (row precision), character then attribute: what `snap` writes as .cells
  // and what a terminal draws. In mode 100h, the teletype's cells.
  std::array<std::uint8_t, 4000> VisibleCells() const;
};

}  // namespace obelisk
