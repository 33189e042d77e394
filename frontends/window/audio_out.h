// The host's sound device, playing what the sound kit's card puts out.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/audio_ring.h"

namespace obelisk {
class SoundKit;
}

namespace obelisk::window {

// The device is opened in the card's own format when the kit starts a card
// that sounds, and closed when the kit stops or changes format; "no card"
// and a kit not started open nothing. The device's thread only drains the
// kit's ring. Playback begins once the ring holds a few device periods, so
// that the pace of the two clocks (virtual time follows the wall clock,
// the device its own crystal) can wander a little without a gap; sound
// that arrives far behind its time is let go rather than played late.
class AudioOutput {
 public:
  AudioOutput() = default;
  ~AudioOutput() { Close(); }
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // At every retrace, on the magazine's thread.
  void Follow(SoundKit& kit);
  void Close();

  bool open() const { return device_ != 0; }
  bool playing() const { return playing_; }
  const AudioFormat& format() const { return format_; }
  // Callbacks that found the ring short and played silence for the rest.
  std::uint64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }
  // Why the device could not be opened, once; empty when it could.
  const std::string& failure() const { return failure_; }

  // How the virtual clock's pace should bend so the ring stays near its
  // target fill: +1 slower (the ring is filling up), -1 faster (it runs
  // low), 0 as it is. Always 0 while nothing plays.
  int PaceCorrection() const;

  // The ring's fill at which playback starts.
  std::size_t target_bytes() const { return target_bytes_; }

 private:
  // The device's callback, on the device's thread.
  static void SDLCALL Fill(void* self, Uint8* stream, int length);
  bool Open(const AudioFormat& format, SoundKit& kit);
  static void Discard(AudioRing& ring);

  SDL_AudioDeviceID device_ = 0;
  AudioFormat format_;
  AudioFormat failed_format_;  // not tried again until the kit changes it
  std::string failure_;
  bool playing_ = false;
  std::size_t target_bytes_ = 0;  // fill at which playback starts
  std::size_t band_bytes_ = 0;    // how far the fill may stray from it
  std::size_t skip_above_bytes_ = 0;  // a fill above this is late sound

  AudioRing* ring_ = nullptr;
  std::uint8_t silence_ = 0;
  std::atomic<std::uint64_t> underruns_{0};
};

}  // namespace obelisk::window
