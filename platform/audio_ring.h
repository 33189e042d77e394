// The ring buffer between the sound kit and whoever plays its output.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace obelisk {

// What the card puts out: interleaved frames of `channels` samples of
// `bits` each, unsigned 8-bit (silence 80h) or signed 16-bit little-endian
// (silence 0), at `rate_hz`. A card that is not started has rate 0.
struct AudioFormat {
  std::uint32_t rate_hz = 0;
  std::uint16_t channels = 0;
  std::uint16_t bits = 0;

  std::uint32_t frame_bytes() const { return static_cast<std::uint32_t>(channels) * bits / 8; }
  bool operator==(const AudioFormat&) const = default;
};

// One producer (the magazine's thread, in PollSound) and one consumer (a
// host audio thread, or the headless front end on the magazine's thread).
// Lock-free: each side owns one index and publishes it with release order.
// When the consumer falls behind, what does not fit is dropped and counted,
// so the magazine never waits for the audio device.
class AudioRing {
 public:
  explicit AudioRing(std::size_t capacity_bytes = std::size_t{1} << 19);
  AudioRing(const AudioRing&) = delete;
  AudioRing& operator=(const AudioRing&) = delete;

  // Producer side. Returns how many bytes went in; the rest is dropped.
  std::size_t Write(std::span<const std::uint8_t> bytes);
  // Consumer side. Returns how many bytes came out (at most bytes.size()).
  std::size_t Read(std::span<std::uint8_t> bytes);

  std::size_t available() const;  // bytes waiting to be read
  std::size_t capacity() const { return buffer_.size() - 1; }
  std::uint64_t dropped_bytes() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  std::vector<std::uint8_t> buffer_;
  std::atomic<std::size_t> head_{0};  // next byte to write; producer owns it
  std::atomic<std::size_t> tail_{0};  // next byte to read; consumer owns it
  std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace obelisk
