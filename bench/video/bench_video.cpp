// Host time of the video library's waits and effects. The small PC's
// clock is virtual: a wait of a virtual second must cost the host well
// under a millisecond, or a headless run of the show would take minutes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/machine.h"
#include "video/display_effects.h"
#include "video/palette.h"
#include "video/timing.h"

namespace obelisk::video {
namespace {

MachineConfig BenchConfig(CpuClass cpu) {
  MachineConfig config;
  config.cpu = cpu;
  config.boot_time = CivilTime{1995, 6, 1, 12, 0, 0};
  config.audio_device = false;
  return config;
}

// DelayMs(1000) after calibration. Arg 0: the small PC's DOS releases the
// time slice (the default); arg 1: no multitasking host, the whole second
// is counted; arg 2: an 8086, no tick watch.
void BM_DelayMs1000(benchmark::State& state) {
  const auto variant = state.range(0);
  Machine machine(BenchConfig(variant == 2 ? CpuClass::k8086 : CpuClass::k386));
  Timing timing(machine);
  if (variant == 1) timing.SetTimeSliceRelease([] { return std::uint8_t{0x80}; });
  timing.DelayMs(0);
  const Ticks start = machine.Now();
  for (auto _ : state) timing.DelayMs(1000);
  state.counters["virtual_ms_per_call"] =
      SecondsFromTicks(machine.Now() - start) * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DelayMs1000)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The first call: waits for a tick edge by reading the counter, then counts
// through one tick. A fresh Timing each time, on the same machine.
void BM_DelayMsCalibration(benchmark::State& state) {
  Machine machine(BenchConfig(CpuClass::k386));
  for (auto _ : state) {
    Timing timing(machine);
    timing.DelayMs(25);
    benchmark::DoNotOptimize(timing.LoopsPerMs);
  }
}
BENCHMARK(BM_DelayMsCalibration)->Unit(benchmark::kMicrosecond);

// A whole-screen fade out and back in at 25 ms a level: 128 x 64 entry
// writes and 3.2 virtual seconds of DelayMs.
void BM_FadeOutIn(benchmark::State& state) {
  Machine machine(BenchConfig(CpuClass::k386));
  Timing timing(machine);
  Palette palette(machine, timing);
  timing.DelayMs(0);
  for (auto _ : state) {
    palette.FadeOut(25);
    palette.FadeIn(25);
  }
}
BENCHMARK(BM_FadeOutIn)->Unit(benchmark::kMicrosecond);

// The exit's wobble: 400 frames, 2 virtual seconds.
void BM_SplitScreenWobble(benchmark::State& state) {
  Machine machine(BenchConfig(CpuClass::k386));
  Timing timing(machine);
  DisplayEffects effects(machine, timing);
  timing.DelayMs(0);
  for (auto _ : state) effects.SplitScreenWobble();
}
BENCHMARK(BM_SplitScreenWobble)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace obelisk::video
