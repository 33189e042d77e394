// The sound kit's operations: starting a card, card memory, the mixer's
// settings, and PollSound turning each slice of virtual time into exactly
// as many frames in the card's format.
#include "platform/kit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/machine.h"

namespace obelisk {
namespace {

// Unpolled virtual time beyond which CatchUp renders: a fiftieth of a
// second.
constexpr std::uint32_t kCatchUpPerSecond = 50;

constexpr std::size_t kChunkFrames = 1024;

AudioFormat FormatOf(CardType card, std::uint32_t rate_hz) {
  switch (card) {
    case CardType::kNone:  // nothing sounds; the silence keeps the pace
    case CardType::kSoundBlaster:
    case CardType::kSoundBlaster2:
      return {rate_hz, 1, 8};
    case CardType::kSoundBlasterPro:
      return {rate_hz, 2, 8};
    case CardType::kSoundBlaster16:
    case CardType::kGravisUltrasound:
      return {rate_hz, 2, 16};
  }
  return {};
}

}  // namespace

SoundKit::SoundKit(Machine& machine) : machine_(machine) {
  mix_.resize(2 * kChunkFrames);
  encoded_.resize(4 * kChunkFrames);
  balance_.fill(64);
}

SoundKit::~SoundKit() = default;

// Card types 1-5 answer only when the host has an audio device; "none"
// always starts. A type above 5 is no card the kit drives: it starts with
// no output, as "none" does, so the show runs silently.
int SoundKit::StartSoundSystem(const SoundConfig& config) {
  if (started_) return 1;
  const auto card = config.card_type > static_cast<std::uint8_t>(CardType::kGravisUltrasound)
                        ? CardType::kNone
                        : static_cast<CardType>(config.card_type);
  if (card != CardType::kNone && !machine_.config().audio_device) {
    ++starts_without_device_;
    return 1;
  }

  card_ = card;
  format_ = FormatOf(card, std::clamp<std::uint32_t>(config.rate_hz, kMinRateHz, kMaxRateHz));
  if (card == CardType::kGravisUltrasound && card_memory_.empty()) card_memory_.assign(kCardMemoryBytes, 0);
  card_blocks_.clear();
  voice_count_ = KitVoices::kVoices;
  amplification_ = kReferenceAmplification;
  balance_.fill(64);
  music_volume_ = 255;
  voices_.StopAll();
  start_time_ = machine_.Now();
  frames_rendered_ = 0;
  started_ = true;
  return 0;
}

void SoundKit::StopSoundSystem() {
  if (!started_) return;
  music_.reset();
  voices_.StopAll();
  card_blocks_.clear();
  started_ = false;
}

// Voices from `voices` on are not mixed: neither the music's tracks nor
// the kit's own voices there sound.
void SoundKit::SetVoiceCount(std::uint16_t voices, std::uint16_t amplification) {
  if (!started_) return;
  voice_count_ = std::min<std::uint16_t>(voices, KitVoices::kVoices);
  amplification_ = amplification;
  if (music_) music_->SetTracksMixed(voice_count_);
  for (std::size_t v = voice_count_; v < KitVoices::kVoices; ++v) voices_.SetPeriod(v, 0);
}

void SoundKit::SetVoiceBalance(std::uint16_t voice, std::uint8_t position) {
  if (!started_ || voice >= KitVoices::kVoices) return;
  balance_[voice] = position;
  if (music_) music_->SetTrackBalance(voice, position);
}

void SoundKit::SetMusicVolume(std::uint8_t volume) {
  if (started_) music_volume_ = volume;
}

int SoundKit::PlayMusic(const ModuleRecord& module) {
  if (!started_ || music_) return 1;
  music_ = KitMusic::Open(module, format_.rate_hz, interpolate(), status_);
  if (!music_) return 1;
  const std::size_t tracks = status_.track_count();
  for (std::size_t track = 0; track < tracks; ++track) balance_[track] = module.song.balance[track];
  music_->SetTracksMixed(voice_count_);
  return 0;
}

void SoundKit::StopMusic() {
  if (started_) music_.reset();
}

void SoundKit::PlaySample(std::uint16_t voice, const SampleRecord& sample) {
  if (started_ && voice < voice_count_) voices_.Play(voice, sample);
}

void SoundKit::SetVoicePeriod(std::uint16_t voice, std::uint16_t period) {
  if (started_ && voice < voice_count_) voices_.SetPeriod(voice, period);
}

// The frames owed are counted from the start, so the fractions of a frame
// that each 1/140 s slice leaves over add up and a second of virtual time
// is always exactly `rate` frames.
void SoundKit::PollSound() {
  if (const std::uint64_t owed = frames_owed()) RenderFrames(owed);
}

std::uint64_t SoundKit::frames_owed() const {
  if (!started_) return 0;
  const std::uint64_t due = (machine_.Now() - start_time_) * format_.rate_hz / kTimerInputHz;
  return due > frames_rendered_ ? due - frames_rendered_ : 0;
}

void SoundKit::CatchUp() {
  if (frames_owed() > format_.rate_hz / kCatchUpPerSecond) PollSound();
}

// Card memory outlives a stop, so the storage of the card last started
// still answers for the records it holds.
int SoundKit::GetSampleStorage() const { return card_ == CardType::kGravisUltrasound ? 2 : 1; }

int SoundKit::UploadSample(SampleRecord& sample) {
  if (!started_) return 1;
  if (!sample.data || sample.data_bytes() == 0 || InCardMemory(sample.data)) return 0;
  const std::uint32_t size = sample.data_bytes();
  sample.flags = ReadySampleData(std::span<std::uint8_t>(sample.data, size), sample.flags);
  if (card_ != CardType::kGravisUltrasound) return 0;

  // First fit between the blocks in use.
  std::uint32_t offset = 0;
  auto gap = card_blocks_.begin();
  for (; gap != card_blocks_.end(); ++gap) {
    if (gap->offset - offset >= size) break;
    offset = gap->offset + gap->size;
  }
  if (gap == card_blocks_.end() && kCardMemoryBytes - offset < size) return 2;
  card_blocks_.insert(gap, CardBlock{offset, size});
  std::memcpy(card_memory_.data() + offset, sample.data, size);
  sample.data = card_memory_.data() + offset;
  return 0;
}

void SoundKit::FreeSample(SampleRecord& sample) {
  if (!sample.data) return;
  voices_.StopUsing(sample.data);
  if (!InCardMemory(sample.data)) return;
  const auto offset = static_cast<std::uint32_t>(sample.data - card_memory_.data());
  std::erase_if(card_blocks_, [offset](const CardBlock& b) { return b.offset == offset; });
  sample.data = nullptr;
}

std::uint32_t SoundKit::card_memory_free() const {
  if (card_ != CardType::kGravisUltrasound) return 0;
  std::uint32_t used = 0;
  for (const CardBlock& b : card_blocks_) used += b.size;
  return kCardMemoryBytes - used;
}

bool SoundKit::InCardMemory(const std::uint8_t* data) const {
  return !card_memory_.empty() && std::less_equal<>()(card_memory_.data(), data) &&
         std::less<>()(data, card_memory_.data() + card_memory_.size());
}

// Gains: the amplification scales the whole mix linearly, 64 being
// libopenmpt's own level; the music volume scales the music linearly,
// 255 being full. The card "none" still runs the music, so its position
// and levels move, but puts out silence.
void SoundKit::RenderFrames(std::uint64_t frames) {
  const float amplification = static_cast<float>(amplification_) / kReferenceAmplification;
  const float music_gain = amplification * static_cast<float>(music_volume_) / 255.0f;
  while (frames > 0) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(frames, kChunkFrames));
    const std::span<float> mix(mix_.data(), 2 * count);
    if (music_) {
      music_->Render(mix);
      for (float& sample : mix) sample *= music_gain;
    } else {
      std::fill(mix.begin(), mix.end(), 0.0f);
    }
    if (card_ != CardType::kNone) voices_.Mix(mix, format_.rate_hz, interpolate(), balance_, amplification);
    Encode(mix, count);
    frames_rendered_ += count;
    frames -= count;
  }
}

