// The console runtime the magazine writes and reads through: text output at
// the hardware cursor, colours, key reads, the ordinary millisecond wait,
// random numbers and Ctrl-Break.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace obelisk {

class Machine;

class Console {
 public:
  explicit Console(Machine& machine);

  // Start-up: mode 3 if the display is in a graphics mode (BIOS mode above
  // 3 and not 7); the attribute under the cursor, bit 7 cleared, becomes
  // the current and the normal attribute; the Ctrl-Break vector 1Bh is
  // taken over.
  void Init();

  // TextMode: sets the mode through the video BIOS and resets the current
  // attribute to the normal (start-up) one.
  void SetTextMode(std::uint8_t mode);

  // The window is the whole screen (80 x rows from 0040:0084).
  void ClearScreen();  // blanks in the current attribute, cursor to 1,1
  void GotoXY(int column, int row);  // 1-based; ignored outside the screen
  int WhereX();
  int WhereY();

  std::uint8_t text_attr() const { return attr_; }
  void set_text_attr(std::uint8_t attr) { attr_ = attr; }
  std::uint8_t normal_attr() const { return normal_attr_; }
  void TextColor(std::uint8_t colour);       // foreground 0-15; clears blink
  void TextBackground(std::uint8_t colour);  // bits 4-6

  // Output at the hardware cursor in the current attribute, straight into
  // text memory: CR, LF, BS and BEL act as controls; past column 80 the
  // line wraps; past the last row the screen scrolls up one line.
  void Write(std::string_view text);
  void WriteChar(char c);
  void WriteNumber(long value, int width = 0);  // right-justified in width
  void WriteLine(std::string_view text = {});   // text, then CR LF

  // One character: an extended key as 0, then its scan code on the next
  // call. Waits while no key is there.
  std::uint8_t ReadKey();
  bool KeyPressed();
  static char UpCase(char c);

  // The ordinary millisecond wait: time passes, interrupts go on.
  void Delay(unsigned ms);

  // Random numbers: seeded from the DOS time of day by Randomize, or
  // explicitly; Random(n) yields 0..n-1.
  void Randomize();
  void SetRandSeed(std::uint32_t seed) { rand_seed_ = seed; }
  std::uint32_t rand_seed() const { return rand_seed_; }
  std::uint16_t Random(std::uint16_t n);

  // Ctrl-Break, as the console handles it: its vector 1Bh handler only
  // notes the break; the next key read or console output empties the
  // keyboard buffer, writes "^C" and a line end and ends the program with
  // exit code 255.
  bool break_pending() const { return break_pending_; }
  // An interrupt handler that writes through the console takes a pending
  // break off while it writes and hands it back before it returns, so that
  // the program is ended in its main flow, never from inside the handler.
  void set_break_pending(bool pending) { break_pending_ = pending; }

 private:
  void CheckBreak();
  void PutRaw(char c);
  void ScrollUp();
  void SyncCursor();
  int Rows();
  Machine& machine_;
  // The cursor while a write is under way (loaded from the BIOS data area
  // at its first character, handed back to the video BIOS at its end).
  bool cursor_loaded_ = false;
  int cursor_row_ = 0, cursor_column_ = 0;
  std::uint8_t attr_ = 0x07;
  std::uint8_t normal_attr_ = 0x07;
  std::optional<std::uint8_t> pending_scan_;
  bool break_pending_ = false;
  std::uint32_t rand_seed_ = 0;
};

}  // namespace obelisk
