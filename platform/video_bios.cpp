// Interrupt 10h: mode sets, the cursor, teletype output, a DAC register
// and the VESA extension with its one 640x400x256 mode.
#include <algorithm>

#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/render.h"

namespace obelisk {

namespace {
constexpr int kColumns = 80;
constexpr int kGraphicsRows = 25;
constexpr int kCellWidth = 8, kCellHeight = 16;
constexpr std::uint16_t kPageBytes = 4096;
constexpr std::uint16_t kVesaOk = 0x004F, kVesaFailed = 0x014F;
// Without the extension a call comes back with AX as it went in: AL is the
// function number, not 4Fh, which says "unsupported".
constexpr std::uint16_t kVesaControllerInfo = 0x4F00, kVesaModeInformation = 0x4F01, kVesaSetModeCall = 0x4F02;
constexpr std::uint16_t kVesaMode = 0x100;
// The mode byte the BIOS data area shows while mode 100h runs: a graphics
// mode above 7 (the VGA's own 256-colour mode 13h), so code that tests the
// byte sees graphics.
constexpr std::uint8_t kGraphicsModeByte = 0x13;

std::uint8_t& Byte(Machine& m, std::uint16_t offset) { return m.memory().conventional()[0x400 + offset]; }
std::uint16_t Word(Machine& m, std::uint16_t offset) {
  return static_cast<std::uint16_t>(Byte(m, offset) | Byte(m, static_cast<std::uint16_t>(offset + 1)) << 8);
}
void SetWord(Machine& m, std::uint16_t offset, std::uint16_t value) {
  Byte(m, offset) = static_cast<std::uint8_t>(value);
  Byte(m, static_cast<std::uint16_t>(offset + 1)) = static_cast<std::uint8_t>(value >> 8);
}
void Put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint8_t EmulatedCursorLine(std::uint8_t line) {
  return line <= 3 ? line : static_cast<std::uint8_t>(line + 7);
}

// The BIOS data area of an 80x25 screen with 16-line characters, the
// cursor of every page at 0,0 and the shape 0607h.
void ResetTextBiosData(Machine& m, std::uint8_t mode_byte) {
  Byte(m, bda::kVideoMode) = mode_byte;
  SetWord(m, bda::kColumns, kColumns);
  SetWord(m, bda::kPageSize, kPageBytes);
  SetWord(m, 0x004E, 0);  // start of the active page
  for (std::uint16_t page = 0; page < 8; ++page) SetWord(m, static_cast<std::uint16_t>(bda::kCursorPositions + 2 * page), 0);
  SetWord(m, bda::kCursorShape, 0x0607);
  Byte(m, bda::kActivePage) = 0;
  SetWord(m, bda::kCrtcBase, 0x3D4);
  Byte(m, 0x0065) = 0x29;  // CGA mode register image: 80 columns, video on, blink
  Byte(m, bda::kRowsMinusOne) = 24;
  SetWord(m, bda::kCharHeight, 16);
}
}  // namespace

VideoBios::VideoBios(Machine& machine) : machine_(machine) {}

void VideoBios::SetMode(std::uint8_t mode) {
  machine_.Advance(kServiceCallTicks);
  ApplyMode(mode);
}

// Every mode number sets 80x25 colour text: the magazine asks for no other
// standard mode. Bit 7 keeps text memory as it is.
void VideoBios::ApplyMode(std::uint8_t mode) {
  Vga& vga = machine_.vga();
  vga.SetTextMode();
  if (!(mode & 0x80)) {
    auto& text = vga.text();
    for (std::size_t i = 0; i < text.size(); i += 2) {
      text[i] = ' ';
      text[i + 1] = 0x07;
    }
  }
  ResetTextBiosData(machine_, 3);
  WriteCursorRegisters();
  vga.Touch();
}

void VideoBios::ApplyGraphicsMode() {
  machine_.vga().SetGraphicsMode();
  ResetTextBiosData(machine_, kGraphicsModeByte);
}

void VideoBios::SetCursorShape(std::uint8_t start, std::uint8_t end) {
  machine_.Advance(kServiceCallTicks);
  SetWord(machine_, bda::kCursorShape, static_cast<std::uint16_t>(start << 8 | end));
  Vga& vga = machine_.vga();
  if (vga.graphics()) return;
  std::uint8_t first = start & 0x1F, last = end & 0x1F;
  if (first <= 7 && last <= 7) {
    first = EmulatedCursorLine(first);
    last = EmulatedCursorLine(last);
  }
  vga.set_crtc(0x0A, static_cast<std::uint8_t>(first | (start & 0x20)));
  vga.set_crtc(0x0B, last);
  vga.Touch();
}

void VideoBios::SetCursorPosition(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  machine_.Advance(kServiceCallTicks);
  page &= 7;
  SetWord(machine_, static_cast<std::uint16_t>(bda::kCursorPositions + 2 * page),
          static_cast<std::uint16_t>(row << 8 | column));
  if (page == Byte(machine_, bda::kActivePage)) WriteCursorRegisters();
}

VideoBios::CursorInfo VideoBios::GetCursor(std::uint8_t page) {
  machine_.Advance(kServiceCallTicks);
  const std::uint16_t position = Word(machine_, static_cast<std::uint16_t>(bda::kCursorPositions + 2 * (page & 7)));
  const std::uint16_t shape = Word(machine_, bda::kCursorShape);
  return CursorInfo{static_cast<std::uint8_t>(position >> 8), static_cast<std::uint8_t>(position),
                    static_cast<std::uint8_t>(shape >> 8), static_cast<std::uint8_t>(shape)};
}

// CRTC 0Eh/0Fh count cells from the start of video memory: the active
// page's start plus the cursor's cell on it.
void VideoBios::WriteCursorRegisters() {
  Vga& vga = machine_.vga();
  const std::uint8_t page = Byte(machine_, bda::kActivePage) & 7;
  const std::uint16_t position = Word(machine_, static_cast<std::uint16_t>(bda::kCursorPositions + 2 * page));
  const unsigned cell = page * (kPageBytes / 2) + (position >> 8) * kColumns + (position & 0xFF);
  vga.set_crtc(0x0E, static_cast<std::uint8_t>(cell >> 8));
  vga.set_crtc(0x0F, static_cast<std::uint8_t>(cell));
  vga.Touch();
}

void VideoBios::Teletype(std::uint8_t character, std::uint8_t colour) {
  machine_.Advance(kServiceCallTicks);
  if (machine_.vga().graphics()) {
    TeletypeGraphics(character, colour);
  } else {
    TeletypeText(character);
  }
}

void VideoBios::TeletypeText(std::uint8_t character) {
  const std::uint8_t page = Byte(machine_, bda::kActivePage) & 7;
  const auto position_at = static_cast<std::uint16_t>(bda::kCursorPositions + 2 * page);
  const std::uint16_t position = Word(machine_, position_at);
  int row = position >> 8, column = position & 0xFF;
  const int rows = Byte(machine_, bda::kRowsMinusOne) + 1;
  auto& text = machine_.vga().text();
  const std::size_t page_base = static_cast<std::size_t>(page) * kPageBytes;
  switch (character) {
    case 0x07: break;  // the bell sounds; nothing is written
    case 0x08: if (column > 0) --column; break;
    case 0x0A: ++row; break;
    case 0x0D: column = 0; break;
    default:
      text[page_base + static_cast<std::size_t>(row * kColumns + column) * 2] = character;
      machine_.vga().Touch();
      if (++column >= kColumns) {
        column = 0;
        ++row;
      }
  }
  if (row >= rows) {
    row = rows - 1;
    // The new bottom line takes the attribute under the cursor.
    ScrollUp(text[page_base + static_cast<std::size_t>(row * kColumns + column) * 2 + 1]);
  }
  SetWord(machine_, position_at, static_cast<std::uint16_t>(row << 8 | column));
  WriteCursorRegisters();
}

void VideoBios::TeletypeGraphics(std::uint8_t character, std::uint8_t colour) {
  const std::uint16_t position = Word(machine_, bda::kCursorPositions);
  int row = position >> 8, column = position & 0xFF;
  switch (character) {
    case 0x07: break;
    case 0x08: if (column > 0) --column; break;
    case 0x0A: ++row; break;
    case 0x0D: column = 0; break;
    default:
      DrawGlyph(column, row, character, colour);
      if (++column >= kColumns) {
        column = 0;
        ++row;
      }
  }
  if (row >= kGraphicsRows) {
    row = kGraphicsRows - 1;
    ScrollUp(0);
  }
  SetWord(machine_, bda::kCursorPositions, static_cast<std::uint16_t>(row << 8 | column));
}

void VideoBios::DrawGlyph(int column, int row, std::uint8_t character, std::uint8_t colour) {
  Vga& vga = machine_.vga();
  if (column >= kColumns || row >= kGraphicsRows) return;
  auto& pixels = vga.framebuffer();
  for (int y = 0; y < kCellHeight; ++y) {
    const std::uint8_t bits = kDefaultFont[character][y];
    std::uint8_t* line = pixels.data() + static_cast<std::size_t>(row * kCellHeight + y) * Vga::kGraphicsWidth +
                         static_cast<std::size_t>(column) * kCellWidth;
    for (int x = 0; x < kCellWidth; ++x) line[x] = (bits & (0x80 >> x)) ? colour : 0;
  }
  vga.teletype_cells()[static_cast<std::size_t>(row * kColumns + column)] =
      static_cast<std::uint16_t>(character | colour << 8);
  vga.Touch();
}

void VideoBios::ScrollUp(std::uint8_t blank_attribute) {
  Vga& vga = machine_.vga();
  if (vga.graphics()) {
    auto& pixels = vga.framebuffer();
    const std::size_t line_bytes = static_cast<std::size_t>(Vga::kGraphicsWidth) * kCellHeight;
    std::copy(pixels.begin() + static_cast<std::ptrdiff_t>(line_bytes), pixels.end(), pixels.begin());
    std::fill(pixels.end() - static_cast<std::ptrdiff_t>(line_bytes), pixels.end(), std::uint8_t{0});
    auto& cells = vga.teletype_cells();
    std::copy(cells.begin() + kColumns, cells.end(), cells.begin());
    std::fill(cells.end() - kColumns, cells.end(), std::uint16_t{0x0020});
  } else {
    const std::uint8_t page = Byte(machine_, bda::kActivePage) & 7;
    const int rows = Byte(machine_, bda::kRowsMinusOne) + 1;
    auto base = vga.text().begin() + static_cast<std::ptrdiff_t>(page) * kPageBytes;
    constexpr std::ptrdiff_t kRowBytes = kColumns * 2;
    std::copy(base + kRowBytes, base + rows * kRowBytes, base);
    for (auto it = base + (rows - 1) * kRowBytes; it != base + rows * kRowBytes; it += 2) {
      it[0] = ' ';
      it[1] = blank_attribute;
    }
  }
  vga.Touch();
}

void VideoBios::SetDacRegister(std::uint16_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  machine_.Advance(kServiceCallTicks);
  machine_.vga().set_dac(static_cast<std::uint8_t>(index), DacColour{red, green, blue});
}

// --- VESA BIOS extension 1.2 ---------------------------------------------------

std::uint16_t VideoBios::VesaControllerInfo(std::array<std::uint8_t, 512>& info) {
  machine_.Advance(kServiceCallTicks);
  if (!machine_.config().vesa) return kVesaControllerInfo;
  info.fill(0);
  std::copy_n("VESA", 4, info.begin());
  Put16(&info[4], 0x0102);  // version 1.2
  // OEM string, capabilities and the mode-list pointer stay 0: the small
  // PC's ROM holds no strings, and the one mode is 100h.
  Put16(&info[18], 4);      // 256 KiB of display memory, in 64 KiB blocks
  return kVesaOk;
}

std::uint16_t VideoBios::VesaModeInfo(std::uint16_t mode, std::array<std::uint8_t, 256>& info) {
  machine_.Advance(kServiceCallTicks);
  if (!machine_.config().vesa) return kVesaModeInformation;
  info.fill(0);
  if ((mode & 0x3FFF) != kVesaMode) return kVesaFailed;
  Put16(&info[0x00], 0x001F);  // supported, extended info, BIOS output, colour, graphics
  info[0x02] = 0x07;           // window A exists, readable, writable
  Put16(&info[0x04], 64);      // granularity, KiB
  Put16(&info[0x06], 64);      // window size, KiB
  Put16(&info[0x08], 0xA000);  // window A segment
  Put16(&info[0x10], Vga::kGraphicsWidth);   // bytes per scan line
  Put16(&info[0x12], Vga::kGraphicsWidth);   // x resolution
  Put16(&info[0x14], Vga::kGraphicsHeight);  // y resolution
  info[0x16] = kCellWidth;
  info[0x17] = kCellHeight;
  info[0x18] = 1;  // planes
  info[0x19] = 8;  // bits per pixel
  info[0x1A] = 1;  // banks
  info[0x1B] = 4;  // memory model: packed pixel
  info[0x1E] = 1;  // reserved, 1 in VBE 1.2
  return kVesaOk;
}

// BX bit 15 keeps display memory; a mode number below 100h is a standard
// VGA mode, set as function 00h would.
std::uint16_t VideoBios::VesaSetMode(std::uint16_t mode) {
  machine_.Advance(kServiceCallTicks);
  const std::uint16_t number = mode & 0x3FFF;
  if (number == kVesaMode) {
    if (!machine_.config().vesa) return kVesaSetModeCall;
    ApplyGraphicsMode();
    return kVesaOk;
  }
  if (number < kVesaMode) {
    ApplyMode(static_cast<std::uint8_t>((number & 0x7F) | ((mode & 0x8000) ? 0x80 : 0)));
    return kVesaOk;
  }
  return kVesaFailed;
}

std::uint16_t VideoBios::VesaGetMode(std::uint16_t& mode) {
  machine_.Advance(kServiceCallTicks);
  mode = machine_.vga().graphics() ? kVesaMode : Byte(machine_, bda::kVideoMode);
  return kVesaOk;
}

}  // namespace obelisk
