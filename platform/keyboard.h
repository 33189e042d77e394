// The BIOS type-ahead buffer and the keystrokes hosts put into it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

namespace obelisk {

// A keystroke as the BIOS stores it: scan code in the high byte, character
// in the low byte (0 for an extended key).
using Keystroke = std::uint16_t;

namespace keys {
inline constexpr Keystroke kEnter = 0x1C0D;
inline constexpr Keystroke kEsc = 0x011B;
inline constexpr Keystroke kTab = 0x0F09;
inline constexpr Keystroke kBackspace = 0x0E08;
inline constexpr Keystroke kSpace = 0x3920;
inline constexpr Keystroke kUp = 0x4800;
inline constexpr Keystroke kDown = 0x5000;
inline constexpr Keystroke kLeft = 0x4B00;
inline constexpr Keystroke kRight = 0x4D00;
inline constexpr Keystroke kPgUp = 0x4900;
inline constexpr Keystroke kPgDn = 0x5100;
inline constexpr Keystroke kHome = 0x4700;
inline constexpr Keystroke kEnd = 0x4F00;
inline constexpr Keystroke kF1 = 0x3B00;
inline constexpr Keystroke kCtrlBreak = 0x0000;  // what the BIOS stores for it

// The keystroke a US keyboard gives for a printable character (20h-7Eh),
// with its scan code; nothing for other characters.
std::optional<Keystroke> ForCharacter(char c);
// The script names of design's automation language: "Enter", "Esc", "Tab",
// "Backspace", "Space", "Up", ..., "F1", or a single printable character.
std::optional<Keystroke> ForName(std::string_view name);
}  // namespace keys

// 15 keystrokes fit (a 16-word ring with one slot kept free); a key typed
// into a full buffer is dropped, as the BIOS beeps and drops it.
class Keyboard {
 public:
  static constexpr std::size_t kCapacity = 15;

  bool Push(Keystroke k);  // false when dropped
  std::optional<Keystroke> Pop();
  std::optional<Keystroke> Peek() const;
  void Clear() { buffer_.clear(); }
  std::size_t size() const { return buffer_.size(); }
  bool empty() const { return buffer_.empty(); }

 private:
  std::deque<Keystroke> buffer_;
};

}  // namespace obelisk
