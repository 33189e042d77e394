// The VGA: text memory, font plane 2, the DAC, CRTC, sequencer, graphics
// controller, attribute palette, input status, and the VESA 640x400x256
// mode that the video BIOS draws into by teletype.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/clock.h"

namespace obelisk {

class Machine;
struct Frame;

struct DacColour {
  std::uint8_t r = 0, g = 0, b = 0;  // 6 bits each
  friend bool operator==(const DacColour&, const DacColour&) = default;
};

// Where character map n (0-7) starts in font plane 2: (n & 3) x 16 KiB,
// plus 8 KiB for maps 4-7, as the VGA's character generator addresses it.
// The renderer reads glyphs there and the program writes them there.
constexpr std::uint32_t FontMapOffset(unsigned map) { return (map & 3u) * 16384u + (map >> 2) * 8192u; }

// Display timing: 25.175 MHz dot clock, 800 dots x 449 lines a frame, so
// 70.086 frames a second. Vertical retrace (input status bit 3) is high
// for the 2 lines of the sync pulse, lines 412-413; display enable is off
// (bit 0 high) from line 400 on and during every horizontal blank.
struct DisplayTiming {
  static constexpr std::uint64_t kDotClockHz = 25'175'000;
  static constexpr std::uint64_t kDotsPerLine = 800;
  static constexpr std::uint64_t kLinesPerFrame = 449;
  static constexpr std::uint64_t kRetraceStartLine = 412;
  static constexpr std::uint64_t kRetraceLines = 2;
  // Start of frame n in timer ticks (exact rational arithmetic).
  static Ticks FrameStart(std::uint64_t n);
  // Frame number running at time t.
  static std::uint64_t FrameAt(Ticks t);
  static Ticks RetraceStart(std::uint64_t n);
  static Ticks RetraceEnd(std::uint64_t n);
  // The dot the beam is at, counted from power-on, at time t; and the
  // first tick at which the beam has reached dot d.
  static std::uint64_t DotAt(Ticks t);
  static Ticks TickOfDot(std::uint64_t d);
};

class Vga {
 public:
  static constexpr std::size_t kTextBytes = 65536;
  static constexpr std::size_t kPlaneBytes = 65536;
  static constexpr int kGraphicsWidth = 640;
  static constexpr int kGraphicsHeight = 400;

  explicit Vga(Machine& machine);

  // Mode changes as the video BIOS performs them.
  void SetTextMode();                  // mode 3: registers, font, palette
  void SetGraphicsMode();              // mode 100h: 640x400, 256 colours
  bool graphics() const { return graphics_; }

  // Memory, as the address decoder routes it.
  std::array<std::uint8_t, kTextBytes>& text() { return text_; }
  const std::array<std::uint8_t, kTextBytes>& text() const { return text_; }
  std::array<std::uint8_t, kPlaneBytes>& font_plane() { return plane2_; }
  const std::array<std::uint8_t, kPlaneBytes>& font_plane() const { return plane2_; }
  // The A000h window: plane 2 when sequencer map mask bit 2 is set and the
  // graphics controller maps A0000h (register 6 bits 2-3 = 01b).
  bool WindowRoutesToFont() const;
  bool TextMapped() const;  // text memory answers at B800h (and B000h)
  std::uint8_t ReadWindow(std::uint16_t offset) const;
  void WriteWindow(std::uint16_t offset, std::uint8_t value);

  // Registers (what the port handlers read and write).
  std::uint8_t crtc(std::uint8_t index) const { return crtc_[index & 0x1F]; }
  void set_crtc(std::uint8_t index, std::uint8_t value) { crtc_[index & 0x1F] = value; }
  std::uint8_t sequencer(std::uint8_t index) const { return seq_[index & 7]; }
  std::uint8_t graphics_controller(std::uint8_t index) const { return gc_[index & 15]; }
  DacColour dac(std::uint8_t index) const { return dac_[index]; }
  void set_dac(std::uint8_t index, DacColour c);
  const std::array<std::uint8_t, 16>& attribute_palette() const { return attr_palette_; }

  // Decoded CRTC fields.
  std::uint16_t StartAddress() const;   // in cells
  std::uint16_t LineCompare() const;    // 10 bits from 18h, 07h bit 4, 09h bit 6
  std::uint8_t PresetRowScan() const;   // 08h bits 0-4
  std::uint8_t MaxScanLine() const;     // 09h bits 0-4
  std::uint16_t CursorAddress() const;  // 0Eh/0Fh, in cells
  std::uint8_t CursorStart() const;     // 0Ah bits 0-4
  std::uint8_t CursorEnd() const;       // 0Bh bits 0-4
  bool CursorDisabled() const;          // 0Ah bit 5
  bool BlinkEnabled() const;            // attribute mode control bit 3

  // Mode 100h.
  std::vector<std::uint8_t>& framebuffer() { return framebuffer_; }
  // The character and colour the teletype last drew in each 8x16 cell of
  // mode 100h, so a terminal can show the picture as text.
  std::array<std::uint16_t, 80 * 25>& teletype_cells() { return teletype_cells_; }

  // Input status register 1 (3DAh / 3BAh) at time t: bit 0 display
  // disabled (blanking), bit 3 vertical retrace; the other bits read 0.
  std::uint8_t InputStatus(Ticks t) const;
  // The first tick in [from, to] at which (InputStatus & mask) == expected.
  std::optional<Ticks> FirstStatusMatch(Ticks from, Ticks to, std::uint8_t mask, std::uint8_t expected) const;

  // Counts every change of what the display shows, so a front end can skip
  // frames where nothing happened.
  std::uint64_t generation() const { return generation_; }
  void Touch() { ++generation_; }

  // An immutable copy of everything a renderer needs.
  Frame Snapshot() const;

 private:
  void RegisterPorts();
  void WriteCrtc(std::uint8_t value);
  void WriteAttribute(std::uint8_t value);
  void WriteDacData(std::uint8_t value);
  std::uint8_t ReadDacData();
  void LoadDefaultFont();
  void LoadTextPalette();
  void LoadGraphicsPalette();

  Machine& machine_;
  bool graphics_ = false;
  std::array<std::uint8_t, kTextBytes> text_{};
  std::array<std::uint8_t, kPlaneBytes> plane2_{};
  std::array<std::uint8_t, 0x20> crtc_{};
  std::array<std::uint8_t, 8> seq_{};
  std::array<std::uint8_t, 16> gc_{};
  std::array<DacColour, 256> dac_{};
  std::array<std::uint8_t, 16> attr_palette_{};
  std::uint8_t crtc_index_ = 0, seq_index_ = 0, gc_index_ = 0;
  // Attribute controller: one port for index and data, a flip-flop that a
  // read of the input status register sets back to "index".
  std::uint8_t attr_index_ = 0;
  bool attr_data_next_ = false;
  std::array<std::uint8_t, 5> attr_regs_{};  // 10h mode control .. 14h
  // DAC state machine: one index shared by reads and writes, a component
  // counter, and the direction the last index write chose.
  std::uint8_t dac_index_ = 0;
  std::uint8_t dac_component_ = 0;
  bool dac_reading_ = false;
  DacColour dac_latch_{};
  std::vector<std::uint8_t> framebuffer_;
  std::array<std::uint16_t, 80 * 25> teletype_cells_{};
  std::uint64_t generation_ = 0;
};

}  // namespace obelisk
