// The real-mode address space as the magazine sees it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace obelisk {

class Machine;

// A segment and offset make a 20-bit linear address, wrapping at 1 MiB.
//   00000-9FFFF  conventional memory (the BIOS data area at 0040:0000)
//   A0000-AFFFF  the VGA's graphics window: font plane 2 while the
//                sequencer and graphics controller route it there
//   B0000-B7FFF  text memory while the BIOS video mode byte says 7
//   B8000-C7FFF  text memory, 64 KiB (the B800h segment and its pages)
// Everything else reads as FFh and ignores writes (ROM or nothing).
// A read or write of the BIOS data area (0040:0000-0040:00FF) costs
// kBiosDataAccessTicks, so a loop that polls the tick counter sees time pass.
class Memory {
 public:
  explicit Memory(Machine& machine);

  std::uint8_t Read8(std::uint16_t segment, std::uint16_t offset);
  std::uint16_t Read16(std::uint16_t segment, std::uint16_t offset);
  std::uint32_t Read32(std::uint16_t segment, std::uint16_t offset);
  void Write8(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
  void Write16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
  void Write32(std::uint16_t segment, std::uint16_t offset, std::uint32_t value);

  // Block moves as a REP MOVSB/STOSB would do them, byte by byte through
  // the same address decoding; `count` may reach 65536.
  void Write(std::uint16_t segment, std::uint16_t offset, std::span<const std::uint8_t> bytes);
  void Read(std::uint16_t segment, std::uint16_t offset, std::span<std::uint8_t> bytes);
  void Fill(std::uint16_t segment, std::uint16_t offset, std::uint8_t value, std::uint32_t count);

  // One byte through the address decoding but without bus cost: what the
  // machine's constant-time waits look at, and what tests inspect.
  std::uint8_t Peek8(std::uint16_t segment, std::uint16_t offset) const;

  // Conventional memory without cost or device routing, for the BIOS and
  // DOS of the small PC itself and for tests.
  std::span<std::uint8_t> conventional() { return conventional_; }

 private:
  static std::uint32_t Linear(std::uint16_t segment, std::uint16_t offset) {
    return ((static_cast<std::uint32_t>(segment) << 4) + offset) & 0xFFFFF;
  }
  static bool InBiosData(std::uint32_t linear) { return linear >= 0x400 && linear < 0x500; }
  std::uint8_t Load(std::uint32_t linear) const;
  void Store(std::uint32_t linear, std::uint8_t value);
  // Charges one bus access if any of `count` bytes from segment:offset lie
  // in the BIOS data area.
  void ChargeBiosData(std::uint16_t segment, std::uint16_t offset, std::uint32_t count);

  Machine& machine_;
  std::vector<std::uint8_t> conventional_;
};

// Bytes of the BIOS data area the magazine reads (segment 0040h).
namespace bda {
inline constexpr std::uint16_t kSegment = 0x0040;
inline constexpr std::uint16_t kVideoMode = 0x0049;       // byte
inline constexpr std::uint16_t kColumns = 0x004A;         // word
inline constexpr std::uint16_t kPageSize = 0x004C;        // word
inline constexpr std::uint16_t kCursorPositions = 0x0050; // 8 words, column low, row high
inline constexpr std::uint16_t kCursorShape = 0x0060;     // word, end line low, start line high
inline constexpr std::uint16_t kActivePage = 0x0062;      // byte
inline constexpr std::uint16_t kCrtcBase = 0x0063;        // word: 3D4h colour, 3B4h mono
inline constexpr std::uint16_t kTickCount = 0x006C;       // dword
inline constexpr std::uint16_t kMidnightFlag = 0x0070;    // byte
inline constexpr std::uint16_t kRowsMinusOne = 0x0084;    // byte
inline constexpr std::uint16_t kCharHeight = 0x0085;      // word
}  // namespace bda

}  // namespace obelisk
