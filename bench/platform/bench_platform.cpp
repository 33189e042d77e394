// How fast the small PC runs virtual time, and how long a frame takes to
// render.
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include "platform/machine.h"
#include "platform/render.h"

namespace obelisk {
namespace {

constexpr std::uint16_t kTimerDivisor = 8522;  // 1 193 182 / 8522 = 140.01 Hz

// The magazine's fast timer: channel 0 at 140 Hz, vector 08h hooked by a
// handler that passes every 65536/8522-th interrupt on to the BIOS handler
// (keeping the 18.2 Hz tick) and acknowledges the others itself.
void InstallFastTimer(Machine& m, std::uint32_t& accumulator, std::uint64_t& fast_ticks) {
  const InterruptVector bios = m.GetVector(0x08);
  m.SetVector(0x08, InterruptVector([&m, bios, &accumulator, &fast_ticks] {
    ++fast_ticks;
    accumulator += kTimerDivisor;
    if (accumulator >= 0x10000) {
      accumulator -= 0x10000;
      m.CallAsInterrupt(bios);
    } else {
      m.Out(0x20, 0x20);
    }
  }));
  m.Out(0x43, 0x36);
  m.Out(0x40, kTimerDivisor & 0xFF);
  m.Out(0x40, kTimerDivisor >> 8);
}

// One virtual second per iteration: a thousand rounds of a 1 ms wait, a
// palette entry written through the DAC ports and a cell written into text
// memory.
void BM_VirtualTime(benchmark::State& state) {
  auto m = std::make_unique<Machine>();
  std::uint32_t accumulator = 0;
  std::uint64_t fast_ticks = 0;
  InstallFastTimer(*m, accumulator, fast_ticks);
  const std::uint32_t bios_ticks_before = m->bios().TickCount();
  const Ticks start = m->Now();
  std::uint16_t offset = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      m->Advance(TicksFromMs(1));
      m->Out(0x3C8, 1);
      m->Out(0x3C9, static_cast<std::uint8_t>(i & 63));
      m->Out(0x3C9, 0);
      m->Out(0x3C9, 0);
      m->memory().Write16(0xB800, offset, static_cast<std::uint16_t>(0x1F00 | (i & 0xFF)));
      offset = static_cast<std::uint16_t>((offset + 2) % 4000);
    }
  }
  const double virtual_s = SecondsFromTicks(m->Now() - start);
  state.counters["virtual_x"] = benchmark::Counter(virtual_s, benchmark::Counter::kIsRate);
  state.counters["irq_per_vs"] = static_cast<double>(fast_ticks) / virtual_s;
  state.counters["bios_per_vs"] = static_cast<double>(m->bios().TickCount() - bios_ticks_before) / virtual_s;
}
BENCHMARK(BM_VirtualTime)->Unit(benchmark::kMillisecond)->UseRealTime();

// A busy screen: every cell a different character and colour, some
// blinking, the cursor on.
std::unique_ptr<Frame> BusyFrame(Machine& m) {
  auto& text = m.vga().text();
  for (std::size_t i = 0; i < 80 * 25; ++i) {
    text[2 * i] = static_cast<std::uint8_t>(i * 7);
    text[2 * i + 1] = static_cast<std::uint8_t>(i * 13);
  }
  return std::make_unique<Frame>(m.vga().Snapshot());
}

void BM_RenderText(benchmark::State& state) {
  Machine m;
  const auto frame = BusyFrame(m);
  Image image;
  for (auto _ : state) {
    RenderFrame(*frame, image);
    benchmark::DoNotOptimize(image.rgb.data());
  }
}
BENCHMARK(BM_RenderText)->Unit(benchmark::kMicrosecond);

// What a front end pays per frame it shows: the snapshot and the render.
void BM_SnapshotAndRender(benchmark::State& state) {
  Machine m;
  BusyFrame(m);
  Image image;
  for (auto _ : state) {
    const auto frame = std::make_unique<Frame>(m.vga().Snapshot());
    RenderFrame(*frame, image);
    benchmark::DoNotOptimize(image.rgb.data());
  }
}
BENCHMARK(BM_SnapshotAndRender)->Unit(benchmark::kMicrosecond);

// A playing menu's frame: the busy screen with three rows of meters
// changed, drawn over the picture of the frame before.
void BM_RenderChangedRows(benchmark::State& state) {
  Machine m;
  const auto before = BusyFrame(m);
  auto after = std::make_unique<Frame>(*before);
  for (int row = 20; row < 23; ++row)
    for (int column = 10; column < 70; ++column) after->text[(row * 80 + column) * 2] ^= 0x5A;
  Image image;
  RenderFrame(*before, image);
  const Frame* shown = before.get();
  const Frame* next = after.get();
  for (auto _ : state) {
    const DrawnLines drawn = RenderFrame(*next, image, *shown);
    benchmark::DoNotOptimize(drawn);
    benchmark::DoNotOptimize(image.rgb.data());
    std::swap(shown, next);
  }
}
BENCHMARK(BM_RenderChangedRows)->Unit(benchmark::kMicrosecond);

void BM_RenderGraphics(benchmark::State& state) {
  Frame frame;
  frame.graphics = true;
  frame.framebuffer.resize(640 * 400);
  for (std::size_t i = 0; i < frame.framebuffer.size(); ++i) frame.framebuffer[i] = static_cast<std::uint8_t>(i * 31);
  Image image;
  for (auto _ : state) {
    RenderFrame(frame, image);
    benchmark::DoNotOptimize(image.rgb.data());
  }
}
BENCHMARK(BM_RenderGraphics)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace obelisk
