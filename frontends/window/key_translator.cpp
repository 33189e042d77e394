// Host key events into BIOS keystrokes.
#include "frontends/window/key_translator.h"

#include <array>
#include <utility>

#include "platform/render.h"

namespace obelisk::window {
namespace {

// The host's fast-forward key (kFastForwardKeyName), held.
constexpr SDL_Scancode kFastForwardKey = SDL_SCANCODE_F9;

// Set-1 scan codes of the keys that type characters, by SDL key position
// (USB usage). The keypad's slash comes as 35h: INT 16h AH=00h folds the
// E0h prefix of the enhanced keyboard's gray keys away.
constexpr std::array<std::pair<SDL_Scancode, std::uint8_t>, 65> kCharacterKeys = {{
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_KP_DIVIDE, 0x35}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
}};

// Keys that type no text: the BIOS keystroke each one gives.
constexpr std::array<std::pair<SDL_Scancode, Keystroke>, 15> kControlKeys = {{
    {SDL_SCANCODE_RETURN, keys::kEnter}, {SDL_SCANCODE_KP_ENTER, keys::kEnter},
    {SDL_SCANCODE_ESCAPE, keys::kEsc}, {SDL_SCANCODE_BACKSPACE, keys::kBackspace},
    {SDL_SCANCODE_TAB, keys::kTab}, {SDL_SCANCODE_UP, keys::kUp}, {SDL_SCANCODE_DOWN, keys::kDown},
    {SDL_SCANCODE_LEFT, keys::kLeft}, {SDL_SCANCODE_RIGHT, keys::kRight},
    {SDL_SCANCODE_PAGEUP, keys::kPgUp}, {SDL_SCANCODE_PAGEDOWN, keys::kPgDn},
    {SDL_SCANCODE_HOME, keys::kHome}, {SDL_SCANCODE_END, keys::kEnd},
    {SDL_SCANCODE_INSERT, 0x5200}, {SDL_SCANCODE_DELETE, 0x5300},
}};

// The keypad with Num Lock off is the cursor block.
constexpr std::array<std::pair<SDL_Scancode, Keystroke>, 10> kKeypadCursorKeys = {{
    {SDL_SCANCODE_KP_8, keys::kUp}, {SDL_SCANCODE_KP_2, keys::kDown}, {SDL_SCANCODE_KP_4, keys::kLeft},
    {SDL_SCANCODE_KP_6, keys::kRight}, {SDL_SCANCODE_KP_9, keys::kPgUp}, {SDL_SCANCODE_KP_3, keys::kPgDn},
    {SDL_SCANCODE_KP_7, keys::kHome}, {SDL_SCANCODE_KP_1, keys::kEnd}, {SDL_SCANCODE_KP_0, 0x5200},
    {SDL_SCANCODE_KP_PERIOD, 0x5300},
}};

template <typename Table>
std::optional<Keystroke> Lookup(const Table& table, SDL_Scancode key) {
  for (const auto& [position, value] : table) {
    if (position == key) return value;
  }
  return std::nullopt;
}

// F1-F10 are scan codes 3Bh-44h; Shift, Ctrl and Alt move them to the
// blocks from 54h, 5Eh and 68h. F11 is 85h.
std::optional<Keystroke> FunctionKey(const SDL_Keysym& keysym) {
  if (keysym.scancode == SDL_SCANCODE_F11) return Keystroke{0x8500};
  if (keysym.scancode < SDL_SCANCODE_F1 || keysym.scancode > SDL_SCANCODE_F10) return std::nullopt;
  int scan = 0x3B + (keysym.scancode - SDL_SCANCODE_F1);
  if (keysym.mod & KMOD_ALT) scan += 0x2D;
  else if (keysym.mod & KMOD_CTRL) scan += 0x23;
  else if (keysym.mod & KMOD_SHIFT) scan += 0x19;
  return static_cast<Keystroke>(scan << 8);
}

std::optional<Keystroke> ControlKey(const SDL_Keysym& keysym) {
  if (keysym.scancode == SDL_SCANCODE_TAB && (keysym.mod & KMOD_SHIFT)) return Keystroke{0x0F00};  // back-tab
  if (auto k = Lookup(kControlKeys, keysym.scancode)) return k;
  if (!(keysym.mod & KMOD_NUM)) {
    if (auto k = Lookup(kKeypadCursorKeys, keysym.scancode)) return k;
  }
  return FunctionKey(keysym);
}

// One code point from UTF-8 text; malformed bytes come out as U+FFFD.
char32_t NextCodePoint(const char*& p) {
  const auto lead = static_cast<unsigned char>(*p++);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0) return U'\uFFFD';
  char32_t c = lead & (0x3F >> extra);
  for (; extra > 0; --extra) {
    const auto next = static_cast<unsigned char>(*p);
    if ((next & 0xC0) != 0x80) return U'\uFFFD';
    c = c << 6 | (next & 0x3F);
    ++p;
  }
  return c;
}

}  // namespace

std::optional<std::uint8_t> PcScanCode(SDL_Scancode key) {
  if (auto scan = Lookup(kCharacterKeys, key)) return static_cast<std::uint8_t>(*scan);
  return std::nullopt;
}

