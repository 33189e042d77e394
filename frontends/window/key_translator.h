// SDL's key and text events as the PC keyboard and its BIOS report them:
// the character from the host's text input (so every layout types what
// its keys say), the scan code from the physical key, the keys that type
// no text from a table, and the keyboard's own typematic repeat.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/keyboard.h"

namespace obelisk::window {

using Millis = std::uint64_t;  // host time, milliseconds

// What one host key asks for.
struct KeyAction {
  enum class Kind {
    kKeystroke,         // `key` into the BIOS buffer
    kCtrlBreak,         // the keyboard's Ctrl-Break
    kToggleFullscreen,  // host key Alt+Enter
    kScreenshot,        // host key F12: the picture dot for dot
    kShownScreenshot,   // host key Shift+F12: the picture as the monitor shows it
    kFastForward,       // host key F9 went down
    kFastForwardEnd,    // and up
    kCopyText,          // host key Ctrl+Shift+C
  };
  Kind kind = Kind::kKeystroke;
  Keystroke key = 0;

  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// The AT keyboard's power-on typematic: a key held for half a second
// repeats 10.9 times a second, and only the key pressed last repeats
// (pressing any other key, a Shift too, ends the repeat).
inline constexpr Millis kTypematicDelayMs = 500;
inline constexpr Millis kTypematicPeriodMs = 92;

class KeyTranslator {
 public:
  // One SDL event at host time `now_ms`: key down and up, text input,
  // the mouse wheel (Up and Down, a key a notch); other events mean
  // nothing here. What it asks for goes to `out`.
  void Feed(const SDL_Event& event, Millis now_ms, std::vector<KeyAction>& out);
  // The repeats of the held key that have fallen due by `now_ms`.
  void Repeat(Millis now_ms, std::vector<KeyAction>& out);
  // When the held key repeats next; nothing when no key repeats.
  std::optional<Millis> NextRepeat() const;
  bool holding() const { return held_.has_value(); }
  // Every key let go: the window lost the keyboard.
  void ReleaseAll();

 private:
  // Which key the next text event belongs to. A key down says; the text
  // the host's own key repeat or an Alt combination brings is dropped.
  enum class TextSource { kNone, kKey, kDrop };

  void KeyDown(const SDL_Keysym& keysym, bool host_repeat, Millis now_ms, std::vector<KeyAction>& out);
  void Text(const char* utf8, Millis now_ms, std::vector<KeyAction>& out);
  void Press(SDL_Scancode key, Keystroke k, Millis now_ms, std::vector<KeyAction>& out);

  struct Held {
    SDL_Scancode key;
    Keystroke keystroke;
    Millis due;
  };
  std::optional<Held> held_;
  TextSource text_source_ = TextSource::kNone;
  SDL_Scancode text_key_ = SDL_SCANCODE_UNKNOWN;
};

// The PC's scan code (set 1, as INT 16h AH=00h reports it) of the key at
// an SDL key position; nothing for keys the PC keyboard does not have.
std::optional<std::uint8_t> PcScanCode(SDL_Scancode key);

// The code page 437 character that shows `c`, for characters from blank
// on; nothing when the PC has no such character.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t c);

}  // namespace obelisk::window
