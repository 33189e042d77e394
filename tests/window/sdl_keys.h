// The SDL events a US keyboard sends for a key the headless scripts name,
// so tests can type the same keys into a window.
#pragma once

#include <SDL.h>

#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace obelisk::window::testing {

// One row per physical key: its scan code, then the character it types without and with Shift.
// EventsForKey searches these rows by either character.
struct UsKey {
  SDL_Scancode key;
  // Space has the same character in both slots, so the plain match always wins and it is typed
  // without Shift.
  char plain, shifted;
};

// What each key of a US keyboard types, plain and with Shift.
inline constexpr std::array<UsKey, 48> kUsKeys = {{
    {SDL_SCANCODE_A, 'a', 'A'}, {SDL_SCANCODE_B, 'b', 'B'}, {SDL_SCANCODE_C, 'c', 'C'}, {SDL_SCANCODE_D, 'd', 'D'},
    {SDL_SCANCODE_E, 'e', 'E'}, {SDL_SCANCODE_F, 'f', 'F'}, {SDL_SCANCODE_G, 'g', 'G'}, {SDL_SCANCODE_H, 'h', 'H'},
    {SDL_SCANCODE_I, 'i', 'I'}, {SDL_SCANCODE_J, 'j', 'J'}, {SDL_SCANCODE_K, 'k', 'K'}, {SDL_SCANCODE_L, 'l', 'L'},
    {SDL_SCANCODE_M, 'm', 'M'}, {SDL_SCANCODE_N, 'n', 'N'}, {SDL_SCANCODE_O, 'o', 'O'}, {SDL_SCANCODE_P, 'p', 'P'},
    {SDL_SCANCODE_Q, 'q', 'Q'}, {SDL_SCANCODE_R, 'r', 'R'}, {SDL_SCANCODE_S, 's', 'S'}, {SDL_SCANCODE_T, 't', 'T'},
    {SDL_SCANCODE_U, 'u', 'U'}, {SDL_SCANCODE_V, 'v', 'V'}, {SDL_SCANCODE_W, 'w', 'W'}, {SDL_SCANCODE_X, 'x', 'X'},
    {SDL_SCANCODE_Y, 'y', 'Y'}, {SDL_SCANCODE_Z, 'z', 'Z'},
    {SDL_SCANCODE_1, '1', '!'}, {SDL_SCANCODE_2, '2', '@'}, {SDL_SCANCODE_3, '3', '#'}, {SDL_SCANCODE_4, '4', '$'},
    {SDL_SCANCODE_5, '5', '%'}, {SDL_SCANCODE_6, '6', '^'}, {SDL_SCANCODE_7, '7', '&'}, {SDL_SCANCODE_8, '8', '*'},
    {SDL_SCANCODE_9, '9', '('}, {SDL_SCANCODE_0, '0', ')'},
    {SDL_SCANCODE_MINUS, '-', '_'}, {SDL_SCANCODE_EQUALS, '=', '+'}, {SDL_SCANCODE_LEFTBRACKET, '[', '{'},
    {SDL_SCANCODE_RIGHTBRACKET, ']', '}'}, {SDL_SCANCODE_BACKSLASH, '\\', '|'}, {SDL_SCANCODE_SEMICOLON, ';', ':'},
    {SDL_SCANCODE_APOSTROPHE, '\'', '"'}, {SDL_SCANCODE_GRAVE, '`', '~'}, {SDL_SCANCODE_COMMA, ',', '<'},
    {SDL_SCANCODE_PERIOD, '.', '>'}, {SDL_SCANCODE_SLASH, '/', '?'}, {SDL_SCANCODE_SPACE, ' ', ' '},
}};

// SDL_KEYDOWN gives SDL_PRESSED and any other type gives SDL_RELEASED. `repeat` marks a host
// auto-repeat down, which the translator tests expect to be dropped. Every field not set here
// stays zero from the value-initialisation.
inline SDL_Event KeyEvent(Uint32 type, SDL_Scancode key, SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_Event event{};
  event.type = type;
  // Every member of the SDL_Event union starts with the type, so the outer type and the key
  // member's type get the same value.
  event.key.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = key;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  return event;
}

inline SDL_Event TextEvent(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.type = SDL_TEXTINPUT;
  // Copying at most one byte less than the buffer leaves the zero-initialised last byte as
  // terminator, so longer input is cut short instead of overrunning.
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  return event;
}

// The mouse wheel turned `notches` away from the reader (negative: towards).
inline SDL_Event WheelEvent(int notches, bool flipped = false) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.type = SDL_MOUSEWHEEL;
  // Only the vertical amount is set; the sideways amount stays zero. WheelEvent(0) therefore turns
  // nothing, and the translator test expects no action for it.
  event.wheel.y = notches;
  event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return event;
}

// Down, the text it types (if any), up.
inline std::vector<SDL_Event> Stroke(SDL_Scancode key, SDL_Keycode sym, Uint16 mod = KMOD_NONE,
                                     const char* text = nullptr) {
  // The order follows a typed key: down, the text it types, up. With `text` null only the two key
  // events come out, as for keys that type nothing.
  std::vector<SDL_Event> events{KeyEvent(SDL_KEYDOWN, key, sym, mod)};
  if (text) events.push_back(TextEvent(text));
  events.push_back(KeyEvent(SDL_KEYUP, key, sym, mod));
  return events;
}

// The events for a key name of the headless scripts ("Enter", "Up", "p",
// "Q", ...) and for the window's host keys "F12", "Shift+F12" and
// "Alt+Enter".
inline std::optional<std::vector<SDL_Event>> EventsForKey(std::string_view name) {
  struct Named {
    std::string_view name;
    SDL_Scancode key;
    SDL_Keycode sym;
    Uint16 mod;
  };
  // Named keys are looked up before single characters. A modifier in a row goes on both the down
  // and the up event, and no named key carries text.
  static constexpr std::array<Named, 18> kNamed = {{
      {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE}, {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE},
      {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE}, {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE},
      {"Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE}, {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE},
      {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE}, {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE},
      {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE}, {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE},
      {"Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE}, {"End", SDL_SCANCODE_END, SDLK_END, KMOD_NONE},
      {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE}, {"F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE},
      {"Shift+F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_LSHIFT},
      {"Alt+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT},
      {"Ctrl+Break", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL}, {"Ctrl+C", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL},
  }};
  for (const Named& n : kNamed) {
    // The match is exact and case-sensitive: "enter" misses here and, being longer than one
    // character, ends as nullopt.
    if (n.name == name) return Stroke(n.key, n.sym, n.mod);
  }
  // "Space" is not in kNamed. It is rewritten to the single character " " so kUsKeys finds it like
  // any printable character.
  if (name == "Space") name = " ";
  // Empty names and unknown longer names have no events.
  if (name.size() != 1) return std::nullopt;
  for (const UsKey& k : kUsKeys) {
    if (k.plain != name[0] && k.shifted != name[0]) continue;
    // For example, "Q" misses the plain 'q' of the SDL_SCANCODE_Q row but matches its shifted 'Q'.
    // Shift is then true, giving down with KMOD_LSHIFT, text "Q", up; the keycode stays the plain
    // 'q'.
    const bool shift = k.plain != name[0];
    // Two bytes, so TextEvent gets a zero-terminated one-character string.
    const char text[2] = {name[0], '\0'};
    return Stroke(k.key, static_cast<SDL_Keycode>(k.plain), shift ? KMOD_LSHIFT : KMOD_NONE, text);
  }
  // Characters on no row, such as control codes or anything beyond ASCII, have no events.
  return std::nullopt;
}

}  // namespace obelisk::window::testing
