// What the processor's enlargement costs: a whole new picture at the
// window's first two sizes (a fade changes every row at 70 frames a
// second), and the one text row a blinking cursor changes.
#include <benchmark/benchmark.h>

#include "frontends/window/scaler.h"

namespace obelisk::window {
namespace {

Image TextPicture() {
  Image image{720, 400, std::vector<std::uint8_t>(720 * 400 * 3)};
  for (std::size_t i = 0; i < image.rgb.size(); ++i) image.rgb[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
  return image;
}

void BM_WholePicture(benchmark::State& state) {
  const int multiple = static_cast<int>(state.range(0));
  const Image picture = TextPicture();
  PictureScaler scaler;
  scaler.Configure(720, 400, 720 * multiple, 540 * multiple);
  std::vector<std::uint32_t> out;
  for (auto _ : state) {
    scaler.Draw(picture, 0, 399, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 720 * multiple * 540 * multiple);
}
BENCHMARK(BM_WholePicture)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_CursorRow(benchmark::State& state) {
  const Image picture = TextPicture();
  PictureScaler scaler;
  scaler.Configure(720, 400, 720, 540);
  std::vector<std::uint32_t> out;
  scaler.Draw(picture, 0, 399, out);
  for (auto _ : state) {
    scaler.Draw(picture, 160, 175, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CursorRow)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace obelisk::window
