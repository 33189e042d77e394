// libFuzzer target: LoadModule and FreeModule on any bytes as "OBK-01.DSM".
#include <cstddef>
#include <cstdint>

#include "fuzz/sound/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using obelisk::sound::Loader;
  static obelisk::sound::fuzz::LoaderHarness harness("OBK-01.DSM", [](Loader& loader, const char* name) {
    obelisk::ModuleRecord* module = loader.LoadModule(name, 0);
    loader.FreeModule(module);
    return module != nullptr;
  });
  harness.Run(data, size);
  return 0;
}
