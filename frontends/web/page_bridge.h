// The page's side of the web host: functions of host_library.js, called
// from the magazine's thread (the page's main thread: the browser gets its
// turn while PageWait sleeps).
#pragma once

#include <cstdint>

#include <SDL.h>

extern "C" {

// Sleeps up to `ms` milliseconds, handing the browser its turn; wakes as
// soon as a key event arrives when `wake_on_key` is set. Returns at once
// (after one turn) when ms is 0.
void obelisk_page_wait(double ms, int wake_on_key);
// The next key event the page collected; 0 when there is none.
int obelisk_page_next_event(SDL_Event* event);
// The canvas shows `width`x`height` RGBA pixels (this memory, read at once);
// rows `first` to `last` (exclusive) are new.
void obelisk_page_present(const std::uint8_t* rgba, int width, int height, int first, int last);
// The card's output format (rate 0: no sound); the page opens or closes
// its audio output to match. Returns 0 when no audio device answers.
int obelisk_page_audio_format(int rate_hz, int channels, int bits);
// Bytes of the card's output, in that format, for the audio worklet.
void obelisk_page_audio_write(const std::uint8_t* bytes, int length);
// Bytes the worklet holds that it has not played yet (as it last said).
int obelisk_page_audio_queued();
// SOUND.CFG changed (length -1: it is gone): keep it in the browser.
void obelisk_page_store_file(const char* name, const std::uint8_t* bytes, int length);
// Tells the page the program waits for a key with its picture shown.
void obelisk_page_idle(double virtual_ms);
// The program failed inside (not one of its own messages).
void obelisk_page_fail(const char* message);
// The program ended with `code`; `last_line` is the lowest line of text
// its last screen shows (its message, when it ended with one).
void obelisk_page_ended(int code, const char* last_line);
// Nonzero in the page's lock-step mode (see web_host.h).
int obelisk_page_lockstep();

}  // extern "C"
