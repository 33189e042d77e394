// The ROM BIOS: power-on state, the timer tick, the keyboard services and
// the type-ahead buffer with the US keyboard's keystrokes.
#include "platform/bios.h"

#include <array>
#include <cctype>
#include <utility>

#include "platform/machine.h"

namespace obelisk {

namespace {
std::uint8_t& BiosByte(Machine& m, std::uint16_t offset) { return m.memory().conventional()[0x400 + offset]; }

void PutWord(Machine& m, std::uint16_t offset, std::uint16_t value) {
  BiosByte(m, offset) = static_cast<std::uint8_t>(value);
  BiosByte(m, static_cast<std::uint16_t>(offset + 1)) = static_cast<std::uint8_t>(value >> 8);
}
}  // namespace

Bios::Bios(Machine& machine) : machine_(machine) {}

void Bios::PowerOn() {
  Machine& m = machine_;
  // Equipment the POST found: COM1 at 3F8h, LPT1 at 378h, an 80x25 colour
  // display (equipment word bits 4-5 = 10b).
  PutWord(m, 0x00, 0x03F8);
  PutWord(m, 0x08, 0x0378);
  PutWord(m, 0x10, 0x0021);

  const CivilTime& boot = m.config().boot_time;
  const std::uint64_t seconds = static_cast<std::uint64_t>(boot.hour) * 3600 + boot.minute * 60 + boot.second;
  SetTickCount(static_cast<std::uint32_t>(seconds % 86400 * kTicksPerDay / 86400));
  BiosByte(m, bda::kMidnightFlag) = 0;

  m.SetVector(0x08, InterruptVector([this] { TimerInterrupt(); }));
  m.SetVector(0x1C, InterruptVector([] {}));
  m.SetVector(0x1B, InterruptVector([] {}));

  // Channel 0 at the standard rate: 65536 input ticks, 18.2065 Hz.
  m.timer().WriteCommand(0x36);
  m.timer().WriteCounter(0);
  m.timer().WriteCounter(0);

  m.video_bios().ApplyMode(3);
}

// IRQ 0: one tick more; at 1800B0h ticks (24 hours) the count restarts at
// 0 and the midnight flag tells DOS to advance its date. Then the user
// tick 1Ch, and only then the end-of-interrupt, so 1Ch hooks run with the
// timer still in service.
void Bios::TimerInterrupt() {
  std::uint32_t ticks = TickCount() + 1;
  if (ticks >= kTicksPerDay) {
    ticks = 0;
    BiosByte(machine_, bda::kMidnightFlag) = 1;
  }
  SetTickCount(ticks);
  machine_.Interrupt(0x1C);
  machine_.Out(0x20, 0x20);
}

Keystroke Bios::ReadKey() {
  machine_.Advance(kServiceCallTicks);
  const bool saved = machine_.SaveInterruptState();
  machine_.EnableInterrupts();
  machine_.WaitForKey();
  const Keystroke k = *machine_.keyboard().Pop();
  machine_.RestoreInterruptState(saved);
  return k;
}

std::optional<Keystroke> Bios::PeekKey() {
  machine_.Advance(kServiceCallTicks);
  return machine_.keyboard().Peek();
}

void Bios::PressCtrlBreak() {
  machine_.keyboard().Clear();
  machine_.Interrupt(0x1B);
  machine_.keyboard().Push(keys::kCtrlBreak);
}

bool Bios::PressKey(Keystroke k) { return machine_.keyboard().Push(k); }

std::uint32_t Bios::TickCount() const {
  const auto bytes = machine_.memory().conventional().subspan(0x400 + bda::kTickCount, 4);
  return static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
}

void Bios::SetTickCount(std::uint32_t ticks) {
  const auto bytes = machine_.memory().conventional().subspan(0x400 + bda::kTickCount, 4);
  for (unsigned i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(ticks >> (8 * i));
}

bool Keyboard::Push(Keystroke k) {
  if (buffer_.size() >= kCapacity) return false;
  buffer_.push_back(k);
  return true;
}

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
  if (name.size() == 1) return ForCharacter(name[0]);
  for (const auto& [key_name, keystroke] : kNamed) {
    if (key_name.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(name[i])) == std::tolower(static_cast<unsigned char>(key_name[i]));
    }
    if (same) return keystroke;
  }
  return std::nullopt;
}

}  // namespace keys
}  // namespace obelisk
