#include "sound/data_file.h"

#include <algorithm>

#include "platform/machine.h"

namespace obelisk::sound {

bool OpenDataFile(Machine& machine, DataFile& file, std::string_view name) {
  file.name = std::string(name);
  // The runtime's file mode 2: the data files are opened to read and write
  // even though only reads follow, which is why a read-only file fails.
  const DosResult<std::uint16_t> opened = machine.dos().Open(file.name, Dos::kAccessReadWrite);
  if (!opened.ok()) return true;
  file.handle = opened.value;
  file.open = true;
  return false;
}

void CloseDataFile(Machine& machine, DataFile& file) {
  if (!file.open) return;
  machine.dos().Close(file.handle);
  file.open = false;
}

bool SeekDataFile(Machine& machine, DataFile& file, std::int32_t offset, std::uint8_t origin) {
  if (origin > kFromEnd) return false;
  if (!file.open) return true;
  return !machine.dos().Seek(file.handle, offset, static_cast<SeekOrigin>(origin)).ok();
}

std::uint16_t ReadDataBlock(Machine& machine, DataFile& file, std::span<std::uint8_t> buffer,
                            std::uint16_t count) {
  if (!file.open) return 0;
  const std::size_t wanted = std::min<std::size_t>(count, buffer.size());
  const DosResult<std::uint16_t> read = machine.dos().Read(file.handle, buffer.first(wanted));
  return read.ok() ? read.value : 0;
}

}  // namespace obelisk::sound
