// libFuzzer target: LoadModule on any bytes as "OBK-01.DSM"; what loads is
// played for a few seconds of virtual time, as the timer interrupt polls
// the kit, with one of its instruments fired as an effect on the way, then
// stopped and given back with FreeModule.
#include <cstddef>
#include <cstdint>

#include "fuzz/sound/harness.h"

namespace {

using obelisk::Machine;
using obelisk::ModuleRecord;

constexpr int kPlaySeconds = 3;
constexpr int kPollsPerSecond = 140;
constexpr int kEffectVoice = 1;

void Play(Machine& machine, const ModuleRecord& module) {
  obelisk::SoundKit& kit = machine.kit();
  kit.SetVoiceCount(obelisk::KitVoices::kVoices, module.song.amplification);
  if (kit.PlayMusic(module) != 0) return;
  const obelisk::SampleRecord* effect = nullptr;
  for (const obelisk::SampleRecord* instrument : module.instruments) {
    if (instrument != nullptr && instrument->data != nullptr) {
      effect = instrument;
      break;
    }
  }
  std::uint8_t drained[4096];
  for (int poll = 0; poll < kPlaySeconds * kPollsPerSecond; ++poll) {
    if (poll == kPollsPerSecond && effect != nullptr) kit.PlaySample(kEffectVoice, *effect);
    machine.Advance(obelisk::kTimerInputHz / kPollsPerSecond);
    kit.PollSound();
    while (kit.output().Read(drained) != 0) {
    }
  }
  kit.StopMusic();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using obelisk::sound::Loader;
  static obelisk::sound::fuzz::LoaderHarness harness("OBK-01.DSM", [](Loader& loader, Machine& machine, const char* name) {
    ModuleRecord* module = loader.LoadModule(name, 0);
    if (module != nullptr) Play(machine, *module);
    loader.FreeModule(module);
    return module != nullptr;
  });
  harness.Run(data, size);
  return 0;
}
