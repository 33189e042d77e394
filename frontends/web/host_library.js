// The page bridge's functions (page_bridge.h) as emscripten library code.
// Each hands over to `Module.page`, the page's object (page/obelisk.js),
// which owns the canvas, the key queue, the audio worklet and storage.
mergeInto(LibraryManager.library, {
  obelisk_page_wait__deps: ['$Asyncify'],
  obelisk_page_wait: function (ms, wakeOnKey) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.wait(ms, wakeOnKey !== 0, wakeUp);
    });
  },

  obelisk_page_next_event: function (ptr) {
    var e = Module.page.nextEvent();
    if (!e) return 0;
    // SDL_Event's layout (sdl/SDL.h): type at 0; a key event's repeat at
    // 13, its scan code at 16, symbol at 20, modifiers at 24; a text
    // event's 32 bytes of UTF-8 at 12.
    HEAPU8.fill(0, ptr, ptr + 56);
    HEAPU32[ptr >> 2] = e.type;
    if (e.type === 0x303) {
      stringToUTF8(e.text, ptr + 12, 32);
    } else if (e.type === 0x300 || e.type === 0x301) {
      HEAPU8[ptr + 13] = e.repeat ? 1 : 0;
      HEAP32[(ptr + 16) >> 2] = e.scancode;
      HEAP32[(ptr + 20) >> 2] = e.sym;
      HEAPU16[(ptr + 24) >> 1] = e.mod;
    }
    return 1;
  },

  obelisk_page_present: function (rgba, width, height, first, last) {
    Module.page.present(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height, first, last);
  },

  obelisk_page_audio_format: function (rate, channels, bits) {
    return Module.page.audioFormat(rate, channels, bits) ? 1 : 0;
  },

  obelisk_page_audio_write: function (bytes, length) {
    Module.page.audioWrite(HEAPU8.slice(bytes, bytes + length));
  },

  obelisk_page_audio_queued: function () {
    return Module.page.audioQueued();
  },

  obelisk_page_store_file: function (name, bytes, length) {
    Module.page.storeFile(UTF8ToString(name), length < 0 ? null : HEAPU8.slice(bytes, bytes + length));
  },

  obelisk_page_idle: function (virtualMs) {
    Module.page.idle(virtualMs);
  },

  obelisk_page_fail: function (message) {
    Module.page.fail(UTF8ToString(message));
  },

  obelisk_page_ended: function (code, lastLine) {
    Module.page.ended(code, UTF8ToString(lastLine));
  },

  obelisk_page_lockstep: function () {
    return Module.page.lockstep ? 1 : 0;
  },
});
