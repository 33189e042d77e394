// DOS services of the small PC (interrupts 21h and 2Fh) as typed calls.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/interrupts.h"

namespace obelisk {

class Machine;
class FileReplacement;

// DOS error numbers the magazine can meet.
namespace dos_error {
inline constexpr std::uint16_t kInvalidFunction = 1;
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kTooManyOpenFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kInvalidAccessCode = 12;
}  // namespace dos_error

// A DOS call's result: the value, or the error number DOS returns in AX
// with the carry flag set.
template <typename T>
struct DosResult {
  T value{};
  std::uint16_t error = 0;
  bool ok() const { return error == 0; }
};

enum class SeekOrigin : std::uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

struct DosDate {
  std::uint16_t year;
  std::uint8_t month, day;
};
struct DosTime {
  std::uint8_t hour, minute, second, hundredths;
};

class Dos {
 public:
  static constexpr std::uint8_t kAccessRead = 0, kAccessWrite = 1, kAccessReadWrite = 2;
  static constexpr std::size_t kMaxOpenFiles = 15;  // FILES=20 less the 5 standard handles

  Dos(Machine& machine, std::filesystem::path issue_dir);
  ~Dos();

  // Files live in the issue directory; a name is a plain DOS file name
  // (no drive, no directory), matched without regard to case as DOS does.
  // A name that leaves the directory is "path not found", and so is a name
  // that is a symbolic link resolving outside it: an issue folder received
  // from someone else must not reach the rest of the host. Handles count
  // from 5 on; at most kMaxOpenFiles are open (error 4 beyond). Opening for
  // writing a file whose owner may not write it is "access denied" (5),
  // judged from the mode bits, since the host may run us as root. A seek
  // past the end is allowed; one before the start is refused (error 1) and
  // leaves the position where it was. A write of 0 bytes cuts the file at
  // the position, as DOS does. A created file is written under a temporary
  // name beside it and takes its name at Close (or when the machine goes),
  // unless a write failed on the way: then the file that held the name
  // before stays byte for byte.
  DosResult<std::uint16_t> Open(std::string_view name, std::uint8_t access);  // 3Dh
  DosResult<std::uint16_t> Create(std::string_view name);                      // 3Ch
  DosResult<std::uint16_t> Read(std::uint16_t handle, std::span<std::uint8_t> buffer);        // 3Fh
  DosResult<std::uint16_t> Write(std::uint16_t handle, std::span<const std::uint8_t> bytes);  // 40h
  DosResult<std::uint32_t> Seek(std::uint16_t handle, std::int32_t offset, SeekOrigin origin); // 42h
  DosResult<bool> Close(std::uint16_t handle);                                 // 3Eh
  std::size_t open_files() const { return files_.size(); }

  // AX = 0C06h, DL = FFh: empties the type-ahead buffer, then takes one
  // keystroke's character if one is waiting (direct console input).
  std::optional<std::uint8_t> FlushKeyboardAndCheck();
  // 0Ah: buffered line input. buffer[0] is the capacity including the
  // carriage return; on return buffer[1] holds the count typed and the
  // characters follow, ended by 0Dh. Echo by teletype at the cursor;
  // Backspace erases; a character beyond the capacity is refused with a bell.
  void BufferedInput(std::span<std::uint8_t> buffer);

  // 35h / 25h.
  InterruptVector GetVector(std::uint8_t number);
  void SetVector(std::uint8_t number, InterruptVector vector);

  // 2Ah/2Bh/2Ch/2Dh on the small PC's own DOS clock. The time of day is the
  // BIOS tick counter; setting the time sets the counter. The host's clock
  // is never touched. Set calls return AL: 0 accepted, FFh refused.
  DosDate GetDate();
  std::uint8_t SetDate(std::uint16_t year, std::uint8_t month, std::uint8_t day);
  DosTime GetTime();
  std::uint8_t SetTime(std::uint8_t hour, std::uint8_t minute, std::uint8_t second, std::uint8_t hundredths);

  // Interrupt 2Fh, AX = 1680h: a multitasking host's time-slice release.
  // The small PC answers it (AL = 0) by sleeping to its next event.
  std::uint8_t ReleaseTimeSlice();

 private:
  // The host path a DOS name stands for, links followed, or the DOS error:
  // 3 for a name with a drive, a directory or "..", or one that resolves
  // outside the issue directory, 2 for a missing file that must exist.
  DosResult<std::filesystem::path> Resolve(std::string_view name, bool must_exist) const;
  DosResult<std::uint16_t> AddFile(std::FILE* file, std::uint8_t access,
                                   std::unique_ptr<FileReplacement> replacement = nullptr);
  void AdvanceDateAtMidnight();

  struct OpenFile {
    std::FILE* file;
    std::uint8_t access;
    std::unique_ptr<FileReplacement> replacement;  // for a created file
  };
  Machine& machine_;
  std::filesystem::path dir_;
  std::map<std::uint16_t, OpenFile> files_;  // handles from 5 on
  DosDate date_{1980, 1, 1};
};

}  // namespace obelisk
