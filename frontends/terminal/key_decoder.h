// Host key bytes to the keystrokes a PC keyboard gives the BIOS: character
// and scan code. Table-driven: one table for single bytes, one for the
// final byte of CSI and SS3 sequences, one for the numbers of CSI ~ keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace obelisk::terminal {

struct KeyEvent {
  // Ctrl-Break reaches the BIOS through its own path, not as a keystroke.
  bool ctrl_break = false;
  Keystroke key = 0;
  // The host's fast-forward key (F9), which never reaches the program: a
  // terminal reports no key releases, so each press toggles.
  bool fast_forward = false;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class KeyDecoder {
 public:
  // An Esc byte with nothing after it waits this long for the rest of an
  // escape sequence before it counts as the Esc key. Terminals send a
  // sequence in one write; over SSH its bytes can still be split across
  // packets, which a tenth of a second covers while Esc still feels
  // immediate.
  static constexpr std::uint64_t kEscTimeoutMs = 100;

  // Decodes `bytes` that arrived at `now_ms` (any steady millisecond
  // clock). An escape sequence or UTF-8 character cut short waits for the
  // next call.
  void Feed(std::string_view bytes, std::uint64_t now_ms, std::vector<KeyEvent>& out);

  // When the bytes that wait stop waiting; nothing when none wait.
  std::optional<std::uint64_t> Deadline() const;

  // At or after the deadline the waiting bytes count as keys of their own:
  // a lone Esc is the Esc key.
  void Expire(std::uint64_t now_ms, std::vector<KeyEvent>& out);

 private:
  // Takes keys off the front of pending_; stops at an incomplete sequence
  // unless `flush`.
  void Decode(bool flush, std::vector<KeyEvent>& out);
  // The escape sequence at the front of pending_: bytes it takes (0 when
  // incomplete) and the key it gives, if any.
  std::size_t DecodeEscape(std::optional<KeyEvent>& key) const;
  std::size_t DecodeUtf8(std::optional<KeyEvent>& key) const;

  std::string pending_;
  std::uint64_t pending_since_ms_ = 0;
};

}  // namespace obelisk::terminal