// A mono card plays the average of both sides, as a mono card ignores the
// balance: the full sum would clip where the stereo cards do not and sound
// 6 dB louder. 8-bit samples are unsigned, 16-bit signed.
void SoundKit::Encode(std::span<const float> mix, std::size_t frames) {
  std::uint8_t* out = encoded_.data();
  auto put8 = [&out](float x) {
    *out++ = static_cast<std::uint8_t>(std::clamp(std::lround(x * 127.0f), -128L, 127L) + 128);
  };
  auto put16 = [&out](float x) {
    const auto v = static_cast<std::uint16_t>(std::clamp(std::lround(x * 32767.0f), -32768L, 32767L));
    *out++ = static_cast<std::uint8_t>(v);
    *out++ = static_cast<std::uint8_t>(v >> 8);
  };
  for (std::size_t f = 0; f < frames; ++f) {
    const float left = mix[2 * f], right = mix[2 * f + 1];
    switch (card_) {
      case CardType::kNone:
        put8(0.0f);
        break;
      case CardType::kSoundBlaster:
      case CardType::kSoundBlaster2:
        put8((left + right) * 0.5f);
        break;
      case CardType::kSoundBlasterPro:
        put8(left);
        put8(right);
        break;
      case CardType::kSoundBlaster16:
      case CardType::kGravisUltrasound:
        put16(left);
        put16(right);
        break;
    }
  }
  output_.Write(std::span<const std::uint8_t>(encoded_.data(), static_cast<std::size_t>(out - encoded_.data())));
}

}  // namespace obelisk
