// The run-time layer the magazine was built on: halting, the exit chain,
// the error report, the heap, and the console runtime (text at the hardware
// cursor, key reads, the millisecond wait, random numbers, Ctrl-Break).
#include "platform/runtime.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/console.h"
#include "platform/machine.h"

namespace obelisk {

std::uint8_t* Heap::Get(std::uint32_t size) {
  if (size == 0 || size > free_) return nullptr;
  auto block = std::make_unique<std::uint8_t[]>(size);
  std::uint8_t* address = block.get();
  blocks_.emplace(address, std::make_pair(std::move(block), size));
  free_ -= size;
  return address;
}

void Heap::Free(std::uint8_t* block, std::uint32_t size) {
  if (block == nullptr) return;
  auto it = blocks_.find(block);
  if (it == blocks_.end()) throw std::invalid_argument("Heap::Free: not a block of this heap");
  if (it->second.second != size) throw std::invalid_argument("Heap::Free: size differs from the request");
  free_ += size;
  blocks_.erase(it);
}

Runtime::Runtime(Machine& machine, CpuClass cpu, std::uint32_t heap_bytes)
    : machine_(machine), cpu_(cpu), heap_(heap_bytes) {}

void Runtime::Halt(int code) {
  exit_code_ = code;
  throw ProgramExit{code};
}

void Runtime::RunError(int code, CodeAddress where) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %d at %04X:%04X.\n", code, where.segment, where.offset);
  if (sink_) {
    sink_(line);
  } else {
    std::fputs(line, stdout);
    std::fflush(stdout);
  }
  Halt(code);
}

// Each procedure is taken out of the chain before it runs, so it can put
// back the one it saved when it linked itself in.
void Runtime::RunExitChain() {
  while (exit_proc) {
    ExitProc current = std::move(exit_proc);
    exit_proc = nullptr;
    try {
      current();
    } catch (const ProgramExit& exit) {
      exit_code_ = exit.code;
    }
  }
}

// --- Console ------------------------------------------------------------------

namespace {
constexpr int kColumns = 80;

std::uint8_t BiosByte(Machine& m, std::uint16_t offset) { return m.memory().conventional()[0x400 + offset]; }
}  // namespace

Console::Console(Machine& machine) : machine_(machine) {}

void Console::Init() {
  const std::uint8_t mode = BiosByte(machine_, bda::kVideoMode);
  if (mode > 3 && mode != 7) machine_.video_bios().SetMode(3);
  const std::uint8_t column = BiosByte(machine_, bda::kCursorPositions);
  const std::uint8_t row = BiosByte(machine_, bda::kCursorPositions + 1);
  const std::size_t cell = static_cast<std::size_t>(row) * kColumns + column;
  attr_ = machine_.vga().text()[(cell * 2 + 1) % Vga::kTextBytes] & 0x7F;
  normal_attr_ = attr_;
  pending_scan_.reset();
  break_pending_ = false;
  // Ctrl-Break only raises a flag here: acting on it inside the keyboard
  // interrupt could cut the program off in the middle of any operation.
  machine_.dos().SetVector(0x1B, InterruptVector([this] { break_pending_ = true; }));
}

void Console::SetTextMode(std::uint8_t mode) {
  machine_.video_bios().SetMode(mode);
  attr_ = normal_attr_;
}

int Console::Rows() { return BiosByte(machine_, bda::kRowsMinusOne) + 1; }

void Console::ClearScreen() {
  auto& text = machine_.vga().text();
  const std::size_t cells = static_cast<std::size_t>(Rows()) * kColumns;
  for (std::size_t i = 0; i < cells; ++i) {
    text[2 * i] = ' ';
    text[2 * i + 1] = attr_;
  }
  machine_.vga().Touch();
  machine_.video_bios().SetCursorPosition(0, 0, 0);
}

void Console::GotoXY(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > Rows()) return;
  machine_.video_bios().SetCursorPosition(0, static_cast<std::uint8_t>(row - 1), static_cast<std::uint8_t>(column - 1));
}

int Console::WhereX() { return machine_.video_bios().GetCursor(0).column + 1; }
int Console::WhereY() { return machine_.video_bios().GetCursor(0).row + 1; }

// As the runtime's TextColor: bit 7 of the colour is the blink bit, so the
// colours 0-15 clear it; the background stays.
void Console::TextColor(std::uint8_t colour) {
  attr_ = static_cast<std::uint8_t>((attr_ & 0x70) | (colour & 0x8F));
}

void Console::TextBackground(std::uint8_t colour) {
  attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((colour & 0x07) << 4));
}

// --- Output ---------------------------------------------------------------------