std::optional<std::uint8_t> Cp437FromUnicode(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) return static_cast<std::uint8_t>(c);
  if (c == U'\u00A0') return std::uint8_t{0xFF};
  for (int code = 0x80; code <= 0xFE; ++code) {
    if (kCp437ToUnicode[code] == c) return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

void KeyTranslator::Feed(const SDL_Event& event, Millis now_ms, std::vector<KeyAction>& out) {
  switch (event.type) {
    case SDL_KEYDOWN:
      KeyDown(event.key.keysym, event.key.repeat != 0, now_ms, out);
      break;
    case SDL_KEYUP:
      if (event.key.keysym.scancode == kFastForwardKey) out.push_back({KeyAction::Kind::kFastForwardEnd});
      if (held_ && held_->key == event.key.keysym.scancode) held_.reset();
      break;
    case SDL_MOUSEWHEEL: {
      // A notch away from the reader scrolls up, as in any text viewer.
      // The wheel repeats by notches, not by the typematic.
      int notches = event.wheel.y;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      for (; notches > 0; --notches) out.push_back({KeyAction::Kind::kKeystroke, keys::kUp});
      for (; notches < 0; ++notches) out.push_back({KeyAction::Kind::kKeystroke, keys::kDown});
      break;
    }
    case SDL_TEXTINPUT:
      Text(event.text.text, now_ms, out);
      break;
    default:
      break;
  }
}

void KeyTranslator::KeyDown(const SDL_Keysym& keysym, bool host_repeat, Millis now_ms, std::vector<KeyAction>& out) {
  // The keyboard repeats keys itself, at the PC's pace, not the host's.
  if (host_repeat) {
    text_source_ = TextSource::kDrop;
    return;
  }
  held_.reset();
  text_source_ = TextSource::kNone;
  const bool ctrl = keysym.mod & KMOD_CTRL;
  const bool alt = keysym.mod & KMOD_ALT;

  if (keysym.scancode == SDL_SCANCODE_F12) {
    out.push_back({keysym.mod & KMOD_SHIFT ? KeyAction::Kind::kShownScreenshot : KeyAction::Kind::kScreenshot});
    return;
  }
  if (keysym.scancode == kFastForwardKey) {
    out.push_back({KeyAction::Kind::kFastForward});
    return;
  }
  if (ctrl && (keysym.mod & KMOD_SHIFT) && keysym.sym == SDLK_c) {
    out.push_back({KeyAction::Kind::kCopyText});
    return;
  }
  if (alt && (keysym.scancode == SDL_SCANCODE_RETURN || keysym.scancode == SDL_SCANCODE_KP_ENTER)) {
    out.push_back({KeyAction::Kind::kToggleFullscreen});
    return;
  }
  if (ctrl && (keysym.scancode == SDL_SCANCODE_PAUSE || keysym.sym == SDLK_c)) {
    out.push_back({KeyAction::Kind::kCtrlBreak});
    return;
  }
  if (auto k = ControlKey(keysym)) {
    Press(keysym.scancode, *k, now_ms, out);
    return;
  }
  const std::optional<std::uint8_t> scan = PcScanCode(keysym.scancode);
  if (!scan) return;
  // Ctrl with a letter types its control character (Ctrl+A is 01h), the
  // letter taken from the layout; Alt (the left one: the right one is
  // AltGr on many layouts and types characters) gives the scan code alone.
  if (ctrl && keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) {
    Press(keysym.scancode, static_cast<Keystroke>(*scan << 8 | (keysym.sym - SDLK_a + 1)), now_ms, out);
    return;
  }
  if (keysym.mod & KMOD_LALT) {
    text_source_ = TextSource::kDrop;
    Press(keysym.scancode, static_cast<Keystroke>(*scan << 8), now_ms, out);
    return;
  }
  text_source_ = TextSource::kKey;
  text_key_ = keysym.scancode;
}

void KeyTranslator::Text(const char* utf8, Millis now_ms, std::vector<KeyAction>& out) {
  const TextSource source = std::exchange(text_source_, TextSource::kNone);
  if (source == TextSource::kDrop) return;
  bool from_key = source == TextSource::kKey;
  for (const char* p = utf8; *p != '\0';) {
    const std::optional<std::uint8_t> character = Cp437FromUnicode(NextCodePoint(p));
    if (!character) continue;
    if (from_key) {
      from_key = false;
      const std::uint8_t scan = PcScanCode(text_key_).value_or(0);
      Press(text_key_, static_cast<Keystroke>(scan << 8 | *character), now_ms, out);
      continue;
    }
    // Text the host composed with no key of its own (an input method)
    // takes the scan code a US keyboard gives the character, if any.
    const Keystroke us = keys::ForCharacter(static_cast<char>(*character)).value_or(0);
    out.push_back({KeyAction::Kind::kKeystroke, static_cast<Keystroke>((us & 0xFF00) | *character)});
  }
}

void KeyTranslator::Press(SDL_Scancode key, Keystroke k, Millis now_ms, std::vector<KeyAction>& out) {
  out.push_back({KeyAction::Kind::kKeystroke, k});
  held_ = Held{key, k, now_ms + kTypematicDelayMs};
}

void KeyTranslator::Repeat(Millis now_ms, std::vector<KeyAction>& out) {
  if (!held_ || now_ms < held_->due) return;
  out.push_back({KeyAction::Kind::kKeystroke, held_->keystroke});
  // After a stall the keyboard does not catch up: one repeat, then the pace.
  held_->due += kTypematicPeriodMs;
  if (held_->due <= now_ms) held_->due = now_ms + kTypematicPeriodMs;
}

std::optional<Millis> KeyTranslator::NextRepeat() const {
  if (!held_) return std::nullopt;
  return held_->due;
}

void KeyTranslator::ReleaseAll() {
  held_.reset();
  text_source_ = TextSource::kNone;
}

}  // namespace obelisk::window
