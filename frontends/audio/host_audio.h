// The host's sound device, playing what the sound kit's card puts out.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "platform/audio_ring.h"

namespace obelisk {

class SoundKit;

// The device is opened in the card's own format when the kit starts a card
// that sounds, and closed when the kit stops or changes format; "no card"
// and a kit not started open nothing. The device's thread only drains the
// kit's ring. Playback begins once the ring holds a few device periods, so
// that the pace of the two clocks (virtual time follows the wall clock,
// the device its own crystal) can wander a little without a gap; sound
// that arrives far behind its time is let go rather than played late.
// Only SDL's audio subsystem is used: no video, so it plays from a
// terminal too.
class HostAudio {
 public:
  HostAudio() = default;
  ~HostAudio() { Close(); }
  HostAudio(const HostAudio&) = delete;
  HostAudio& operator=(const HostAudio&) = delete;

  // At every retrace (or poll), on the thread that runs the kit. While a
  // device plays, a kit left unpolled for longer than a device period is
  // polled from here (see host_audio.cpp).
  void Follow(SoundKit& kit);
  // Nothing more will come: what the ring holds plays even below the
  // target fill, so a sound shorter than the target is heard too.
  void Finish();
  void Close();

  bool open() const { return device_ != 0; }
  bool playing() const { return playing_; }
  const AudioFormat& format() const { return format_; }
  // Callbacks that found the ring short and played silence for the rest.
  std::uint64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }
  // Why the device could not be opened, once; empty when it could.
  const std::string& failure() const { return failure_; }
  // The failure the first time it is asked for, then nothing: for saying
  // it as it happens.
  std::string TakeFailure();

  // While skipping (the reader fast-forwards) what the card puts out is let
  // go and the device waits; afterwards it plays again once the ring holds
  // its fill, so the sound is skipped rather than sped up.
  void Skip(bool skip) { skipping_ = skip; }

  // How much later (positive: the ring fills up) or earlier (it runs low)
  // the next retrace should fall due, so that virtual time follows the
  // device's own clock and the ring stays near its target fill. Zero while
  // nothing plays. The front end moves its pace by this at every retrace.
  std::chrono::microseconds PaceShift() const;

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
  bool skipping_ = false;
  bool failure_taken_ = false;
  std::size_t target_bytes_ = 0;  // fill at which playback starts
  std::size_t period_bytes_ = 0;  // one device callback's worth
  std::size_t skip_above_bytes_ = 0;  // a fill above this is late sound

  AudioRing* ring_ = nullptr;
  std::uint8_t silence_ = 0;
  std::atomic<std::uint64_t> underruns_{0};
};

// What the device's callback does: `out` from the ring, the card's silence
// where the ring runs dry; returns the bytes that came from the ring. When
// the ring holds more than `skip_above_bytes`, the oldest whole frames are
// let go first until `keep_bytes` remain, so late sound is not played late.
std::size_t FillFromRing(AudioRing& ring, std::size_t frame_bytes, std::size_t skip_above_bytes,
                         std::size_t keep_bytes, std::uint8_t silence, std::span<std::uint8_t> out);

}  // namespace obelisk