void Console::Write(std::string_view text) {
  CheckBreak();
  for (char c : text) PutRaw(c);
  SyncCursor();
}

void Console::WriteChar(char c) {
  CheckBreak();
  PutRaw(c);
  SyncCursor();
}

void Console::WriteNumber(long value, int width) {
  std::string digits = std::to_string(value);
  if (width > 0 && digits.size() < static_cast<std::size_t>(width)) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  }
  Write(digits);
}

void Console::WriteLine(std::string_view text) {
  CheckBreak();
  for (char c : text) PutRaw(c);
  PutRaw('\r');
  PutRaw('\n');
  SyncCursor();
}

// One character at the cursor of page 0, kept in cursor_row_/_column_
// during a write and handed to the video BIOS at its end.
void Console::PutRaw(char c) {
  if (!cursor_loaded_) {
    cursor_column_ = BiosByte(machine_, bda::kCursorPositions);
    cursor_row_ = BiosByte(machine_, bda::kCursorPositions + 1);
    cursor_loaded_ = true;
  }
  const int rows = Rows();
  switch (c) {
    case '\a': return;  // the bell; the small PC has no speaker
    case '\b':
      if (cursor_column_ > 0) --cursor_column_;
      return;
    case '\r': cursor_column_ = 0; return;
    case '\n': ++cursor_row_; break;
    default: {
      auto& text = machine_.vga().text();
      const std::size_t at = (static_cast<std::size_t>(cursor_row_) * kColumns + cursor_column_) * 2;
      text[at] = static_cast<std::uint8_t>(c);
      text[at + 1] = attr_;
      machine_.vga().Touch();
      if (++cursor_column_ >= kColumns) {
        cursor_column_ = 0;
        ++cursor_row_;
      }
    }
  }
  if (cursor_row_ >= rows) {
    ScrollUp();
    cursor_row_ = rows - 1;
  }
}

void Console::ScrollUp() {
  auto& text = machine_.vga().text();
  const std::size_t row_bytes = kColumns * 2;
  const std::size_t rows = static_cast<std::size_t>(Rows());
  std::copy(text.begin() + static_cast<std::ptrdiff_t>(row_bytes),
            text.begin() + static_cast<std::ptrdiff_t>(rows * row_bytes), text.begin());
  for (std::size_t i = (rows - 1) * row_bytes; i < rows * row_bytes; i += 2) {
    text[i] = ' ';
    text[i + 1] = attr_;
  }
  machine_.vga().Touch();
}

void Console::SyncCursor() {
  if (!cursor_loaded_) return;
  cursor_loaded_ = false;
  machine_.video_bios().SetCursorPosition(0, static_cast<std::uint8_t>(cursor_row_),
                                          static_cast<std::uint8_t>(cursor_column_));
}

// --- Input ------------------------------------------------------------------------

std::uint8_t Console::ReadKey() {
  CheckBreak();
  if (pending_scan_) {
    const std::uint8_t scan = *pending_scan_;
    pending_scan_.reset();
    return scan;
  }
  const Keystroke k = machine_.bios().ReadKey();
  // Ctrl-Break leaves a 0000h keystroke behind its flag: the break wins.
  CheckBreak();
  const auto character = static_cast<std::uint8_t>(k & 0xFF);
  if (character == 0) pending_scan_ = static_cast<std::uint8_t>(k >> 8);
  return character;
}

bool Console::KeyPressed() {
  CheckBreak();
  if (pending_scan_) return true;
  return machine_.bios().PeekKey().has_value();
}

char Console::UpCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void Console::Delay(unsigned ms) { machine_.Advance(TicksFromMs(ms)); }

// --- Random numbers ----------------------------------------------------------------

void Console::Randomize() {
  const DosTime t = machine_.dos().GetTime();
  // CX:DX as function 2Ch returns them: CH hour, CL minute, DH second,
  // DL hundredths.
  rand_seed_ = static_cast<std::uint32_t>(t.hour) << 24 | static_cast<std::uint32_t>(t.minute) << 16 |
               static_cast<std::uint32_t>(t.second) << 8 | t.hundredths;
}

std::uint16_t Console::Random(std::uint16_t n) {
  rand_seed_ = rand_seed_ * 134775813u + 1u;
  return static_cast<std::uint16_t>((static_cast<std::uint64_t>(rand_seed_) * n) >> 32);
}

// --- Ctrl-Break ----------------------------------------------------------------------

void Console::CheckBreak() {
  if (!break_pending_) return;
  break_pending_ = false;
  pending_scan_.reset();
  machine_.keyboard().Clear();
  for (char c : std::string_view("^C\r\n")) PutRaw(c);
  SyncCursor();
  machine_.runtime().Halt(255);
}

}  // namespace obelisk
