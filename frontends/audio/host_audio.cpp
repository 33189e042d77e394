// The SDL audio device and its callback.
#include "frontends/audio/host_audio.h"

#include <algorithm>
#include <array>

#include "frontends/pace.h"
#include "platform/kit.h"

namespace obelisk {
namespace {

// A device period of about 20 ms: short enough that the picture and the
// sound stay together, long enough that a busy host does not starve it.
constexpr std::uint32_t kPeriodsPerSecond = 50;
// Playback starts when the ring holds this many periods, and the pace
// keeps it there: about 90 ms, enough to ride out the host taking the
// processor away for a few frames.
constexpr std::size_t kTargetPeriods = 4;

Uint16 PeriodFrames(std::uint32_t rate_hz) {
  Uint16 frames = 64;
  while (frames < rate_hz / kPeriodsPerSecond) frames = static_cast<Uint16>(frames * 2);
  return frames;
}

}  // namespace

void HostAudio::Follow(SoundKit& kit) {
  const bool sounds = kit.started() && kit.card() != CardType::kNone;
  const AudioFormat wanted = sounds ? kit.output_format() : AudioFormat{};
  if (device_ && format_ != wanted) Close();
  if (wanted != failed_format_) failed_format_ = AudioFormat{};
  if (!device_ && wanted.rate_hz != 0 && failed_format_.rate_hz == 0 && !Open(wanted, kit)) failed_format_ = wanted;
  if (!device_ || skipping_) {
    // Nobody listens, or the reader fast-forwards: what the card puts out
    // goes nowhere, as on a PC whose card has no speakers.
    if (playing_) SDL_PauseAudioDevice(device_, 1);
    playing_ = false;
    Discard(kit.output());
    return;
  }
  // Through a stall of the program's polls the card follows virtual time
  // on its own, so the music goes on.
  kit.CatchUp();
  if (!playing_ && ring_->available() >= target_bytes_) {
    playing_ = true;
    SDL_PauseAudioDevice(device_, 0);
  }
}

bool HostAudio::Open(const AudioFormat& format, SoundKit& kit) {
  // The sound system runs while a device is open (SDL counts the starts).
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (failure_.empty()) failure_ = std::string("no sound: ") + SDL_GetError();
    return false;
  }
  // Bytes in the ring from before this start (a card that was stopped, or
  // one in another format) are left behind: only the frames rendered since
  // the start are this format's.
  AudioRing& ring = kit.output();
  const std::size_t fresh = std::min<std::uint64_t>(ring.available(), kit.frames_rendered() * format.frame_bytes());
  std::array<std::uint8_t, 4096> scratch;
  for (std::size_t stale = ring.available() - fresh; stale > 0;) {
    stale -= ring.Read(std::span(scratch.data(), std::min(stale, scratch.size())));
  }

  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(format.rate_hz);
  wanted.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  wanted.channels = static_cast<Uint8>(format.channels);
  wanted.samples = PeriodFrames(format.rate_hz);
  wanted.callback = &HostAudio::Fill;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  ring_ = &ring;
  silence_ = format.bits == 8 ? 0x80 : 0x00;
  // No changes allowed: SDL converts to whatever the hardware takes, so
  // the callback always gets the card's own format.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    if (failure_.empty()) failure_ = std::string("no sound: ") + SDL_GetError();
    ring_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  format_ = format;
  const std::size_t period_bytes = static_cast<std::size_t>(obtained.samples) * format.frame_bytes();
  target_bytes_ = kTargetPeriods * period_bytes;
  period_bytes_ = period_bytes;
  skip_above_bytes_ = 2 * target_bytes_;
  playing_ = false;
  return true;
}

std::string HostAudio::TakeFailure() {
  if (failure_taken_ || failure_.empty()) return {};
  failure_taken_ = true;
  return failure_;
}

void HostAudio::Finish() {
  if (!device_ || playing_) return;
  playing_ = true;
  SDL_PauseAudioDevice(device_, 0);
}

void HostAudio::Close() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);  // waits for a running callback
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_ = 0;
  playing_ = false;
  format_ = AudioFormat{};
  ring_ = nullptr;
}

void HostAudio::Discard(AudioRing& ring) {
  std::array<std::uint8_t, 4096> scratch;
  while (ring.Read(scratch) > 0) {
  }
}

std::chrono::microseconds HostAudio::PaceShift() const {
  if (!playing_) return {};
  return PaceShiftForFill(ring_->available(), target_bytes_, period_bytes_);
}


void SDLCALL HostAudio::Fill(void* self, Uint8* stream, int length) {
  auto& out = *static_cast<HostAudio*>(self);
  const std::span<std::uint8_t> to(stream, static_cast<std::size_t>(length));
  const std::size_t got =
      FillFromRing(*out.ring_, out.format_.frame_bytes(), out.skip_above_bytes_, out.target_bytes_, out.silence_, to);
  if (got < to.size()) out.underruns_.fetch_add(1, std::memory_order_relaxed);
}

std::size_t FillFromRing(AudioRing& ring, std::size_t frame_bytes, std::size_t skip_above_bytes,
                         std::size_t keep_bytes, std::uint8_t silence, std::span<std::uint8_t> out) {
  // Sound the kit rendered late in one burst (the program left it unpolled
  // for a while) would keep everything after it late by as much: the part
  // beyond what is kept is let go, whole frames at a time, with `out` as
  // scratch.
  const std::size_t available = ring.available();
  if (available > skip_above_bytes && available > keep_bytes && !out.empty()) {
    std::size_t late = available - keep_bytes;
    late -= late % std::max<std::size_t>(1, frame_bytes);
    while (late > 0) {
      const std::size_t taken = ring.Read(out.first(std::min(late, out.size())));
      if (taken == 0) break;
      late -= taken;
    }
  }
  const std::size_t got = ring.Read(out);
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), silence);
  return got;
}

}  // namespace obelisk
