// Host key events into BIOS keystrokes: the character from the text, the
// scan code from the key, the keys that type no text, host keys, and the
// PC keyboard's typematic repeat.
#include <gtest/gtest.h>

#include "frontends/window/key_translator.h"
#include "tests/window/sdl_keys.h"

namespace obelisk::window::testing {
namespace {

using Kind = KeyAction::Kind;

// Each event is fed in order into the same translator with one time stamp, and every action is
// collected. The translator's held key and repeat timing carry over between calls that share
// `keys`.
std::vector<KeyAction> Translate(const std::vector<SDL_Event>& events, KeyTranslator& keys, Millis now_ms = 0) {
  std::vector<KeyAction> out;
  for (const SDL_Event& event : events) keys.Feed(event, now_ms, out);
  return out;
}

std::vector<KeyAction> Translate(const std::vector<SDL_Event>& events) {
  // A fresh translator each call keeps one case's held key from repeating into the next.
  KeyTranslator keys;
  return Translate(events, keys);
}

// Expected lists are compared whole, so a case passes only with exactly these actions in this
// order.
KeyAction Key(Keystroke k) { return {Kind::kKeystroke, k}; }

// Every printable character typed on a US layout gives the keystroke the
// headless scripts give for it, and every key the scripts name too.
TEST(KeyTranslator, UsLayoutTypesWhatScriptsType) {
  // 0x20 to 0x7E is every printable ASCII character, space included. Each must have a stroke and
  // yield exactly the one keystroke keys::ForCharacter gives.
  for (int c = 0x20; c <= 0x7E; ++c) {
    const std::string name(1, static_cast<char>(c));
    SCOPED_TRACE(name);
    const auto events = EventsForKey(name);
    ASSERT_TRUE(events);
    EXPECT_EQ(Translate(*events), std::vector{Key(*keys::ForCharacter(static_cast<char>(c)))});
  }
  // "Space" goes through EventsForKey's rename, so its name and its character are checked for the
  // same keystroke.
  for (const char* name : {"Enter", "Esc", "Tab", "Backspace", "Space", "Up", "Down", "Left", "Right", "PgUp", "PgDn",
                           "Home", "End", "F1"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Translate(*EventsForKey(name)), std::vector{Key(*keys::ForName(name))});
  }
}

struct Case {
  const char* what;
  std::vector<SDL_Event> events;
  std::vector<KeyAction> expected;
};

TEST(KeyTranslator, KeysAndLayouts) {
  // A keystroke word holds the scan code in its high byte and the character in its low byte. For
  // example, AZERTY 0x1061 is scan 10h from the physical key (SDL_SCANCODE_Q) with 'a' (61h) from
  // the text. Input-method text with no key behind it gets US scan codes, or 00h beyond ASCII as
  // for ö (94h).
  const std::vector<Case> cases = {
      {"Caps Lock: the text decides the case", Stroke(SDL_SCANCODE_A, SDLK_a, KMOD_CAPS, "A"), {Key(0x1E41)}},
      {"AZERTY: a from the key where a US Q is", Stroke(SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, "a"), {Key(0x1061)}},
      {"QWERTZ: z from the key where a US Y is", Stroke(SDL_SCANCODE_Y, SDLK_z, KMOD_NONE, "z"), {Key(0x157A)}},
      {"a character of code page 437 beyond ASCII", Stroke(SDL_SCANCODE_SEMICOLON, 0xE9, KMOD_NONE, "\xC3\xA9"),
       {Key(0x2782)}},
      {"a character the PC does not have", Stroke(SDL_SCANCODE_E, SDLK_e, KMOD_RALT, "\xE2\x82\xAC"), {}},
      {"text from an input method: US scan codes", {TextEvent("b\xC3\xB6")}, {Key(0x3062), Key(0x0094)}},
      {"Shift+Tab is back-tab", Stroke(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT), {Key(0x0F00)}},
      {"keypad Enter", Stroke(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), {Key(keys::kEnter)}},
      {"keypad without Num Lock is the cursor block", Stroke(SDL_SCANCODE_KP_8, SDLK_KP_8), {Key(keys::kUp)}},
      {"keypad with Num Lock types digits", Stroke(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, "8"), {Key(0x4838)}},
      {"Delete", Stroke(SDL_SCANCODE_DELETE, SDLK_DELETE), {Key(0x5300)}},
      {"Shift+F1", Stroke(SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT), {Key(0x5400)}},
      {"Alt+F10", Stroke(SDL_SCANCODE_F10, SDLK_F10, KMOD_LALT), {Key(0x7100)}},
      {"F11", Stroke(SDL_SCANCODE_F11, SDLK_F11), {Key(0x8500)}},
      {"Ctrl+A types 01h", Stroke(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL), {Key(0x1E01)}},
      {"left Alt+X: the scan code alone, its text dropped", Stroke(SDL_SCANCODE_X, SDLK_x, KMOD_LALT, "x"),
       {Key(0x2D00)}},
      {"AltGr types characters", Stroke(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, "@"), {Key(0x1040)}},
      {"Ctrl+C is Ctrl-Break", *EventsForKey("Ctrl+C"), {{Kind::kCtrlBreak}}},
      {"Ctrl+C on AZERTY too", Stroke(SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL), {{Kind::kCtrlBreak}}},
      {"Ctrl+Break", *EventsForKey("Ctrl+Break"), {{Kind::kCtrlBreak}}},
      {"Alt+Enter never reaches the program", *EventsForKey("Alt+Enter"), {{Kind::kToggleFullscreen}}},
      {"F12 never reaches the program", *EventsForKey("F12"), {{Kind::kScreenshot}}},
      {"Shift+F12: the picture as shown", Stroke(SDL_SCANCODE_F12, SDLK_F12, KMOD_RSHIFT), {{Kind::kShownScreenshot}}},
      {"F9 fast-forwards while held, the host's repeat aside",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F9, SDLK_F9), KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F9, SDLK_F9, KMOD_NONE, true),
        KeyEvent(SDL_KEYUP, SDL_SCANCODE_F9, SDLK_F9)},
       {{Kind::kFastForward}, {Kind::kFastForwardEnd}}},
      {"Shift+F9 too", Stroke(SDL_SCANCODE_F9, SDLK_F9, KMOD_LSHIFT), {{Kind::kFastForward}, {Kind::kFastForwardEnd}}},
      {"Ctrl+Shift+C copies the text, no Ctrl-Break", Stroke(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL | KMOD_LSHIFT),
       {{Kind::kCopyText}}},
      {"the wheel away: Up a notch", {WheelEvent(2)}, {Key(keys::kUp), Key(keys::kUp)}},
      {"the wheel towards: Down", {WheelEvent(-1)}, {Key(keys::kDown)}},
      {"a flipped wheel says so", {WheelEvent(1, true)}, {Key(keys::kDown)}},
      {"a sideways wheel: nothing", {WheelEvent(0)}, {}},
      {"a modifier alone types nothing", Stroke(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), {}},
      {"the host's own repeat is ignored",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, KMOD_NONE, true), TextEvent("a")},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Translate(c.events), c.expected);
  }
}

