// The four small file helpers that SOUND.CFG and both loaders share. Every
// file is handled in single bytes, opened for reading and writing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace obelisk {
class Machine;
}

namespace obelisk::sound {

// A file variable: the name it was bound to and, while open, its DOS
// handle. The handle stays in the variable until CloseDataFile.
struct DataFile {
  std::string name;
  std::uint16_t handle = 0;
  bool open = false;
};

// Origins of SeekDataFile, as DOS numbers them.
inline constexpr std::uint8_t kFromStart = 0;
inline constexpr std::uint8_t kFromCurrent = 1;
inline constexpr std::uint8_t kFromEnd = 2;

// Binds `file` to `name` and opens the existing file with DOS access mode 2
// (read and write), so a read-only file fails too. True on failure.
bool OpenDataFile(Machine& machine, DataFile& file, std::string_view name);

// Closes the file; nothing is reported. A variable that is not open is left
// alone, so a stale handle never closes a file someone else opened since.
void CloseDataFile(Machine& machine, DataFile& file);

// Moves to `offset` from the start, the current position or the end (origin
// 0, 1, 2); any other origin moves nothing and succeeds. Past the end is
// allowed (the next read comes back short). True on failure.
bool SeekDataFile(Machine& machine, DataFile& file, std::int32_t offset, std::uint8_t origin);

// Reads up to `count` bytes into `buffer` (which must hold them) and gives
// back how many arrived; a short count is for the caller to judge.
std::uint16_t ReadDataBlock(Machine& machine, DataFile& file, std::span<std::uint8_t> buffer,
                            std::uint16_t count);

}  // namespace obelisk::sound
