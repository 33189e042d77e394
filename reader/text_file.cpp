/*
 * Reads the index through DOS in 128-byte blocks. Peek refills the buffer when it runs dry and
 * turns a zero-length read or a Ctrl-Z into an end that stays. Take only steps past the byte Peek
 * showed, so each reader calls Peek before Take. Every DOS or format error goes to Fail, which
 * does not return.
 */
#include "reader/text_file.h"

#include <limits>

#include "platform/machine.h"

namespace obelisk::reader {
namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCtrlZ = 0x1A;

// Where the run-time error report says the index module failed.
constexpr std::uint16_t kIndexSegment = 0x0A31;
// Each failing call passes its own offset, so the error report tells open, read, number and close
// apart.
constexpr std::uint16_t kAtOpen = 0x0043, kAtRead = 0x00B6, kAtNumber = 0x0112, kAtClose = 0x0170;

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParseNumberToken(std::string_view token, std::int32_t& value) {
  bool negative = false;
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  const bool hex = !token.empty() && token.front() == '$';
  if (hex) token.remove_prefix(1);
  if (token.empty()) return false;
  // Decimal must fit a signed 32-bit value; hexadecimal may use all 32 bits
  // and is taken as the two's complement pattern it spells.
  const std::uint64_t limit = hex ? 0xFFFFFFFFull
                                  : static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) +
                                        (negative ? 1 : 0);
  std::uint64_t magnitude = 0;
  for (char c : token) {
    const int digit = DigitValue(c, hex);
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    // The limit is checked after every digit, so the 64-bit magnitude never gets far past 32 bits
    // and a long run of digits cannot wrap.
    if (magnitude > limit) return false;
  }
  auto bits = static_cast<std::uint32_t>(magnitude);
  // Negation in unsigned 32 bits: "-2147483648" has magnitude 80000000h, which negates to itself
  // and reads back as the smallest int32; "-$10" gives -16.
  if (negative) bits = ~bits + 1;
  value = static_cast<std::int32_t>(bits);
  return true;
}

TextFile::TextFile(Machine& machine, std::string_view name) : machine_(machine) {
  const auto opened = machine_.dos().Open(name, Dos::kAccessRead);
  if (!opened.ok()) Fail(opened.error, kAtOpen);
  handle_ = opened.value;
  // Fail does not return, so open_ is set only after a successful open, and the destructor never
  // closes an unopened handle.
  open_ = true;
}

TextFile::~TextFile() {
  // DOS closes a program's files when it ends; the small PC's DOS outlives
  // the program, so a file left open by an error is closed here.
  if (open_) machine_.dos().Close(handle_);
}

int TextFile::Peek() {
  if (ended_) return -1;
  if (pos_ == filled_) {
    const auto read = machine_.dos().Read(handle_, buffer_);
    if (!read.ok()) Fail(read.error, kAtRead);
    pos_ = 0;
    filled_ = read.value;
    if (filled_ == 0) {
      ended_ = true;
      return -1;
    }
  }
  if (buffer_[pos_] == kCtrlZ) {
    ended_ = true;
    return -1;
  }
  return buffer_[pos_];
}

bool TextFile::Eof() { return Peek() < 0; }

std::string TextFile::ReadLine(std::size_t max_chars) {
  std::string line;
  for (int c = Peek(); c >= 0 && c != kCarriageReturn && line.size() < max_chars; c = Peek()) {
    line.push_back(static_cast<char>(c));
    Take();
  }
  // A line longer than max_chars is cut there, and SkipLine drops the rest of it along with its
  // line end.
  SkipLine();
  return line;
}

void TextFile::SkipLine() {
  for (int c = Peek(); c >= 0; c = Peek()) {
    Take();
    if (c == kCarriageReturn) {
      if (Peek() == kLineFeed) Take();
      return;
    }
  }
}

std::int32_t TextFile::ReadNumber() {
  int c = Peek();
  while (c >= 0 && c <= ' ') {
    Take();
    c = Peek();
  }
  std::string token;
  while (c > ' ') {
    token.push_back(static_cast<char>(c));
    Take();
    c = Peek();
  }
  if (token.empty()) return 0;
  std::int32_t value = 0;
  if (!ParseNumberToken(token, value)) Fail(kInvalidNumericFormat, kAtNumber);
  return value;
}

void TextFile::Close() {
  // Cleared before the close, so a failing close that ends the program does not lead the
  // destructor to close the handle again.
  open_ = false;
  const auto closed = machine_.dos().Close(handle_);
  if (!closed.ok()) Fail(closed.error, kAtClose);
}

void TextFile::Fail(int code, std::uint16_t where) {
  machine_.runtime().RunError(code, CodeAddress{kIndexSegment, where});
}

}  // namespace obelisk::reader