TEST(KeyTranslator, HeldKeyRepeatsAtThePcTypematicPace) {
  KeyTranslator keys;
  // J goes down at 1000 ms with text "j" and gives 0x246A once: scan 24h, 'j' 6Ah.
  std::vector<KeyAction> out = Translate({KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_J, SDLK_j), TextEvent("j")}, keys, 1000);
  ASSERT_EQ(out, std::vector{Key(0x246A)});
  out.clear();
  // Nothing comes at 1499, and NextRepeat says 1500, so the first repeat waits 500 ms after the
  // press. From then on one keystroke comes per kTypematicPeriodMs: 1500 and 1500 + period each
  // give one, while the millisecond before the second gives none.
  keys.Repeat(1499, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(keys.NextRepeat(), Millis{1500});
  keys.Repeat(1500, out);
  keys.Repeat(1500 + kTypematicPeriodMs - 1, out);
  keys.Repeat(1500 + kTypematicPeriodMs, out);
  EXPECT_EQ(out, (std::vector{Key(0x246A), Key(0x246A)}));

  // After a stall the keyboard does not catch up.
  out.clear();
  // Many periods have passed by 9000, yet only one keystroke comes, and the next is scheduled from
  // 9000 itself.
  keys.Repeat(9000, out);
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(keys.NextRepeat(), Millis{9000 + kTypematicPeriodMs});

  // Letting go ends it.
  Translate({KeyEvent(SDL_KEYUP, SDL_SCANCODE_J, SDLK_j)}, keys, 9010);
  out.clear();
  // After the key-up at 9010 no time gives a keystroke, and NextRepeat is empty.
  keys.Repeat(20000, out);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(keys.NextRepeat());
}

TEST(KeyTranslator, OnlyTheKeyPressedLastRepeats) {
  KeyTranslator keys;
  Translate({KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_DOWN, SDLK_DOWN)}, keys, 0);
  Translate({KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN)}, keys, 100);
  // The first key let go: the second goes on repeating.
  Translate({KeyEvent(SDL_KEYUP, SDL_SCANCODE_DOWN, SDLK_DOWN)}, keys, 200);
  std::vector<KeyAction> out;
  // PgDn went down at 100, so its first repeat falls at 600 even though Down was pressed first and
  // released at 200.
  keys.Repeat(600, out);
  EXPECT_EQ(out, std::vector{Key(keys::kPgDn)});

  // Shift pressed while the key is held ends the repeat, as on a PC.
  Translate({KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT)}, keys, 650);
  EXPECT_FALSE(keys.holding());

  // So does losing the keyboard to another window.
  Translate({KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_UP, SDLK_UP)}, keys, 700);
  // Up went down at 700 and would repeat from 1200. ReleaseAll forgets it, so nothing comes by
  // 5000.
  keys.ReleaseAll();
  out.clear();
  keys.Repeat(5000, out);
  EXPECT_TRUE(out.empty());
}

TEST(KeyTranslator, Cp437FromUnicode) {
  // Cp437FromUnicode gives a code point's code page 437 byte, or nothing when it has none that may
  // be typed. For example, the no-break space maps to FFh.
  EXPECT_EQ(Cp437FromUnicode(U'A'), 0x41);
  EXPECT_EQ(Cp437FromUnicode(U'\u00FC'), 0x81);  // ü
  EXPECT_EQ(Cp437FromUnicode(U'\u2591'), 0xB0);  // ░
  EXPECT_EQ(Cp437FromUnicode(U'\u00A0'), 0xFF);
  EXPECT_FALSE(Cp437FromUnicode(U'\u263A'));     // ☺ is 01h, a control code when typed
  EXPECT_FALSE(Cp437FromUnicode(U'\u20AC'));
}

}  // namespace
}  // namespace obelisk::window::testing
