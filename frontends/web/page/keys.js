// Browser key events in the shape of SDL's key and text events, which the
// window's key translator (compiled into the page) turns into the PC's
// keystrokes. Scan codes are the USB HID keyboard usages, by the physical
// key (KeyboardEvent.code).
'use strict';

const ObeliskKeys = (() => {
  const usage = { Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46,
    BracketLeft: 47, BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53,
    Comma: 54, Period: 55, Slash: 56, CapsLock: 57, PrintScreen: 70, ScrollLock: 71, Pause: 72,
    Insert: 73, Home: 74, PageUp: 75, Delete: 76, End: 77, PageDown: 78, ArrowRight: 79,
    ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82, NumLock: 83, NumpadDivide: 84, NumpadMultiply: 85,
    NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88, Numpad0: 98, NumpadDecimal: 99,
    IntlBackslash: 100 };
  for (let i = 0; i < 26; i++) usage['Key' + String.fromCharCode(65 + i)] = 4 + i;
  for (let i = 1; i <= 9; i++) usage['Digit' + i] = 29 + i;
  usage.Digit0 = 39;
  for (let i = 1; i <= 12; i++) usage['F' + i] = 57 + i;
  for (let i = 1; i <= 9; i++) usage['Numpad' + i] = 88 + i;

  const KEYDOWN = 0x300, KEYUP = 0x301, TEXTINPUT = 0x303;
  const LSHIFT = 0x0001, LCTRL = 0x0040, LALT = 0x0100, RALT = 0x0200, NUM = 0x1000;

  function modifiers(e) {
    let mod = 0;
    if (e.shiftKey) mod |= LSHIFT;
    if (e.ctrlKey) mod |= LCTRL;
    const altGraph = e.getModifierState && e.getModifierState('AltGraph');
    if (altGraph) mod |= RALT;
    else if (e.altKey) mod |= LALT;
    if (e.getModifierState && e.getModifierState('NumLock')) mod |= NUM;
    return mod;
  }

  // The layout's letter for Ctrl combinations (SDL's key symbol).
  function symbol(e, scancode) {
    if (e.key && e.key.length === 1) {
      const c = e.key.toLowerCase();
      if (c >= 'a' && c <= 'z') return c.charCodeAt(0);
    }
    if (scancode >= 4 && scancode <= 29) return 97 + scancode - 4;
    return 0;
  }

  // The events one browser key-down gives: the key, then its text, as a
  // desktop window reports them. Nothing for keys the PC does not have.
  function down(e) {
    const scancode = usage[e.code] || 0;
    const out = [];
    if (scancode) {
      out.push({ type: KEYDOWN, scancode, sym: symbol(e, scancode), mod: modifiers(e), repeat: e.repeat });
    }
    const types = e.key && [...e.key].length === 1 && !e.ctrlKey && !(e.altKey && !e.getModifierState('AltGraph'));
    if (types) out.push({ type: TEXTINPUT, text: e.key });
    return out;
  }

  function up(e) {
    const scancode = usage[e.code] || 0;
    return scancode ? [{ type: KEYUP, scancode, sym: symbol(e, scancode), mod: modifiers(e), repeat: false }] : [];
  }

  // Keys the browser keeps for itself (reload, its fullscreen, its tools).
  function browserKey(e) {
    if (e.code === 'F5' || e.code === 'F11' || e.code === 'F12') return true;
    if ((e.ctrlKey || e.metaKey) && !usage[e.code]) return true;
    if (e.metaKey) return true;
    if (e.ctrlKey && (e.code === 'KeyR' || e.code === 'KeyW' || e.code === 'KeyT' || e.code === 'KeyL' ||
                      e.code === 'Tab' || e.code === 'PageUp' || e.code === 'PageDown')) return true;
    return false;
  }

  return { down, up, browserKey, usage, KEYDOWN, KEYUP, TEXTINPUT };
})();
