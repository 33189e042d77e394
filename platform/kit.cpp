// The sound kit's operations: start and stop, card memory, the mixer's
// settings and PollSound's slicing of virtual time.
#include "platform/kit.h"

#include "platform/machine.h"

namespace obelisk {

class KitMusic {};
class KitVoices {};

SoundKit::SoundKit(Machine& machine) : machine_(machine) {}
SoundKit::~SoundKit() = default;

int SoundKit::StartSoundSystem(const SoundConfig&) { return 1; }
void SoundKit::StopSoundSystem() {}
void SoundKit::SetVoiceCount(std::uint16_t, std::uint16_t) {}
void SoundKit::SetVoiceBalance(std::uint16_t, std::uint8_t) {}
void SoundKit::SetMusicVolume(std::uint8_t) {}
int SoundKit::PlayMusic(const ModuleRecord&) { return 1; }
void SoundKit::StopMusic() {}
void SoundKit::PlaySample(std::uint16_t, const SampleRecord&) {}
void SoundKit::SetVoicePeriod(std::uint16_t, std::uint16_t) {}
void SoundKit::PollSound() {}
int SoundKit::GetSampleStorage() const { return 1; }
int SoundKit::UploadSample(SampleRecord&) { return 1; }
void SoundKit::FreeSample(SampleRecord&) {}
bool SoundKit::music_playing() const { return false; }
std::uint32_t SoundKit::card_memory_free() const { return 0; }
void SoundKit::RenderFrames(std::uint32_t) {}
void SoundKit::ReleaseCardBlock(const std::uint8_t*) {}

}  // namespace obelisk
