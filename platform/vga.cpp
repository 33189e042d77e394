// The VGA's registers behind their ports, its memory windows, the display
// timing and the snapshot handed to front ends.
#include "platform/vga.h"

#include "platform/frame.h"
#include "platform/machine.h"

namespace obelisk {

namespace {
// A tick or dot count multiplied by a clock rate can exceed 64 bits, so DotAt and TickOfDot do
// their products and divisions in 128 bits and stay exact.
__extension__ using Wide = unsigned __int128;

// 800 dots x 449 lines = 359200 dots a frame.
constexpr std::uint64_t kDotsPerFrame = DisplayTiming::kDotsPerLine * DisplayTiming::kLinesPerFrame;
constexpr std::uint64_t kVisibleLines = 400;
constexpr std::uint64_t kVisibleDots = 640;

// Ports.
constexpr std::uint16_t kAttrPort = 0x3C0, kAttrReadPort = 0x3C1;
constexpr std::uint16_t kSeqIndex = 0x3C4, kSeqData = 0x3C5;
constexpr std::uint16_t kDacReadIndex = 0x3C7, kDacWriteIndex = 0x3C8, kDacData = 0x3C9;
constexpr std::uint16_t kMiscRead = 0x3CC;
constexpr std::uint16_t kGcIndex = 0x3CE, kGcData = 0x3CF;
constexpr std::uint16_t kCrtcIndex = 0x3D4, kCrtcData = 0x3D5;
constexpr std::uint16_t kStatusColour = 0x3DA, kStatusMono = 0x3BA;

// CRTC registers.
constexpr std::uint8_t kOverflow = 0x07, kPresetRowScan = 0x08, kMaxScanLine = 0x09;
constexpr std::uint8_t kCursorStartReg = 0x0A, kCursorEndReg = 0x0B;
constexpr std::uint8_t kStartHigh = 0x0C, kStartLow = 0x0D, kCursorHigh = 0x0E, kCursorLow = 0x0F;
constexpr std::uint8_t kVerticalRetraceEnd = 0x11, kLineCompareReg = 0x18;
}  // namespace

// --- Display timing -----------------------------------------------------------

std::uint64_t DisplayTiming::DotAt(Ticks t) {
  // Rounds down: the dot whose start the beam has already reached at tick t.
  return static_cast<std::uint64_t>(static_cast<Wide>(t) * kDotClockHz / kTimerInputHz);
}

Ticks DisplayTiming::TickOfDot(std::uint64_t d) {
  const Wide scaled = static_cast<Wide>(d) * kTimerInputHz;
  // Rounds up, so the result is the first tick t with DotAt(t) >= d, and DotAt of the tick before
  // is still below d.
  return static_cast<Ticks>((scaled + kDotClockHz - 1) / kDotClockHz);
}

Ticks DisplayTiming::FrameStart(std::uint64_t n) { return TickOfDot(n * kDotsPerFrame); }
std::uint64_t DisplayTiming::FrameAt(Ticks t) { return DotAt(t) / kDotsPerFrame; }
Ticks DisplayTiming::RetraceStart(std::uint64_t n) {
  // Frame n's retrace begins 412 x 800 = 329600 dots into the frame.
  return TickOfDot(n * kDotsPerFrame + kRetraceStartLine * kDotsPerLine);
}
Ticks DisplayTiming::RetraceEnd(std::uint64_t n) {
  // (412 + 2) x 800 = 331200 dots into the frame, the first dot after the sync pulse.
  return TickOfDot(n * kDotsPerFrame + (kRetraceStartLine + kRetraceLines) * kDotsPerLine);
}

namespace {
std::uint8_t StatusAtDot(std::uint64_t dot) {
  const std::uint64_t in_frame = dot % kDotsPerFrame;
  const std::uint64_t line = in_frame / DisplayTiming::kDotsPerLine;
  const std::uint64_t column = in_frame % DisplayTiming::kDotsPerLine;
  std::uint8_t status = 0;
  if (line >= kVisibleLines || column >= kVisibleDots) status |= 0x01;
  if (line >= DisplayTiming::kRetraceStartLine &&
      line < DisplayTiming::kRetraceStartLine + DisplayTiming::kRetraceLines) {
    status |= 0x08;
  }
  return status;
}

// The first dot after `dot` at which the status may change: the end of
// the active part of a line, the start of a line, retrace start and end.
std::uint64_t NextStatusDot(std::uint64_t dot) {
  const std::uint64_t frame_base = dot - dot % kDotsPerFrame;
  const std::uint64_t in_frame = dot % kDotsPerFrame;
  const std::uint64_t line = in_frame / DisplayTiming::kDotsPerLine;
  const std::uint64_t column = in_frame % DisplayTiming::kDotsPerLine;
  constexpr std::uint64_t kRetraceStart = DisplayTiming::kRetraceStartLine * DisplayTiming::kDotsPerLine;
  constexpr std::uint64_t kRetraceEnd = kRetraceStart + DisplayTiming::kRetraceLines * DisplayTiming::kDotsPerLine;
  if (line < kVisibleLines) {
    const std::uint64_t line_base = frame_base + line * DisplayTiming::kDotsPerLine;
    return column < kVisibleDots ? line_base + kVisibleDots : line_base + DisplayTiming::kDotsPerLine;
  }
  if (in_frame < kRetraceStart) return frame_base + kRetraceStart;
  // Dot 330000 lies inside the retrace, so the result is 331200.
  if (in_frame < kRetraceEnd) return frame_base + kRetraceEnd;
  return frame_base + kDotsPerFrame;
}
}  // namespace

// --- Registers and ports ----------------------------------------------------------

Vga::Vga(Machine& machine) : machine_(machine), framebuffer_() {
  RegisterPorts();
  // The card starts with the mode 3 registers, font and palette, and with an empty framebuffer.
  SetTextMode();
}

void Vga::RegisterPorts() {
  PortBus& bus = machine_.ports();
  bus.Register(kAttrPort, [this] { return attr_index_; }, [this](std::uint8_t v) { WriteAttribute(v); });
  bus.Register(kAttrReadPort, [this] {
    // Palette entries 0-15 come from attr_palette_, registers 10h-14h come from attr_regs_, and
    // any other index reads 0.
    return attr_index_ < 16 ? attr_palette_[attr_index_]
                            : (attr_index_ < 0x15 ? attr_regs_[attr_index_ - 0x10] : std::uint8_t{0});
  }, nullptr);
  // Masking keeps the index inside the 8-entry sequencer array.
  bus.Register(kSeqIndex, [this] { return seq_index_; }, [this](std::uint8_t v) { seq_index_ = v & 7; });
  bus.Register(kSeqData, [this] { return seq_[seq_index_]; }, [this](std::uint8_t v) {
    seq_[seq_index_] = v;
    // Register 3 is the character map select that Snapshot passes on. No other sequencer write
    // counts as a display change.
    if (seq_index_ == 3) Touch();
  });
  bus.Register(kGcIndex, [this] { return gc_index_; }, [this](std::uint8_t v) { gc_index_ = v & 15; });
  // Graphics controller writes change only how memory is routed, so they do not call Touch.
  bus.Register(kGcData, [this] { return gc_[gc_index_]; }, [this](std::uint8_t v) { gc_[gc_index_] = v; });
  // The 5-bit mask keeps the index inside crtc_. WriteCrtc then ignores indexes above 18h.
  bus.Register(kCrtcIndex, [this] { return crtc_index_; }, [this](std::uint8_t v) { crtc_index_ = v & 0x1F; });
  bus.Register(kCrtcData, [this] { return crtc_[crtc_index_]; }, [this](std::uint8_t v) { WriteCrtc(v); });
  // DAC state: 00b after an index written to 3C8h, 11b after one to 3C7h.
  bus.Register(kDacReadIndex, [this] { return static_cast<std::uint8_t>(dac_reading_ ? 3 : 0); },
               [this](std::uint8_t v) {
                 dac_index_ = v;
                 dac_component_ = 0;
                 // Reads of 3C9h now step through the DAC, and 3C7h reports the read state.
                 dac_reading_ = true;
               });
  bus.Register(kDacWriteIndex, [this] { return dac_index_; }, [this](std::uint8_t v) {
    dac_index_ = v;
    dac_component_ = 0;
    dac_reading_ = false;
  });
  bus.Register(kDacData, [this] { return ReadDacData(); }, [this](std::uint8_t v) { WriteDacData(v); });
  // Miscellaneous output: colour addressing (bit 0), 25 MHz dot clock,
  // RAM enabled, the 400-line sync polarities of mode 3.
  bus.Register(kMiscRead, [] { return std::uint8_t{0x67}; }, nullptr);
  auto status = [this] {
    // Any read of input status sends the next write to 3C0h to the index. Both status ports share
    // this behaviour.
    attr_data_next_ = false;
    return InputStatus(machine_.Now());
  };
  bus.Register(kStatusColour, status, nullptr);
  bus.Register(kStatusMono, status, nullptr);
}

// With bit 7 of register 11h set (as every BIOS mode leaves it) registers
// 00h-07h are write-protected, except bit 4 of the overflow register, the
// line compare's bit 8, which split-screen code rewrites freely.
void Vga::WriteCrtc(std::uint8_t value) {
  const std::uint8_t index = crtc_index_;
  // Indexes 19h-1Fh are kept by the index register but never stored.
  if (index > 0x18) return;
  if ((crtc_[kVerticalRetraceEnd] & 0x80) && index <= kOverflow) {
    if (index != kOverflow) return;
    // Only bit 4 gets through. If 07h holds 1Fh and the program writes 00h, the register becomes
    // 0Fh.
    value = static_cast<std::uint8_t>((crtc_[kOverflow] & ~0x10) | (value & 0x10));
  }
  crtc_[index] = value;
  Touch();
}

// First write after the flip-flop was reset: the index (bits 0-4) and the
// palette-address source bit 5; the second: that register's value.
void Vga::WriteAttribute(std::uint8_t value) {
  if (!attr_data_next_) {
    // Bit 5 is kept with the index, so port 3C0h reads it back. Only bits 0-4 select the register.
    attr_index_ = value & 0x3F;
    attr_data_next_ = true;
    return;
  }
  attr_data_next_ = false;
  const std::uint8_t index = attr_index_ & 0x1F;
  if (index < 16) {
    attr_palette_[index] = value & 0x3F;
  } else if (index < 0x15) {
    // A value written to indexes 15h-1Fh is dropped, but generation still counts it.
    attr_regs_[index - 0x10] = value;
  }
  Touch();
}

// Three writes to 3C9h (red, green, blue) fill one register, which takes
// them at the third; the index then moves on, so a whole palette streams
// after one index write. Components keep their low 6 bits.
void Vga::WriteDacData(std::uint8_t value) {
  const std::uint8_t component = value & 0x3F;
  switch (dac_component_) {
    case 0: dac_latch_.r = component; break;
    case 1: dac_latch_.g = component; break;
    default: dac_latch_.b = component; break;
  }
  if (++dac_component_ < 3) return;
  dac_component_ = 0;
  // With index 5, the writes 10, 20, 30 set entry 5 to {10,20,30} and move the index to 6. After
  // entry 255 the 8-bit index wraps to 0.
  set_dac(dac_index_, dac_latch_);
  ++dac_index_;
}

std::uint8_t Vga::ReadDacData() {
  // The index is 8-bit and dac_ has 256 entries, so every index is in range. Reads advance the
  // shared index the same way writes do.
  const DacColour& c = dac_[dac_index_];
  const std::uint8_t value = dac_component_ == 0 ? c.r : dac_component_ == 1 ? c.g : c.b;
  if (++dac_component_ == 3) {
    dac_component_ = 0;
    ++dac_index_;
  }
  return value;
}

void Vga::set_dac(std::uint8_t index, DacColour c) {
  // Masked again because public callers may pass full bytes.
  dac_[index] = DacColour{static_cast<std::uint8_t>(c.r & 0x3F), static_cast<std::uint8_t>(c.g & 0x3F),
                          static_cast<std::uint8_t>(c.b & 0x3F)};
  Touch();
}

// --- Decoded fields ------------------------------------------------------------

std::uint16_t Vga::StartAddress() const {
  return static_cast<std::uint16_t>(crtc_[kStartHigh] << 8 | crtc_[kStartLow]);
}
std::uint16_t Vga::LineCompare() const {
  // The mode 3 values 18h = FFh, 07h = 1Fh and 09h = 4Fh give 0FFh | 100h | 200h = 3FFh.
  return static_cast<std::uint16_t>(crtc_[kLineCompareReg] | ((crtc_[kOverflow] >> 4) & 1) << 8 |
                                    ((crtc_[kMaxScanLine] >> 6) & 1) << 9);
}
std::uint8_t Vga::PresetRowScan() const { return crtc_[kPresetRowScan] & 0x1F; }
std::uint8_t Vga::MaxScanLine() const { return crtc_[kMaxScanLine] & 0x1F; }
std::uint16_t Vga::CursorAddress() const {
  return static_cast<std::uint16_t>(crtc_[kCursorHigh] << 8 | crtc_[kCursorLow]);
}
std::uint8_t Vga::CursorStart() const { return crtc_[kCursorStartReg] & 0x1F; }
std::uint8_t Vga::CursorEnd() const { return crtc_[kCursorEndReg] & 0x1F; }
bool Vga::CursorDisabled() const { return (crtc_[kCursorStartReg] & 0x20) != 0; }
bool Vga::BlinkEnabled() const { return (attr_regs_[0] & 0x08) != 0; }

// --- Memory windows -------------------------------------------------------------

namespace {
// Graphics controller register 6 bits 2-3: 00b A0000h-BFFFFh, 01b
// A0000h-AFFFFh, 10b B0000h-B7FFFh, 11b B8000h-BFFFFh.
std::uint8_t MemoryMap(const std::array<std::uint8_t, 16>& gc) { return (gc[6] >> 2) & 3; }
}  // namespace

bool Vga::WindowRoutesToFont() const {
  // Map select 00b or 01b both place A0000h in the window, and the map mask must enable plane 2.
  return !graphics_ && (seq_[2] & 0x04) && MemoryMap(gc_) <= 1;
}

// Every map select except 01b covers B8000h.
bool Vga::TextMapped() const { return !graphics_ && MemoryMap(gc_) != 1; }

std::uint8_t Vga::ReadWindow(std::uint16_t offset) const {
  // A 16-bit offset reaches only the first 65536 of the 256000 framebuffer bytes.
  if (graphics_) return framebuffer_[offset];  // bank 0 of the linear picture
  // Plane 2 is read only when read map select (graphics register 4) picks plane 2. Every other
  // case reads FFh.
  if (MemoryMap(gc_) <= 1 && (gc_[4] & 3) == 2) return plane2_[offset];
  return 0xFF;
}

void Vga::WriteWindow(std::uint16_t offset, std::uint8_t value) {
  if (graphics_) {
    framebuffer_[offset] = value;
  } else if (WindowRoutesToFont()) {
    plane2_[offset] = value;
  } else {
    // A write that goes nowhere does not change generation.
    return;
  }
  Touch();
}

// --- Input status ----------------------------------------------------------------

std::uint8_t Vga::InputStatus(Ticks t) const { return StatusAtDot(DisplayTiming::DotAt(t)); }

std::optional<Ticks> Vga::FirstStatusMatch(Ticks from, Ticks to, std::uint8_t mask, std::uint8_t expected) const {
  Ticks t = from;
  while (t <= to) {
    const std::uint64_t dot = DisplayTiming::DotAt(t);
    if ((StatusAtDot(dot) & mask) == expected) return t;
    // Steps from one status boundary to the next instead of tick by tick. NextStatusDot is always
    // past the current dot, so t always increases and the loop ends once it passes `to`.
    t = DisplayTiming::TickOfDot(NextStatusDot(dot));
  }
  return std::nullopt;
}

// --- Snapshot ----------------------------------------------------------------------

Frame Vga::Snapshot() const {
  Frame f;
  f.graphics = graphics_;
  f.time = machine_.Now();
  // The frame number is taken from the current time, not from any count of snapshots.
  f.number = DisplayTiming::FrameAt(f.time);
  f.text = text_;
  f.font = plane2_;
  f.char_map_select = seq_[3];
  f.start_address = StartAddress();
  f.preset_row_scan = PresetRowScan();
  f.max_scan_line = MaxScanLine();
  f.line_compare = LineCompare();
  f.cursor_address = CursorAddress();
  f.cursor_start = CursorStart();
  f.cursor_end = CursorEnd();
  f.cursor_disabled = CursorDisabled();
  f.blink_enabled = BlinkEnabled();
  f.attribute_palette = attr_palette_;
  f.dac = dac_;
  // Text-mode frames carry no framebuffer, since it is empty in text mode.
  if (graphics_) f.framebuffer = framebuffer_;
  f.teletype_cells = teletype_cells_;
  return f;
}

}  // namespace obelisk
