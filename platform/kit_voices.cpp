// The kit's own voices (the sound effects PlaySample starts) and the
// readying of sample data for them and for the music.
#include <algorithm>
#include <cmath>

#include "platform/kit.h"

namespace obelisk {

std::uint16_t ReadySampleData(std::span<std::uint8_t> data, std::uint16_t flags) {
  if (flags & SampleRecord::kDelta) {
    std::uint8_t sum = 0;
    for (std::uint8_t& byte : data) {
      sum = static_cast<std::uint8_t>(sum + byte);
      byte = sum;
    }
  }
  if (!(flags & SampleRecord::kSigned)) {
    for (std::uint8_t& byte : data) byte ^= 0x80;
  }
  return static_cast<std::uint16_t>((flags & ~SampleRecord::kDelta) | SampleRecord::kSigned);
}

void KitVoices::Play(std::size_t voice, const SampleRecord& sample) {
  if (voice >= kVoices) return;
  Voice v;
  v.data = sample.data;
  v.length = sample.data ? sample.data_bytes() : 0;
  v.loop_end = std::min<std::uint32_t>(sample.loop_end, v.length);
  v.loop_start = sample.loop_start;
  v.looped = (sample.flags & SampleRecord::kLooped) && v.loop_start < v.loop_end;
  v.sign_flip = (sample.flags & SampleRecord::kSigned) ? 0 : 0x80;
  v.volume = static_cast<float>(std::min<std::uint8_t>(sample.volume, 64)) / 64.0f;
  v.period = sample.period;
  voices_[voice] = v;
}

void KitVoices::SetPeriod(std::size_t voice, std::uint16_t period) {
  if (voice < kVoices) voices_[voice].period = period;
}

void KitVoices::StopUsing(const std::uint8_t* data) {
  for (Voice& v : voices_) {
    if (v.data == data) v = Voice{};
  }
}

void KitVoices::StopAll() { voices_.fill(Voice{}); }

// The balance law is libopenmpt's panning, so an effect sounds as loud as
// the same sample played by the music: position 0 full left, 64 the
// middle, 128 full right, each side at most half of full scale. Positions
// above 128 (A4h, the kit's "surround") sound in the middle.
void KitVoices::Mix(std::span<float> out, std::uint32_t rate_hz, bool interpolate,
                    const std::array<std::uint8_t, kVoices>& balance, float gain) {
  const std::size_t frames = out.size() / 2;
  for (std::size_t index = 0; index < kVoices; ++index) {
    Voice& v = voices_[index];
    if (!v.data || v.period == 0 || v.length == 0) continue;
    const std::uint8_t position = balance[index] > 128 ? 64 : balance[index];
    const float scale = gain * v.volume / 128.0f;
    const float left = scale * 0.5f * static_cast<float>(128 - position) / 128.0f;
    const float right = scale * 0.5f * static_cast<float>(position) / 128.0f;
    const double step = static_cast<double>(SoundKit::kPeriodClockHz) / v.period / rate_hz;
    const std::uint32_t end = v.looped ? v.loop_end : v.length;
    auto at = [&](std::uint32_t i) {
      return static_cast<float>(static_cast<std::int8_t>(v.data[i] ^ v.sign_flip));
    };
    for (std::size_t f = 0; f < frames; ++f) {
      if (v.position >= end) {
        if (!v.looped) {
          v = Voice{};
          break;
        }
        v.position = v.loop_start + std::fmod(v.position - v.loop_start, static_cast<double>(end - v.loop_start));
      }
      const auto i = static_cast<std::uint32_t>(v.position);
      float sample = at(i);
      if (interpolate) {
        const std::uint32_t j = i + 1 < end ? i + 1 : (v.looped ? v.loop_start : i);
        const auto fraction = static_cast<float>(v.position - i);
        sample += (at(j) - sample) * fraction;
      }
      out[2 * f] += sample * left;
      out[2 * f + 1] += sample * right;
      v.position += step;
    }
  }
}

}  // namespace obelisk
