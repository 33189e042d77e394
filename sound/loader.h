// The module loader ("OBK-01.DSM", a RIFF file of form "DSMF") and the WAV
// sample loader ("WOOSH.WAV", "Crash.WAV"). Both build their records in the
// small PC's heap, hand each sample to the sound kit with UploadSample and
// leave the reason of a failure in LoadErrorCode. A failed load leaves no
// heap block, no open file and no kit copy behind.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/kit.h"
#include "sound/data_file.h"

namespace obelisk {
class Machine;
}

namespace obelisk::sound {

// Values of LoadErrorCode.
inline constexpr std::uint16_t kNoSystemMemory = 1;  // a heap block was not to be had
inline constexpr std::uint16_t kNoCardMemory = 2;    // UploadSample failed
inline constexpr std::uint16_t kFileNotFound = 3;    // missing or read-only
inline constexpr std::uint16_t kInvalidFormat = 4;   // a signature or format value is wrong
inline constexpr std::uint16_t kFileDamaged = 5;     // a short read or a failed seek

// The line the show mode prints for a failure code; empty for any other.
std::string_view LoadErrorMessage(std::uint16_t code);

class Loader {
 public:
  // How much of a module the loader accepts: the record's slots and the
  // song header's size. A file beyond them is an invalid format.
  static constexpr std::size_t kMaxSongBytes = sizeof(SongHeader);
  static constexpr std::uint16_t kMinPatternBytes = 2;  // the size word itself

  // A WAV's sample rate must give a period (3579364 / rate) of 1 to 65535.
  static constexpr std::uint32_t kMinSampleRateHz = 55;
  static constexpr std::uint32_t kMaxSampleRateHz = SoundKit::kPeriodClockHz;

  explicit Loader(Machine& machine) : machine_(machine) {}

  // 0 until a load fails; then the code of the last failure. A successful
  // load leaves it as it was.
  std::uint16_t LoadErrorCode = 0;

  // Reads the module whose "RIFF" header starts `offset` bytes into the
  // file. The kit must be started. Nothing on failure.
  ModuleRecord* LoadModule(std::string_view name, std::int32_t offset);
  // Releases every instrument (kit copies included), every pattern and the
  // record. Nothing is allowed.
  void FreeModule(ModuleRecord* module);

  // One "INST" chunk's data at the file's position: the 64-byte sample
  // header, then the sample, uploaded to the kit.
  SampleRecord* ReadInstrument(DataFile& file);
  void FreeInstrument(SampleRecord* sample);

  // One "PATT" chunk's data at the file's position: a block whose first
  // word is its own size.
  std::uint8_t* ReadPattern(DataFile& file);
  void FreePattern(std::uint8_t* pattern);

  // Reads an 8-bit mono PCM WAV with the canonical 44-byte header whose
  // "RIFF" starts `offset` bytes into the file, and uploads it. The kit
  // must be started. The record is never freed by the program.
  SampleRecord* LoadSample(std::string_view name, std::int32_t offset);

 private:
  // Sets LoadErrorCode; gives back nothing, for the failure paths.
  std::nullptr_t Fail(std::uint16_t code) {
    LoadErrorCode = code;
    return nullptr;
  }
  // Reads the sample data of a filled record into a fresh block and uploads
  // it; on failure everything it made is gone again and the code is set.
  bool ReadAndUploadData(DataFile& file, SampleRecord& sample);

  Machine& machine_;
};

}  // namespace obelisk::sound
