// libFuzzer target: LoadSample on any bytes as "WOOSH.WAV". The program
// never frees a sample; the target gives each back as an instrument is
// given back, so that a leak of anything else shows.
#include <cstddef>
#include <cstdint>

#include "fuzz/sound/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using obelisk::sound::Loader;
  static obelisk::sound::fuzz::LoaderHarness harness("WOOSH.WAV", [](Loader& loader, obelisk::Machine&, const char* name) {
    obelisk::SampleRecord* sample = loader.LoadSample(name, 0);
    loader.FreeInstrument(sample);
    return sample != nullptr;
  });
  harness.Run(data, size);
  return 0;
}
