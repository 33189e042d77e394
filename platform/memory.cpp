// The real-mode address space: conventional memory, the VGA's windows and
// the bus cost of the BIOS data area.
#include "platform/memory.h"

#include "platform/machine.h"

namespace obelisk {

namespace {
// Conventional memory is the 640 KiB below A0000h, and the graphics window starts where it ends,
// so the two constants share one value.
constexpr std::uint32_t kConventionalBytes = 0xA0000;
constexpr std::uint32_t kGraphicsWindow = 0xA0000;
constexpr std::uint32_t kMonoText = 0xB0000;
constexpr std::uint32_t kColourText = 0xB8000;
// The colour text window spans 64 KiB, so linear B8000h to C7FFFh reach text() at indexes 0 to
// FFFFh; at or above C8000h reads give FFh and writes are ignored.
constexpr std::uint32_t kColourTextEnd = kColourText + 0x10000;
}  // namespace

// Only conventional memory is held here, zero at start; everything above it is asked of the Vga
// through machine_ on each access.
Memory::Memory(Machine& machine) : machine_(machine), conventional_(kConventionalBytes, 0) {}

// Decodes a linear address by region: conventional bytes, then the 64 KiB graphics window passed
// to the Vga as a 16-bit offset, then the two text windows. The text windows read FFh while the
// Vga has text unmapped, and so does any address with nothing behind it.
std::uint8_t Memory::Load(std::uint32_t linear) const {
  if (linear < kConventionalBytes) return conventional_[linear];
  const Vga& vga = machine_.vga();
  if (linear < kMonoText) return vga.ReadWindow(static_cast<std::uint16_t>(linear - kGraphicsWindow));
  if (!vga.TextMapped()) return 0xFF;
  if (linear < kColourText) {
    // The monochrome window answers only while the BIOS runs mode 7.
    if (conventional_[0x400 + bda::kVideoMode] != 7) return 0xFF;
    return vga.text()[linear - kMonoText];
  }
  if (linear < kColourTextEnd) return vga.text()[linear - kColourText];
  return 0xFF;
}

// Uses the same regions as Load, but writes to an unmapped or unbacked address are dropped
// silently; only text-window writes call Touch here.
void Memory::Store(std::uint32_t linear, std::uint8_t value) {
  if (linear < kConventionalBytes) {
    conventional_[linear] = value;
    return;
  }
  Vga& vga = machine_.vga();
  if (linear < kMonoText) {
    vga.WriteWindow(static_cast<std::uint16_t>(linear - kGraphicsWindow), value);
    return;
  }
  if (!vga.TextMapped()) return;
  std::size_t index;
  if (linear < kColourText) {
    // As in Load, the monochrome window takes writes only while the BIOS data area's video mode
    // byte is 7; that byte is read straight from conventional_, so checking it costs no bus time.
    if (conventional_[0x400 + bda::kVideoMode] != 7) return;
    index = linear - kMonoText;
  } else if (linear < kColourTextEnd) {
    index = linear - kColourText;
  } else {
    return;
  }
  vga.text()[index] = value;
  vga.Touch();
}

// Charges a single kBiosDataAccessTicks when any byte of the span falls in the BIOS data area,
// then stops: a Read32 whose third byte lands there advances the clock once, not three times.
void Memory::ChargeBiosData(std::uint16_t segment, std::uint16_t offset, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    if (InBiosData(Linear(segment, static_cast<std::uint16_t>(offset + i)))) {
      machine_.Advance(kBiosDataAccessTicks);
      return;
    }
  }
}

// Peek8 skips the bus charge, so Countdown can watch a byte without moving the clock.
std::uint8_t Memory::Peek8(std::uint16_t segment, std::uint16_t offset) const {
  return Load(Linear(segment, offset));
}

std::uint8_t Memory::Read8(std::uint16_t segment, std::uint16_t offset) {
  const std::uint8_t value = Load(Linear(segment, offset));
  ChargeBiosData(segment, offset, 1);
  return value;
}

// The high byte's offset wraps within the segment, so a word at offset FFFFh takes its high byte
// from offset 0; the pair counts as one bus access.
std::uint16_t Memory::Read16(std::uint16_t segment, std::uint16_t offset) {
  const auto value = static_cast<std::uint16_t>(Load(Linear(segment, offset)) |
                                                Load(Linear(segment, static_cast<std::uint16_t>(offset + 1))) << 8);
  ChargeBiosData(segment, offset, 2);
  return value;
}

std::uint32_t Memory::Read32(std::uint16_t segment, std::uint16_t offset) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(Load(Linear(segment, static_cast<std::uint16_t>(offset + i)))) << (8 * i);
  }
  ChargeBiosData(segment, offset, 4);
  return value;
}

void Memory::Write8(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  Store(Linear(segment, offset), value);
  ChargeBiosData(segment, offset, 1);
}

void Memory::Write16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
  Store(Linear(segment, offset), static_cast<std::uint8_t>(value));
  Store(Linear(segment, static_cast<std::uint16_t>(offset + 1)), static_cast<std::uint8_t>(value >> 8));
  ChargeBiosData(segment, offset, 2);
}

void Memory::Write32(std::uint16_t segment, std::uint16_t offset, std::uint32_t value) {
  for (unsigned i = 0; i < 4; ++i) {
    Store(Linear(segment, static_cast<std::uint16_t>(offset + i)), static_cast<std::uint8_t>(value >> (8 * i)));
  }
  ChargeBiosData(segment, offset, 4);
}

// The string instructions step a 16-bit index register, so a block move
// wraps inside its segment; each byte touching the BIOS data area is one
// bus access.
void Memory::Write(std::uint16_t segment, std::uint16_t offset, std::span<const std::uint8_t> bytes) {
  // Unlike Write16 and Write32, each byte is charged on its own, so four bytes inside the BIOS
  // data area cost four accesses.
  std::uint16_t at = offset;
  for (std::uint8_t b : bytes) {
    Store(Linear(segment, at), b);
    ChargeBiosData(segment, at, 1);
    ++at;
  }
}

void Memory::Read(std::uint16_t segment, std::uint16_t offset, std::span<std::uint8_t> bytes) {
  std::uint16_t at = offset;
  for (std::uint8_t& b : bytes) {
    b = Load(Linear(segment, at));
    ChargeBiosData(segment, at, 1);
    ++at;
  }
}

// count is 32-bit while the cursor is 16-bit, so a fill longer than 64 KiB passes over the same
// segment again.
void Memory::Fill(std::uint16_t segment, std::uint16_t offset, std::uint8_t value, std::uint32_t count) {
  std::uint16_t at = offset;
  for (std::uint32_t i = 0; i < count; ++i) {
    Store(Linear(segment, at), value);
    ChargeBiosData(segment, at, 1);
    ++at;
  }
}

}  // namespace obelisk
