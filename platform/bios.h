// The ROM BIOS of the small PC: timer tick, keyboard services, video services.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/keyboard.h"

namespace obelisk {

class Machine;

inline constexpr std::uint32_t kTicksPerDay = 0x1800B0;  // 1 573 040

// Power-on state, the timer handler on vector 08h and interrupt 16h.
class Bios {
 public:
  explicit Bios(Machine& machine);

  // Power-on self test as far as the magazine can tell: the BIOS data area
  // for colour text mode 3, the tick counter at the boot time of day,
  // vectors 08h (the timer handler), 1Ch (an IRET) and 1Bh (an IRET).
  void PowerOn();

  // The handler the BIOS installs on vector 08h: raises the tick counter
  // (wrapping at midnight to 0 and setting the midnight flag), calls vector
  // 1Ch as an interrupt, then acknowledges the interrupt controller.
  void TimerInterrupt();

  // Interrupt 16h, AH = 00h: waits for a keystroke and takes it. While the
  // buffer is empty the machine lets time pass (interrupts enabled, as the
  // BIOS enables them while it waits).
  Keystroke ReadKey();
  // Interrupt 16h, AH = 01h: the next keystroke without taking it.
  std::optional<Keystroke> PeekKey();

  // The keyboard's Ctrl-Break: the BIOS empties the type-ahead buffer,
  // calls vector 1Bh as an interrupt and stores a 0000h keystroke.
  void PressCtrlBreak();
  // A host key press: into the buffer, or dropped when it is full.
  bool PressKey(Keystroke k);

  // The tick counter at 0040:006C, read without bus cost (for hosts/tests).
  std::uint32_t TickCount() const;
  void SetTickCount(std::uint32_t ticks);

 private:
  Machine& machine_;
};

// Interrupt 10h as typed calls. Every call costs kServiceCallTicks.
class VideoBios {
 public:
  explicit VideoBios(Machine& machine);

  // AH = 00h. Mode 3 (and any other text mode number): 80x25 colour text,
  // text memory cleared to blanks in attribute 07h unless bit 7 of the mode
  // is set, the default 8x16 font in plane 2, the default palette, the CRTC
  // reset (start address 0, line compare off), cursor at 0,0 with shape
  // 0607h, the BIOS data area updated.
  void SetMode(std::uint8_t mode);
  // AH = 01h, CH = start line (bit 5 hides the cursor), CL = end line.
  // The VGA's cursor emulation maps a shape meant for 8-line cells onto the
  // 16-line font: when both lines are 0-7, a line in the upper half (0-3)
  // keeps its place and a line in the lower half (4-7) moves down by 7, so
  // it keeps its distance from the underline row (7 -> 14): 0607h becomes
  // 0D0Eh, 0506h becomes 0C0Dh, 0007h a full block 000Eh. A shape with a
  // line of 8 or more is meant for the 16-line cell and is taken as it is.
  // The BIOS data area keeps the shape as given.
  void SetCursorShape(std::uint8_t start, std::uint8_t end);
  // AH = 02h / 03h, page 0..7; row and column 0-based.
  void SetCursorPosition(std::uint8_t page, std::uint8_t row, std::uint8_t column);
  struct CursorInfo {
    std::uint8_t row, column, start, end;
  };
  CursorInfo GetCursor(std::uint8_t page);
  // AH = 0Eh: the character at the cursor of the active page, then the
  // cursor moves on; CR, LF, BS and BEL act as controls; past the last row
  // the screen scrolls up. In text mode the cell keeps its attribute; in
  // mode 100h the glyph is drawn in `colour` on colour 0.
  void Teletype(std::uint8_t character, std::uint8_t colour);
  // AX = 1010h: one DAC register.
  void SetDacRegister(std::uint16_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

  // VESA BIOS extension 1.2 with the one mode 100h (640x400, 256 colours).
  // Each returns AX: 004Fh for success. A BIOS without the extension
  // (MachineConfig::vesa false) returns AX as it came in (AL not 4Fh:
  // unsupported) from 4F00h, 4F01h and 4F02h with mode 100h, and fills
  // nothing; a standard mode set through 4F02h and the mode query 4F03h
  // are still answered from the plain VGA services, so a program that
  // falls back to text mode finds text mode.
  std::uint16_t VesaControllerInfo(std::array<std::uint8_t, 512>& info);                  // 4F00h
  std::uint16_t VesaModeInfo(std::uint16_t mode, std::array<std::uint8_t, 256>& info);     // 4F01h
  std::uint16_t VesaSetMode(std::uint16_t mode);                                          // 4F02h
  std::uint16_t VesaGetMode(std::uint16_t& mode);                                         // 4F03h

 private:
  friend class Bios;  // power-on sets mode 3 without bus time passing
  void ApplyMode(std::uint8_t mode);
  void ApplyGraphicsMode();
  void WriteCursorRegisters();
  void TeletypeText(std::uint8_t character);
  void TeletypeGraphics(std::uint8_t character, std::uint8_t colour);
  void DrawGlyph(int column, int row, std::uint8_t character, std::uint8_t colour);
  void ScrollUp(std::uint8_t blank_attribute);
  Machine& machine_;
};

}  // namespace obelisk
