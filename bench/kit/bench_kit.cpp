// Host time the sound kit takes to render the issue's music. The show
// runs headless far faster than real time, so a minute of music must cost
// well under a fifth of a second: 8400 polls of PollSound, each draining
// the ring as the headless front end does.
#include <benchmark/benchmark.h>

#include <array>

#include "platform/machine.h"
#include "sound/loader.h"

namespace obelisk {
namespace {

constexpr Ticks kPollTicks = 8522;  // 140 Hz
constexpr int kPollsPerMinute = 60 * 140;

// Arguments: card type and mixing rate.
void BM_MinuteOfMusic(benchmark::State& state) {
  MachineConfig config;
  config.issue_dir = OBELISK_ISSUE_DIR;
  config.boot_time = CivilTime{1995, 6, 1, 12, 0, 0};
  Machine machine(config);
  SoundKit& kit = machine.kit();
  SoundConfig sound;
  sound.card_type = static_cast<std::uint8_t>(state.range(0));
  sound.rate_hz = static_cast<std::uint16_t>(state.range(1));
  if (kit.StartSoundSystem(sound) != 0) {
    state.SkipWithError("the kit did not start");
    return;
  }
  sound::Loader loader(machine);
  ModuleRecord* module = loader.LoadModule("OBK-01.DSM", 0);
  if (!module) {
    state.SkipWithError("OBK-01.DSM did not load");
    return;
  }
  kit.SetVoiceCount(5, module->song.amplification);
  kit.PlayMusic(*module);
  std::array<std::uint8_t, 4096> drain;
  for (auto _ : state) {
    for (int poll = 0; poll < kPollsPerMinute; ++poll) {
      machine.Advance(kPollTicks);
      kit.PollSound();
      while (kit.output().Read(drain) > 0) {
      }
    }
  }
  state.counters["music_s_per_host_s"] = benchmark::Counter(60.0 * static_cast<double>(state.iterations()),
                                                            benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MinuteOfMusic)
    ->Args({4, 44100})  // Sound Blaster 16: the most work without interpolation
    ->Args({5, 44100})  // UltraSound: linear interpolation
    ->Args({1, 22050})  // Sound Blaster: mono 8-bit
    ->Args({0, 44100})  // none: the music still runs for the levels
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace obelisk
