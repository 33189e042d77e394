// The key tables and the escape-sequence reader.
#include "frontends/terminal/key_decoder.h"

#include <array>

#include "platform/render.h"

namespace obelisk::terminal {
namespace {

constexpr char kEscByte = 0x1B;
constexpr KeyEvent kEscKey{false, keys::kEsc};
constexpr KeyEvent kCtrlBreakKey{true, keys::kCtrlBreak};

// BIOS keystrokes of the keys that send sequences: scan code high,
// character 0.
constexpr Keystroke kF2 = 0x3C00, kF3 = 0x3D00, kF4 = 0x3E00, kF5 = 0x3F00, kF6 = 0x4000, kF7 = 0x4100,
                    kF8 = 0x4200, kF10 = 0x4400, kInsert = 0x5200, kDelete = 0x5300,
                    kShiftTab = 0x0F00;

struct FinalKey {
  char final;
  Keystroke key;
};

// CSI <modifiers> X and SS3 X, by the final byte. Modifier parameters
// (CSI 1;5A for Ctrl-Up) are dropped: the BIOS keys the magazine reads
// have no modified forms it tells apart.
constexpr std::array<FinalKey, 13> kCsiFinals = {{
    {'A', keys::kUp}, {'B', keys::kDown}, {'C', keys::kRight}, {'D', keys::kLeft},
    {'H', keys::kHome}, {'F', keys::kEnd},
    {'P', keys::kF1}, {'Q', kF2}, {'R', kF3}, {'S', kF4},
    {'Z', kShiftTab},
    // The SCO console's Home and End.
    {'h', keys::kHome}, {'e', keys::kEnd},
}};
constexpr std::array<FinalKey, 11> kSs3Finals = {{
    {'A', keys::kUp}, {'B', keys::kDown}, {'C', keys::kRight}, {'D', keys::kLeft},
    {'H', keys::kHome}, {'F', keys::kEnd},
    {'P', keys::kF1}, {'Q', kF2}, {'R', kF3}, {'S', kF4},
    {'M', keys::kEnter},  // keypad Enter in application mode
}};
// The Linux console's F1-F5: ESC [ [ A .. E.
constexpr std::array<FinalKey, 5> kLinuxFunctionFinals = {{
    {'A', keys::kF1}, {'B', kF2}, {'C', kF3}, {'D', kF4}, {'E', kF5},
}};

// CSI n ~, the VT220 editing keypad and function keys. The VT220 has Find
// and Select where a PC has Home and End; rxvt sends 7 and 8 for them.
struct NumberKey {
  int number;
  Keystroke key;
};
constexpr std::array<NumberKey, 17> kTildeKeys = {{
    {1, keys::kHome}, {2, kInsert}, {3, kDelete}, {4, keys::kEnd}, {5, keys::kPgUp}, {6, keys::kPgDn},
    {7, keys::kHome}, {8, keys::kEnd},
    {11, keys::kF1}, {12, kF2}, {13, kF3}, {14, kF4}, {15, kF5},
    {17, kF6}, {18, kF7}, {19, kF8}, {21, kF10},
}};
// F9 (CSI 20 ~, with or without modifiers) is the host's fast-forward key.
constexpr int kFastForwardNumber = 20;
constexpr KeyEvent kFastForwardKey{false, 0, true};

template <std::size_t N>
std::optional<KeyEvent> ByFinal(const std::array<FinalKey, N>& table, char final) {
  for (const FinalKey& entry : table) {
    if (entry.final == final) return KeyEvent{false, entry.key};
  }
  return std::nullopt;
}

// One byte alone: control codes as the PC's Ctrl combinations, printable
// ASCII as the US keyboard types it.
struct ByteTable {
  std::array<std::optional<KeyEvent>, 128> keys;
  ByteTable() {
    for (int ch = 1; ch <= 26; ++ch) {
      const auto letter = keys::ForCharacter(static_cast<char>('a' + ch - 1));
      keys[ch] = KeyEvent{false, static_cast<Keystroke>((*letter & 0xFF00) | ch)};
    }
    for (int ch = 0x20; ch < 0x7F; ++ch) {
      if (const auto k = keys::ForCharacter(static_cast<char>(ch))) keys[ch] = KeyEvent{false, *k};
    }
    keys[0x00] = KeyEvent{false, 0x0300};  // Ctrl-@ (Ctrl-2)
    keys[0x03] = kCtrlBreakKey;            // Ctrl-C is the magazine's Ctrl-Break
    // Terminals send either 08h or 7Fh for Backspace; both are Backspace.
    keys[0x08] = KeyEvent{false, keys::kBackspace};
    keys[0x7F] = KeyEvent{false, keys::kBackspace};
    keys[0x09] = KeyEvent{false, keys::kTab};
    keys[0x0D] = KeyEvent{false, keys::kEnter};
    keys[0x0A] = KeyEvent{false, 0x1C0A};  // Ctrl-Enter: line feed on the Enter key
    keys[0x1C] = KeyEvent{false, 0x2B1C};  // Ctrl-Backslash
    keys[0x1D] = KeyEvent{false, 0x1B1D};  // Ctrl-]
    keys[0x1E] = KeyEvent{false, 0x071E};  // Ctrl-^ (Ctrl-6)
    keys[0x1F] = KeyEvent{false, 0x0C1F};  // Ctrl-_ (Ctrl-minus)
  }
};

const ByteTable& Bytes() {
  static const ByteTable table;
  return table;
}

// A character beyond ASCII typed in UTF-8 arrives as its code page 437
// code with scan code 0, as the PC gives a character typed with Alt and the
// numeric keypad; characters outside the code page are dropped.
std::optional<KeyEvent> FromCodePoint(char32_t code_point) {
  for (int ch = 0x80; ch < 0x100; ++ch) {
    if (kCp437ToUnicode[ch] == code_point) return KeyEvent{false, static_cast<Keystroke>(ch)};
  }
  return std::nullopt;
}

// Limits a runaway sequence (line noise, a paste of binary): past this
// many bytes it is dropped.
constexpr std::size_t kMaxSequence = 32;

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::uint64_t now_ms, std::vector<KeyEvent>& out) {
  if (bytes.empty()) return;
  const std::size_t waited = pending_.size();
  pending_ += bytes;
  Decode(false, out);
  // Bytes that wait after some were taken all came with this call.
  if (pending_.size() != waited + bytes.size() || waited == 0) pending_since_ms_ = now_ms;
}

std::optional<std::uint64_t> KeyDecoder::Deadline() const {
  if (pending_.empty()) return std::nullopt;
  return pending_since_ms_ + kEscTimeoutMs;
}

void KeyDecoder::Expire(std::uint64_t now_ms, std::vector<KeyEvent>& out) {
  const std::optional<std::uint64_t> deadline = Deadline();
  if (!deadline || now_ms < *deadline) return;
  Decode(true, out);
}

void KeyDecoder::Decode(bool flush, std::vector<KeyEvent>& out) {
  while (!pending_.empty()) {
    const auto byte = static_cast<unsigned char>(pending_[0]);
    std::optional<KeyEvent> key;
    std::size_t taken;
    if (byte == kEscByte) {
      taken = DecodeEscape(key);
      if (taken == 0 && flush) {
        key = kEscKey;
        taken = 1;
      }
    } else if (byte >= 0x80) {
      taken = DecodeUtf8(key);
      if (taken == 0 && flush) taken = pending_.size();
    } else {
      key = Bytes().keys[byte];
      taken = 1;
    }
    if (taken == 0) return;
    if (key) out.push_back(*key);
    pending_.erase(0, taken);
  }
}

std::size_t KeyDecoder::DecodeEscape(std::optional<KeyEvent>& key) const {
  const std::string_view s = pending_;
  if (s.size() < 2) return 0;
  if (s[1] == 'O') {
    if (s.size() < 3) return 0;
    if (s[2] < 0x40 || s[2] > 0x7E) {
      // Not a sequence: Esc, then what follows as typed.
      key = kEscKey;
      return 1;
    }
    key = ByFinal(kSs3Finals, s[2]);
    return 3;
  }
  if (s[1] != '[') {
    // Esc followed at once by another key: the magazine reads no Alt keys,
    // and an Esc typed quickly before a letter must not be lost.
    key = kEscKey;
    return 1;
  }
  if (s.size() < 3) return 0;
  if (s[2] == '[') {
    if (s.size() < 4) return 0;
    key = ByFinal(kLinuxFunctionFinals, s[3]);
    return 4;
  }
  // Parameter bytes 30h-3Fh, intermediate bytes 20h-2Fh, one final byte
  // 40h-7Eh.
  std::size_t i = 2;
  int number = 0;
  bool first_parameter = true;
  while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) {
    if (s[i] == ';') first_parameter = false;
    if (first_parameter && s[i] >= '0' && s[i] <= '9' && number < 1000) number = number * 10 + (s[i] - '0');
    ++i;
  }
  while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
  if (i == s.size()) return s.size() > kMaxSequence ? s.size() : 0;
  const char final = s[i];
  if (final < 0x40 || final > 0x7E) return i;  // broken off: drop what came so far
  if (final == '~') {
    if (number == kFastForwardNumber) key = kFastForwardKey;
    for (const NumberKey& entry : kTildeKeys) {
      if (entry.number == number) key = KeyEvent{false, entry.key};
    }
  } else {
    key = ByFinal(kCsiFinals, final);
  }
  return i + 1;
}

std::size_t KeyDecoder::DecodeUtf8(std::optional<KeyEvent>& key) const {
  const auto lead = static_cast<unsigned char>(pending_[0]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1) return 1;  // a stray continuation byte
  if (pending_.size() < length) {
    for (std::size_t i = 1; i < pending_.size(); ++i) {
      if ((static_cast<unsigned char>(pending_[i]) & 0xC0) != 0x80) return i;
    }
    return 0;
  }
  char32_t code_point = lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(pending_[i]);
    if ((next & 0xC0) != 0x80) return i;  // broken: drop the lead, read on from here
    code_point = code_point << 6 | (next & 0x3F);
  }
  key = FromCodePoint(code_point);
  return length;
}

}  // namespace obelisk::terminal
