// The BIOS type-ahead buffer and the US keyboard's keystrokes.
#include "platform/keyboard.h"

#include <array>
#include <cctype>
#include <utility>

namespace obelisk {

// Refuses once kCapacity keystrokes are waiting and leaves the buffer as it was; false tells the
// caller the key was dropped.
bool Keyboard::Push(Keystroke k) {
  if (buffer_.size() >= kCapacity) return false;
  buffer_.push_back(k);
  return true;
}

// Takes from the front, so keystrokes come out in the order they were pushed.
std::optional<Keystroke> Keyboard::Pop() {
  if (buffer_.empty()) return std::nullopt;
  const Keystroke k = buffer_.front();
  buffer_.pop_front();
  return k;
}

std::optional<Keystroke> Keyboard::Peek() const {
  if (buffer_.empty()) return std::nullopt;
  return buffer_.front();
}

namespace keys {

namespace {
// The scan code of the key that types each printable character on a US
// layout, shifted or not: rows of the keyboard from the digits down.
struct KeyRow {
  const char* plain;
  const char* shifted;
  std::uint8_t first_scan;
};
// A character's scan code is first_scan plus its index in its row string; shifted and plain
// characters share it. For example, 'e' is index 2 of the row at 10h, so scan 12h.
constexpr std::array<KeyRow, 5> kRows = {{
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
    {" ", " ", 0x39},
}};
}  // namespace

std::optional<Keystroke> ForCharacter(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code < 0x20 || code > 0x7E) return std::nullopt;
  for (const KeyRow& row : kRows) {
    for (const char* table : {row.plain, row.shifted}) {
      for (unsigned i = 0; table[i] != '\0'; ++i) {
        // Scan code in the high byte, the character itself in the low byte: 'e' gives 1265h and
        // 'E' gives 1245h.
        if (table[i] == c) return static_cast<Keystroke>((row.first_scan + i) << 8 | code);
      }
    }
  }
  return std::nullopt;
}

std::optional<Keystroke> ForName(std::string_view name) {
  static constexpr std::pair<std::string_view, Keystroke> kNamed[] = {
      {"Enter", kEnter}, {"Esc", kEsc},     {"Tab", kTab},     {"Backspace", kBackspace}, {"Space", kSpace},
      {"Up", kUp},       {"Down", kDown},   {"Left", kLeft},   {"Right", kRight},         {"PgUp", kPgUp},
      {"PgDn", kPgDn},   {"Home", kHome},   {"End", kEnd},     {"F1", kF1},
  };
  // A one-character name is always taken as a character, so "a" never reaches the named keys.
  if (name.size() == 1) return ForCharacter(name[0]);
  for (const auto& [key_name, keystroke] : kNamed) {
    if (key_name.size() != name.size()) continue;
    bool same = true;
    // Letters are compared without regard to case, so "enter" and "ENTER" both give kEnter.
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(name[i])) == std::tolower(static_cast<unsigned char>(key_name[i]));
    }
    if (same) return keystroke;
  }
  return std::nullopt;
}

}  // namespace keys
}  // namespace obelisk
