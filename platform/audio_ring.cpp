// The lock-free ring between the kit and the audio device.
#include "platform/audio_ring.h"

#include <algorithm>
#include <cstring>

namespace obelisk {

// One byte stays free so that a full ring and an empty one differ.
AudioRing::AudioRing(std::size_t capacity_bytes) : buffer_(capacity_bytes + 1) {}

// Counts the bytes between tail and head, allowing for wrap: with a buffer of 8 (capacity 7), head
// 2 and tail 6 give 2 + 8 - 6 = 4 bytes waiting.
std::size_t AudioRing::available() const {
  const std::size_t head = head_.load(std::memory_order_acquire);
  const std::size_t tail = tail_.load(std::memory_order_acquire);
  return head >= tail ? head - tail : head + buffer_.size() - tail;
}

// The producer alone moves head, so its own index needs only a relaxed load; the acquire on tail
// makes sure the consumer has finished with space before it is written again.
std::size_t AudioRing::Write(std::span<const std::uint8_t> bytes) {
  const std::size_t head = head_.load(std::memory_order_relaxed);
  const std::size_t tail = tail_.load(std::memory_order_acquire);
  const std::size_t used = head >= tail ? head - tail : head + buffer_.size() - tail;
  const std::size_t count = std::min(bytes.size(), capacity() - used);
  // The copy splits at the buffer's end: count 5 at head 6 of 8 puts 2 bytes at 6-7 and 3 at 0-2.
  const std::size_t first = std::min(count, buffer_.size() - head);
  std::memcpy(buffer_.data() + head, bytes.data(), first);
  std::memcpy(buffer_.data(), bytes.data() + first, count - first);
  // Release publishes the copied bytes before the consumer can see the new head.
  head_.store((head + count) % buffer_.size(), std::memory_order_release);
  if (count < bytes.size()) dropped_.fetch_add(bytes.size() - count, std::memory_order_relaxed);
  return count;
}

// Mirrors Write: the acquire on head makes the producer's bytes visible, and the release on tail
// hands their space back.
std::size_t AudioRing::Read(std::span<std::uint8_t> bytes) {
  const std::size_t tail = tail_.load(std::memory_order_relaxed);
  const std::size_t head = head_.load(std::memory_order_acquire);
  const std::size_t used = head >= tail ? head - tail : head + buffer_.size() - tail;
  const std::size_t count = std::min(bytes.size(), used);
  const std::size_t first = std::min(count, buffer_.size() - tail);
  std::memcpy(bytes.data(), buffer_.data() + tail, first);
  std::memcpy(bytes.data() + first, buffer_.data(), count - first);
  tail_.store((tail + count) % buffer_.size(), std::memory_order_release);
  return count;
}

}  // namespace obelisk
