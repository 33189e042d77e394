// A text file read through DOS the way the magazine reads its index: lines
// end at a carriage return (a line feed right after it belongs to the same
// line end, a line feed alone is ordinary text), the file ends at its last
// byte or at the first Ctrl-Z, and reading past the end gives empty lines
// and a number 0. Errors end the program through the run-time error report.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime.h"

namespace obelisk {
class Machine;
}

namespace obelisk::reader {

// The run-time error for a number token that is not a valid integer.
inline constexpr int kInvalidNumericFormat = 106;
inline constexpr std::size_t kLineBufferChars = 255;

class TextFile {
 public:
  // Opens `name` for reading only; a DOS error ends the program.
  TextFile(Machine& machine, std::string_view name);
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  // Closes the file if the program ends through an error on the way.
  ~TextFile();

  // True at the last byte or before a Ctrl-Z.
  bool Eof();

  // The rest of the current line, at most `max_chars` of it, then on to the
  // start of the next line.
  std::string ReadLine(std::size_t max_chars = kLineBufferChars);
  void SkipLine();

  // A signed 32-bit number token: bytes up to 20h before it are skipped
  // (also line ends), the token runs to the next such byte; "+" or "-",
  // then decimal digits or "$" and hexadecimal digits. Anything else, or a
  // value outside 32 bits, is run-time error 106. At the end of the file it
  // is 0. The rest of the line is left to the caller.
  std::int32_t ReadNumber();

  void Close();

 private:
  int Peek();  // the next byte, or -1 at the end
  void Take() { ++pos_; }
  [[noreturn]] void Fail(int code, std::uint16_t where);

  Machine& machine_;
  std::uint16_t handle_ = 0;
  bool open_ = false;
  bool ended_ = false;
  std::array<std::uint8_t, 128> buffer_{};
  std::size_t pos_ = 0, filled_ = 0;
};

// The integer a number token stands for, or nothing when the token is not
// one (what error 106 reports).
bool ParseNumberToken(std::string_view token, std::int32_t& value);

}  // namespace obelisk::reader
